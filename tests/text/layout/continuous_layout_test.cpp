// The lines cache of a scrolling pane: what is shown, what is kept and what
// is laid out.
#include "text/layout/continuous_layout.h"
#include "foundation/collections/kl_array_cp.h"
#include "shell/images/kl_image.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

using namespace layout_testing;
using namespace text_testing;

namespace {

// The hooks below are lambdas without captures, so they share their state with the tests through
// these globals. DraftPane restores the height and width and empties the list of laid out lines,
// but tests that look at the reported position or the redraw count must reset those themselves.
double g_viewHeight = 100;
double g_viewWidth = 400;
std::vector<int32_t> g_laidOut;
double g_reportedPosition = -1;
int g_redraws = 0;

// The address serves as an identity and there is no view object behind it, so nothing may read
// through the pointer. What the layout wants to know about the view has to come from the hooks.
LXDraftView* FakeView() {
    static int view = 0;
    return reinterpret_cast<LXDraftView*>(&view);
}

// A view of the test's size at the origin, recording what the layout
// reports to it.
class DraftPane {
  public:
    // The hooks go in before ShowInView, so the pane already finds its view's size while it is
    // being attached. The list is emptied last, so lines laid out during the attaching do not
    // count in a test.
    explicit DraftPane(DocPtr document) : doc(std::move(document)) {
        g_draftViewHooks.bounds = [](const LXDraftView*) {
            return DraftViewRect{0, 0, g_viewWidth, g_viewHeight};
        };
        g_draftViewHooks.setNeedsDisplay = [](LXDraftView*, const DraftViewRect&) { ++g_redraws; };
        g_draftViewHooks.noteScrollPosition = [](LXDraftView*, double position) {
            g_reportedPosition = position;
        };
        g_draftLineObserver = [](const PaneRecord*, int32_t cp) { g_laidOut.push_back(cp); };
        g_draftViewHooks.boundsWidth = [](const LXDraftView*) { return g_viewWidth; };
        pane = ShowInView(doc.get(), FakeView(), &service_);
        g_laidOut.clear();
    }
    // This body runs before the members are destroyed, so the hooks are already gone when the
    // document is released. It also puts the size back to 400 by 100, which is why tests set
    // g_viewHeight after they build the pane, and again on each pass of a loop.
    ~DraftPane() {
        g_draftViewHooks = DraftViewHooks{};
        g_draftLineObserver = nullptr;
        g_draftViewHooks.boundsWidth = nullptr;
        g_viewHeight = 100;
        g_viewWidth = 400;
    }

    int64_t count() const { return pane->lines->count(); }
    // An index equal to count() is allowed and gives the sentinel, the cp at which the last cached
    // line ends.
    int32_t key(int64_t i) const { return pane->lines->cpAtIndex(i); }
    LineCacheEntry entry(int64_t i) const {
        LineCacheEntry e;
        pane->lines->getEntry(&e, i);
        return e;
    }
    // What drawing does before it paints: lays the view's lines out.
    void draw() { ASSERT_TRUE(CalculateLines(doc.get(), pane, nullptr)); }
    // The lines laid out at or after cp.
    static std::vector<int32_t> laidOutFrom(int32_t cp) {
        std::vector<int32_t> from;
        std::copy_if(g_laidOut.begin(), g_laidOut.end(), std::back_inserter(from),
                     [&](int32_t c) { return c >= cp; });
        return from;
    }
    // With nothing laid out the answer is INT32_MAX, so a check that no line above some cp was
    // laid out passes as it should.
    int32_t lowestLaidOut() const {
        return g_laidOut.empty() ? INT32_MAX : *std::min_element(g_laidOut.begin(), g_laidOut.end());
    }

    DocPtr doc;
    PaneRecord* pane = nullptr;

  private:
    int service_ = 0;
};

constexpr int kParagraphs = 30;
// "Para NN\n": each paragraph is one short line of 8 cps.
int32_t ParaCp(int i) {
    return kBase + 8 * i;
}

DocPtr ParagraphsDocument() {
    QString text;
    for (int i = 0; i < kParagraphs; ++i) {
        // Padding to two digits keeps every paragraph at 8 cps: five for "Para ", two digits and
        // the mark. ParaCp relies on this, so kParagraphs must stay at 100 or less.
        text += QStringLiteral("Para %1\n").arg(i, 2, 10, QLatin1Char('0'));
    }
    return MakeDocument(text, {});
}

TEST(ContinuousLayout, FillsOnlyTheLinesTheViewShows) {
    DraftPane view(ParagraphsDocument());
    const double line = LineHeight();
    // Four and a half lines fit, and the half line must be laid out too, which gives five cached
    // lines, paragraphs 10 to 14.
    g_viewHeight = 4.5 * line;
    view.pane->firstVisibleCp = ParaCp(10);
    view.draw();
    ASSERT_EQ(view.count(), 5);
    EXPECT_EQ(view.key(0), ParaCp(10));
    EXPECT_EQ(view.key(5), ParaCp(15));  // the sentinel: the cp after the last line
    EXPECT_DOUBLE_EQ(view.entry(1).top, line);
    EXPECT_EQ(view.lowestLaidOut(), ParaCp(10));
    EXPECT_EQ(g_laidOut.size(), 5u);
}

TEST(ContinuousLayout, ScrollCases) {
    const double line = LineHeight();
    const struct {
        const char* name;
        int from;  // paragraph shown first
        int32_t amount;
        int32_t unit;
        int32_t hint;
        int first;       // paragraph shown first afterwards
        int lowestSeen;  // no line above this paragraph was laid out
    } cases[] = {
        {"a line down", 10, 1, kScrollByLine, 0, 11, 10},
        {"a line up lays out the paragraph above only", 10, -1, kScrollByLine, 0, 9, 9},
        {"a page down makes the last whole line the first", 10, 1, kScrollByPage, 0, 13, 10},
        {"a page up", 20, -1, kScrollByPage, 0, 16, 16},
        {"a line scroll with the page-up hint pages up", 20, 1, kScrollByLine, 1, 16, 16},
        {"to a cp inside a paragraph shows its line", 0, ParaCp(17) + 3, kScrollToCp, 0, 17, 17},
        {"to a cp past the end shows the last line", 0, 100000, kScrollToCp, 0, kParagraphs - 1,
         kParagraphs - 1},
        {"a line down from the last line stays", kParagraphs - 1, 1, kScrollByLine, 0, kParagraphs - 1,
         kParagraphs - 1},
        {"a line up from the start stays", -1, -1, kScrollByLine, 0, -1, -1},
        {"a page up from the start stays", -1, -1, kScrollByPage, 0, -1, -1},
        {"a line up to the first paragraph", 0, -1, kScrollByLine, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DraftPane view(ParagraphsDocument());
        g_viewHeight = 4.5 * line;
        // Paragraph -1 is the chapter's title line at cp 0.
        const auto cpOf = [](int paragraph) { return paragraph < 0 ? 0 : ParaCp(paragraph); };
        const auto cpOrEnd = cpOf;
        g_reportedPosition = -1;
        view.pane->firstVisibleCp = cpOrEnd(c.from);
        view.draw();
        // Forgets the first drawing, so lowestSeen judges the lines that the scroll itself lays
        // out.
        g_laidOut.clear();
        view.doc->scrollHint = c.hint;
        ScrollVertDraft(view.doc.get(), view.pane, c.amount, c.unit);
        // The hint holds for one scroll and must be cleared by it, or the next scroll would page
        // up as well.
        EXPECT_EQ(view.doc->scrollHint, 0);
        EXPECT_EQ(view.pane->firstVisibleCp, cpOrEnd(c.first));
        EXPECT_GE(view.lowestLaidOut(), cpOrEnd(c.lowestSeen));
        g_laidOut.clear();
        view.draw();
        // Counts the lines left, rounding up because the title line is shorter than 8 cps, and
        // caps them at the five that the view shows. From paragraph 29 there are 8 cps left, (8 +
        // 7) / 8 = 1.
        const int32_t shown = std::min<int32_t>(5, (view.doc->totalLength - cpOrEnd(c.first) + 7) / 8);
        EXPECT_EQ(view.count(), std::max(shown, 1));
        EXPECT_GE(view.lowestLaidOut(), cpOrEnd(c.first));
        // A position is reported when the first line changes, and it is the new first cp. A scroll
        // that goes nowhere must leave the -1 set above.
        EXPECT_DOUBLE_EQ(g_reportedPosition, c.first == c.from ? -1.0 : double(view.pane->firstVisibleCp));
    }
}

// A range that opens with hidden text (its chapter's knot) has one top, its
// start, whether a scroll or a redraw after the layout was discarded put the
// first line there.
TEST(ContinuousLayout, TheTopOfARangeThatOpensWithHiddenTextIsItsStart) {
    DraftPane view(ParagraphsDocument());
    DocRecord* doc = view.doc.get();
    const DocRange range = DraftPaneRange(doc, view.pane);
    // Makes sure of the case under test: the range's start is hidden, and the first cp that shows
    // lies after it.
    ASSERT_EQ(VisibleCpCore(doc, view.pane, range.start, true, true), ParaCp(0));
    ASSERT_GT(ParaCp(0), range.start);
    const auto redrawFrom = [&](int32_t first) {
        view.pane->firstVisibleCp = first;
        // Empties the cache and leaves the range's end as its sentinel, so the first line has to
        // be found again without help from cached lines.
        view.pane->lines->setCount(0, range.end);
        ShouldSetNewFirstCp(doc, view.pane, range.start, range.end, false);
        return view.pane->firstVisibleCp;
    };
    // These cps all belong to the first line, whether hidden or shown, and must come back as the
    // same top. Otherwise one view could have two different first cps.
    for (const int32_t first : {range.start, range.start + 1, ParaCp(0)}) {
        EXPECT_EQ(redrawFrom(first), range.start) << first;
    }
    // Any other line keeps its own start.
    EXPECT_EQ(redrawFrom(ParaCp(1) + 2), ParaCp(1));
    // A line down and back up comes back to the same top.
    view.pane->firstVisibleCp = range.start;
    view.draw();
    ScrollVertDraft(doc, view.pane, 1, kScrollByLine);
    EXPECT_EQ(view.pane->firstVisibleCp, ParaCp(1));
    ScrollVertDraft(doc, view.pane, -1, kScrollByLine);
    EXPECT_EQ(view.pane->firstVisibleCp, range.start);
    EXPECT_EQ(redrawFrom(view.pane->firstVisibleCp), range.start);
}

TEST(ContinuousLayout, ALineDownReusesTheLinesStillShown) {
    DraftPane view(ParagraphsDocument());
    g_viewHeight = 4.5 * LineHeight();
    view.pane->firstVisibleCp = ParaCp(3);
    view.draw();
    // The repair checks the first line's paragraph and reuses the rest.
    g_laidOut.clear();
    PostScrollCheck(view.doc.get(), view.pane);
    EXPECT_GE(view.lowestLaidOut(), ParaCp(3));
    // The first line may be laid out again for the check, but from the second line on the cached
    // entries must be used as they are.
    EXPECT_EQ(DraftPane::laidOutFrom(ParaCp(4)), std::vector<int32_t>{});
    EXPECT_EQ(view.count(), 5);
}

TEST(ContinuousLayout, AnEditedLineIsLaidOutAgainAndTheRestKept) {
    DraftPane view(ParagraphsDocument());
    g_viewHeight = 4.5 * LineHeight();
    view.pane->firstVisibleCp = ParaCp(3);
    view.draw();
    // Index 2 counts from the first cached line, paragraph 3, so it marks paragraph 5. That line
    // alone may be laid out again, and since its length has not changed, the lines after it stay
    // valid.
    MarkNeedsLayout(view.pane->lines, 2);
    g_laidOut.clear();
    g_redraws = 0;
    PostScrollCheck(view.doc.get(), view.pane);
    EXPECT_EQ(DraftPane::laidOutFrom(ParaCp(4)), std::vector<int32_t>{ParaCp(5)});
    EXPECT_EQ(view.count(), 5);
    EXPECT_EQ(view.key(2), ParaCp(5));
    EXPECT_FALSE(view.entry(2).needsLayout);
    EXPECT_EQ(g_redraws, 2);
}

TEST(ContinuousLayout, AnEmptyDocumentScrollsNowhere) {
    // Only the chapter's title line and the final paragraph mark.
    DraftPane view(MakeDocument(QStringLiteral("\n"), {}));
    ASSERT_NE(view.doc, nullptr);
    const int32_t start = view.pane->firstVisibleCp;
    for (int32_t unit : {kScrollByLine, kScrollByPage}) {
        for (int32_t amount : {1, -1}) {
            ScrollVertDraft(view.doc.get(), view.pane, amount, unit);
            EXPECT_EQ(view.pane->firstVisibleCp, start);
            EXPECT_EQ(view.pane->partialOffset, 0);
        }
    }
    // A cp of 50 lies past the end of this short text and must be brought back to the start, not
    // stored as it is.
    ScrollVertDraft(view.doc.get(), view.pane, 50, kScrollToCp);
    EXPECT_EQ(view.pane->firstVisibleCp, start);
    view.draw();
    EXPECT_LE(view.count(), 2);
}

TEST(ContinuousLayout, ATallPictureScrollsThroughInSteps) {
    TallPicture fixture;
    DraftPane view(std::move(fixture.doc));
    DocRecord* doc = view.doc.get();
    g_viewHeight = 100;
    view.pane->firstVisibleCp = DraftLineStart(doc, view.pane, fixture.lineCp, kLineStartOfCp);
    view.draw();
    // The picture is taller than the view, so it is the one line cached. At 300 or more it also
    // leaves room for a whole page of scrolling inside the line.
    ASSERT_EQ(view.count(), 1);
    const double height = view.entry(0).height;
    ASSERT_GE(height, 300);
    const float step = TallLinePartialScroll(doc, view.pane, view.key(0), height);
    ASSERT_GT(step, 0);
    const int32_t first = view.pane->firstVisibleCp;

    // Line down: one step at a time through the picture, the line kept.
    int steps = 0;
    // The limit on steps ends the loop should a scroll leave both the line and its offset
    // unchanged.
    while (view.pane->firstVisibleCp == first && steps < 1000) {
        const float before = view.pane->partialOffset;
        ScrollVertDraft(doc, view.pane, 1, kScrollByLine);
        if (view.pane->firstVisibleCp == first) {
            EXPECT_FLOAT_EQ(view.pane->partialOffset, before + step);
            EXPECT_LT(view.pane->partialOffset, height);
            EXPECT_EQ(view.key(0), first);
            // The line slides up by the offset, so its top lies above the view.
            EXPECT_DOUBLE_EQ(view.entry(0).top, -view.pane->partialOffset);
        }
        ++steps;
    }
    // The last scroll leaves the picture, because another step would reach or pass its height.
    // With a height of 310 and a step of 50, six scrolls reach offset 300 and the seventh moves to
    // the next line, as 310 / 50 rounds up to 7.
    EXPECT_EQ(steps, int(std::ceil(height / step)));
    EXPECT_EQ(view.pane->partialOffset, 0);
    EXPECT_GT(view.pane->firstVisibleCp, first);

    // A line up from below lands on the picture's last step.
    view.draw();
    g_laidOut.clear();
    ScrollVertDraft(doc, view.pane, -1, kScrollByLine);
    EXPECT_EQ(view.pane->firstVisibleCp, first);
    // Coming from below, one step's height of the picture remains in view. This offset is measured
    // from the picture's bottom, so it need not be one of those met on the way down: 260 in the
    // example above, not 300.
    EXPECT_FLOAT_EQ(view.pane->partialOffset, float(height - step));
    EXPECT_GE(view.lowestLaidOut(), first);

    // Page up and down move by the view's height inside the picture.
    ScrollVertDraft(doc, view.pane, -1, kScrollByPage);
    EXPECT_FLOAT_EQ(view.pane->partialOffset, float(height - step - g_viewHeight));
    ScrollVertDraft(doc, view.pane, 1, kScrollByPage);
    EXPECT_FLOAT_EQ(view.pane->partialOffset, float(height - step));
    EXPECT_EQ(view.pane->firstVisibleCp, first);
}

TEST(ContinuousLayout, LineStartsByMode) {
    DraftPane view(ParagraphsDocument());
    const struct {
        int32_t cp;
        int32_t mode;
        int32_t answer;
    } cases[] = {
        {ParaCp(3) + 2, kLineStartOfCp, ParaCp(3)},
        {ParaCp(3), kLineStartOfCp, ParaCp(3)},
        {ParaCp(3) + 2, kNextLineStart, ParaCp(4)},
        {ParaCp(3) + 2, kLineTextEnd, ParaCp(4) - 1},
        // The chapter's begin mark is not shown: the first visible cp's line.
        {0, kLineStartOfCp, kBase},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DraftLineStart(view.doc.get(), view.pane, c.cp, c.mode), c.answer) << c.cp << " " << c.mode;
    }
}

// A chapter that ends with a list, "One" and "Two", whose end kink closes
// the chapter; a second chapter follows.
DocPtr ListEndingAChapter() {
    // With kBase at 3, "Intro" takes 3 to 8, the list's begin kink 9, "One" 10 to 13, "Two" 14 to
    // 17 and the end kink 18. The second chapter begins at 19. The knots repeat these cps and must
    // follow any change to the text.
    return MakeDocument(QStringLiteral(u"Intro\n\u0000One\nTwo\n\u0001\u0000U\u0001Next\n\n"), {},
                        QStringLiteral("<knot cp=\"9\" type=\"list\" kink=\"beg\"/>"
                                       "<knot cp=\"18\" type=\"list\" kink=\"end\"/>"
                                       "<knot cp=\"19\" type=\"chapter\" kink=\"beg\"/>"
                                       "<knot cp=\"21\" type=\"chapter\" kink=\"end\"/>"));
}

TEST(ContinuousLayout, TheEndOfAListThatEndsTheRangeIsOnItsLastLine) {
    const int32_t two = kBase + 11;
    const struct {
        const char* name;
        int32_t from;  // first visible cp before the scroll
        int32_t amount;
        int32_t unit;
    } cases[] = {
        {"to the range's last cp", kBase, 18, kScrollToCp},
        {"past the range's end", kBase, 1000, kScrollToCp},
        {"a line down from the last line", two, 1, kScrollByLine},
        {"a page down from the last line", two, 1, kScrollByPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DraftPane view(ListEndingAChapter());
        ASSERT_EQ(view.doc->chapterCps->count(), 2);
        view.pane->chapterIndex = 0;
        view.pane->firstVisibleCp = c.from;
        view.draw();
        EXPECT_EQ(DraftLineStart(view.doc.get(), view.pane, 18, kLineStartOfCp), two);
        EXPECT_EQ(DraftLineStart(view.doc.get(), view.pane, 18, kNextLineStart), 19);
        ScrollVertDraft(view.doc.get(), view.pane, c.amount, c.unit);
        EXPECT_EQ(view.pane->firstVisibleCp, two);
        view.draw();
        ASSERT_EQ(view.count(), 1);
        EXPECT_EQ(view.key(1), 19);  // the line takes the list's end kink
    }
}

TEST(ContinuousLayout, ATableRowIsOneLine) {
    DraftPane view(ReadMini());
    DocRecord* doc = view.doc.get();
    DocRange table;
    int32_t tableCp = -1;
    // Stops at the first cp inside a table, so the range left in table is that of the first table.
    for (int32_t cp = 0; cp < doc->totalLength && tableCp < 0; ++cp) {
        if (CpIsWithinKnot(doc, cp, kKnotTable, &table)) {
            tableCp = cp;
        }
    }
    ASSERT_GE(tableCp, 0);
    DocRange firstRow;
    ASSERT_TRUE(CpIsWithinKnot(doc, table.start + 1, kKnotRow, &firstRow));
    const int32_t secondRow = firstRow.end;
    // The table needs a second row, or the line starts asked for below would not lie inside it.
    ASSERT_LT(secondRow, table.end - 1);
    // The first row's line begins at the table's own start, so the cps before the row are part of
    // that line.
    EXPECT_EQ(DraftLineStart(doc, view.pane, firstRow.start + 2, kLineStartOfCp), table.start);
    EXPECT_EQ(DraftLineStart(doc, view.pane, secondRow + 1, kLineStartOfCp), secondRow);
    EXPECT_EQ(DraftLineStart(doc, view.pane, secondRow + 1, kNextLineStart), table.end - 1);
    EXPECT_EQ(DraftLineStart(doc, view.pane, secondRow + 1, kLineTextEnd), table.end - 2);

    // Set high enough to show more than one row, so key(1) is the second row's start. A scroll by
    // a line then moves by a whole row.
    g_viewHeight = 400;
    view.pane->firstVisibleCp = table.start;
    view.draw();
    EXPECT_EQ(view.key(1), secondRow);
    EXPECT_EQ(view.entry(0).lineKind, kTableRowLine);
    ScrollVertDraft(doc, view.pane, 1, kScrollByLine);
    EXPECT_EQ(view.pane->firstVisibleCp, secondRow);
    view.draw();
    g_laidOut.clear();
    ScrollVertDraft(doc, view.pane, -1, kScrollByLine);
    EXPECT_EQ(view.pane->firstVisibleCp, table.start);
    EXPECT_GE(view.lowestLaidOut(), table.start);
}

TEST(ContinuousLayout, LinesPrependedStopAtTheFirstCachedLine) {
    DraftPane view(ParagraphsDocument());
    g_viewHeight = 4.5 * LineHeight();
    view.pane->firstVisibleCp = ParaCp(10);
    view.draw();
    LineContext line(view.doc.get(), kLayoutForCache);
    int32_t cp = ParaCp(8);
    // The new lines start two line heights above the view, so the first cached line keeps its
    // place at the top.
    double top = -2 * LineHeight();
    // The limit of 1e9 is far beyond two lines, so it is the cached key at paragraph 10 that ends
    // the run. The cp and the top are moved on as lines are added, which leaves cp at that key and
    // the second new line at minus one line height.
    EXPECT_EQ(DrawNewLines(1e9, view.doc.get(), view.pane, &line.get(), &cp, &top, true), 2);
    EXPECT_EQ(cp, ParaCp(10));
    ASSERT_EQ(view.count(), 7);
    EXPECT_EQ(view.key(0), ParaCp(8));
    EXPECT_EQ(view.key(2), ParaCp(10));
    EXPECT_DOUBLE_EQ(view.entry(1).top, -LineHeight());
}

TEST(ContinuousLayout, ALineThatDoesNotMoveForwardEndsTheLayout) {
    DraftPane view(ParagraphsDocument());
    DocRecord* doc = view.doc.get();
    // A damaged chapter table whose chapter reaches past the text: the
    // formatter lays nothing out at the text's end.
    ASSERT_GT(doc->chapterCps->count(), 0);
    // Keeps one chapter and moves the sentinel that ends it 100 cps past the text.
    doc->chapterCps->setCount(1, doc->totalLength + 100);
    view.pane->chapterIndex = 0;
    DocRange range;
    GetPaneRange(doc, view.pane, &range);
    ASSERT_GT(range.end, doc->totalLength);
    g_viewHeight = 1000;
    view.pane->firstVisibleCp = ParaCp(27);
    view.draw();
    // Paragraphs 27 to 29 are the last with text. The range goes on after them, but a line that
    // ends where it starts must stop the loop, and the sentinel is then the text's length and not
    // the range's end.
    EXPECT_EQ(view.count(), 3);
    EXPECT_EQ(view.key(3), doc->totalLength);
    PostScrollCheck(doc, view.pane);
    EXPECT_EQ(view.count(), 3);
    ScrollVertDraft(doc, view.pane, 1, kScrollByPage);
    EXPECT_EQ(view.pane->firstVisibleCp, ParaCp(29));
}

TEST(ContinuousLayout, ShortLinesNeverScrollPartially) {
    DraftPane view(ParagraphsDocument());
    // A line of 55.9 is too low to be scrolled in steps, and the 0 tells the caller to move by
    // whole lines. A cp of -1 gives 0 as well, even with a height of 500.
    EXPECT_EQ(TallLinePartialScroll(view.doc.get(), view.pane, ParaCp(2), 55.9), 0);
    EXPECT_EQ(TallLinePartialScroll(view.doc.get(), view.pane, -1, 500), 0);
}

TEST(ContinuousLayout, ANarrowViewBreaksLinesAtTheMinimumLineWidth) {
    DraftPane view(ParagraphsDocument());
    view.doc->docProps.ignoreMargins = 1;
    g_draftViewHooks.boundsWidth = [](const LXDraftView*) { return g_viewWidth; };
    const struct {
        double viewWidth;
        uint8_t wideMinimum;
        int32_t width;
    } cases[] = {
        {400, 0, int32_t((400 - 24) * 12700)},
        {10, 0, 12700},
        {0, 0, 12700},
        {10, 1, 3 * 12700},
    };
    for (const auto& c : cases) {
        g_viewWidth = c.viewWidth;
        g_lumovexConfig.bytes[20] = c.wideMinimum;
        EXPECT_EQ(DraftLayoutWidth(view.doc.get(), view.pane), c.width) << c.viewWidth;
    }
    // The configuration is global and DraftPane does not restore it, so it is put back here for
    // the drawing below and for later tests.
    g_lumovexConfig.bytes[20] = 0;
    // Lines still come out, one or a few characters wide, without looping.
    g_viewWidth = 5;
    view.draw();
    EXPECT_GT(view.count(), 0);
    g_draftViewHooks.boundsWidth = nullptr;
}

}  // namespace
