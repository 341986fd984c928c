// The selection's drag rectangle and image over a pane's lines cache, and
// the flash drawn from them.
#include "text/draw/drag_image.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/environment/kernel.h"
#include "platform/look/system_colors.h"
#include "tests/text/draw/draw_canvas.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/model/pictures.h"
#include "text/view/selection_core.h"
#include "text/view/selection_flash.h"

#include <gtest/gtest.h>

#include <vector>

using namespace layout_testing;
using namespace text_testing;

namespace {

// The hooks report this size and the drawing tests make their canvas as large at zoom 1, so a
// point in the view is the canvas pixel of the same number.
constexpr double kViewWidth = 400;
constexpr double kViewHeight = 200;

// Serves as an identity only: the address of a static int, the same on each call and not null. The
// hooks set below ignore their argument, so they do not read through it.
LXDraftView* FakeView() {
    static int view = 0;
    return reinterpret_cast<LXDraftView*>(&view);
}

// A document shown in a 400 x 200 view, its lines cache laid out from a cp.
class ShownPane {
  public:
    // The hooks go in before ShowInView and CalculateLines, so the view has its size whichever of
    // them asks. The check is an EXPECT because a fatal gtest assertion cannot be used in a
    // constructor.
    ShownPane(DocPtr document, int32_t firstCp) : doc(std::move(document)) {
        g_draftViewHooks.bounds = [](const LXDraftView*) {
            return DraftViewRect{0, 0, kViewWidth, kViewHeight};
        };
        g_draftViewHooks.boundsWidth = [](const LXDraftView*) { return kViewWidth; };
        pane = ShowInView(doc.get(), FakeView(), &service_);
        pane->firstVisibleCp = firstCp;
        EXPECT_TRUE(CalculateLines(doc.get(), pane, nullptr));
    }
    // The hooks are global and would outlive the test. Because they are reset here, two of these
    // objects must not overlap: the first to go would take the hooks from the other.
    ~ShownPane() {
        g_draftViewHooks = DraftViewHooks{};
        g_draftViewHooks.boundsWidth = nullptr;
    }

    // The index counts from the first cached line, not from the start of the document: with the
    // cache laid out from ParaCp(10), entry 0 is paragraph 10.
    LineCacheEntry entry(int64_t i) const {
        LineCacheEntry e;
        pane->lines->getEntry(&e, i);
        return e;
    }
    int64_t lineOf(int32_t cp) const { return pane->lines->indexOfCp(cp); }
    // The drag rectangle of [start, end) and whether there is one.
    bool dragRect(int32_t start, int32_t end, QRectF* rect) {
        // This changes the document's real selection and leaves it there. Tests rely on that when
        // they call DrawDragImage or FlashRectForSelection afterwards without passing a range.
        SelectCpsCore(doc.get(), start, end);
        FormatLineContext context;
        EXPECT_TRUE(InitFormatLine(doc.get(), pane, &context, kKeepRuns));
        DragLines lines;
        const bool found = GetTextDragRect(doc.get(), &context, &lines, rect);
        // Taken before the context's runs are released. Tests add it to a cached line's x to get
        // the x in the view, so they must read it after calling dragRect.
        left = context.leftX;
        ReleaseRunArray(&context);
        return found;
    }

    DocPtr doc;
    PaneRecord* pane = nullptr;
    float left = 0;  // the left x of the last line formatted

  private:
    int service_ = 0;
};

// "Para NN\n": one short line of 8 cps each.
int32_t ParaCp(int i) {
    // Five cps for "Para ", two digits and the newline make 8, so paragraph 11 starts at kBase +
    // 88. This holds up to paragraph 100; a longer number before the wanted one would shift it.
    return kBase + 8 * i;
}

// Padding to two digits keeps the lines equally long, as ParaCp needs: 7 becomes "Para 07".
DocPtr Paragraphs(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("Para %1\n").arg(i, 2, 10, QLatin1Char('0'));
    }
    return MakeDocument(text, {});
}

}  // namespace

TEST(DragImage, TheRectangleEnclosesTheSelectedPartOfEachLine) {
    // Starting the cache at paragraph 10 of 40 leaves uncached paragraphs on both sides, which the
    // clipping cases below need.
    ShownPane view(Paragraphs(40), ParaCp(10));
    ASSERT_GT(view.pane->lines->count(), 4);
    QRectF rect;
    // A caret: no width, at its x, one line high.
    ASSERT_TRUE(view.dragRect(ParaCp(11) + 2, ParaCp(11) + 2, &rect));
    const LineCacheEntry line11 = view.entry(view.lineOf(ParaCp(11)));
    EXPECT_EQ(rect.width(), 0);
    // Two cps into the paragraph the caret stands after "Pa", so its x is the line's start plus
    // the advance of those two letters.
    EXPECT_NEAR(rect.x(), line11.x + view.left + Advance(QStringLiteral("Pa")), 0.01);
    EXPECT_DOUBLE_EQ(rect.y(), line11.top);
    EXPECT_DOUBLE_EQ(rect.height(), line11.height);

    // Inside one line: from the start's x to the end's.
    ASSERT_TRUE(view.dragRect(ParaCp(11) + 2, ParaCp(11) + 4, &rect));
    EXPECT_NEAR(rect.x(), line11.x + view.left + Advance(QStringLiteral("Pa")), 0.01);
    EXPECT_NEAR(rect.width(), Advance(QStringLiteral("Para")) - Advance(QStringLiteral("Pa")), 0.01);

    // From the middle of one line to the middle of the next: the union.
    ASSERT_TRUE(view.dragRect(ParaCp(11) + 2, ParaCp(12) + 4, &rect));
    const LineCacheEntry line12 = view.entry(view.lineOf(ParaCp(12)));
    EXPECT_NEAR(rect.left(), line12.x + view.left, 0.01);
    EXPECT_DOUBLE_EQ(rect.top(), line11.top);
    EXPECT_DOUBLE_EQ(rect.bottom(), line12.top + line12.height);
    // A lower bound only, as the selected paragraph mark may add width after the last digit.
    EXPECT_GE(rect.right(), line11.x + view.left + Advance(QStringLiteral("Para 11")) - 0.01);

    // Starting above the cached lines: from the first cached line on.
    ASSERT_TRUE(view.dragRect(ParaCp(5), ParaCp(10) + 4, &rect));
    // Paragraphs 5 to 9 are not cached and drop out. What remains is "Para" of paragraph 10, hence
    // the width of that word alone.
    EXPECT_DOUBLE_EQ(rect.top(), view.entry(0).top);
    EXPECT_NEAR(rect.width(), Advance(QStringLiteral("Para")), 0.01);
    // Wholly above or below the cached lines: nothing.
    EXPECT_FALSE(view.dragRect(ParaCp(1), ParaCp(2), &rect));
    // The rectangle still held the previous result, so this shows that a failed call empties it.
    EXPECT_TRUE(rect.isEmpty());
    EXPECT_FALSE(view.dragRect(ParaCp(39), ParaCp(39) + 3, &rect));
}

TEST(DragImage, ASelectionInATableMustStayInOneCellOrCoverTheRow) {
    ShownPane view(ReadMini(), 0);
    DocRecord* d = view.doc.get();
    // The constructor laid out the chapter the pane started in. After the index changes by hand,
    // the old lines have to be trashed before CalculateLines can build those of the new chapter.
    view.pane->chapterIndex = 1;
    TrashDraft(d, view.pane, true);
    ASSERT_TRUE(CalculateLines(d, view.pane, nullptr));
    const int32_t a1 = CpOf(d, QStringLiteral("A1"));
    const int32_t b1 = CpOf(d, QStringLiteral("B1"));
    QRectF rect;
    EXPECT_FALSE(view.dragRect(a1, b1 + 1, &rect));  // from one cell into the next
    EXPECT_TRUE(rect.isEmpty());
    ASSERT_TRUE(view.dragRect(b1, b1 + 2, &rect));  // inside one cell
    EXPECT_GT(rect.width(), 0);
    QRectF row;
    // These cps are fixed positions in the mini document, so they move if its text before or in
    // the table changes.
    ASSERT_TRUE(view.dragRect(122, 131, &row));  // the whole first row
    EXPECT_GT(row.width(), rect.width());
    EXPECT_LE(row.left(), rect.left());

    // A selected picture is drawn scaled into the rectangle it is given.
    SelectCpsCore(d, 149, 150);
    // Preset to a value that cannot be the answer, so reading 0 afterwards proves the call wrote
    // it.
    uint32_t picture = 99;
    ASSERT_TRUE(IsSelectionPicture(d, &picture));
    EXPECT_EQ(picture, 0u);
    draw_testing::Canvas canvas(kViewWidth, kViewHeight, 1.0, Qt::white);
    // DrawDragImage paints through the current painter, which the canvas has just installed. The
    // ink must show up in this square, whatever place the picture has in the layout.
    const QRectF target(200, 100, 40, 40);
    DrawDragImage(d, target);
    bool inked = false;
    for (int y = 100; y < 140 && !inked; ++y) {
        for (int x = 200; x < 240 && !inked; ++x) {
            inked = canvas.pixel(x + 0.5, y + 0.5) != QColor(Qt::white);
        }
    }
    EXPECT_TRUE(inked);
    EXPECT_EQ(canvas.pixel(150, 50), QColor(Qt::white));
    // One cp more than the picture's own mark, and the selection no longer counts as a picture.
    SelectCpsCore(d, 149, 151);
    EXPECT_FALSE(IsSelectionPicture(d, &picture));
}

TEST(DragImage, TheImageIsTheSelectedTextAlone) {
    ShownPane view(Paragraphs(10), ParaCp(0));
    DocRecord* d = view.doc.get();
    QRectF rect;
    // This call both selects the text that DrawDragImage will draw and yields the rectangle to
    // draw it in.
    ASSERT_TRUE(view.dragRect(ParaCp(1), ParaCp(1) + 4, &rect));  // "Para" of "Para 01"
    draw_testing::Canvas canvas(kViewWidth, kViewHeight, 1.0, Qt::white);
    DrawDragImage(d, rect);
    const QColor ink(0, 0, 0);
    // Thin antialiased strokes need not fill a pixel completely, so half coverage is enough here.
    EXPECT_GT(canvas.maxCoverage(rect, ink), 0.5);
    const LineCacheEntry line = view.entry(view.lineOf(ParaCp(1)));
    // Neither the rest of the line nor the other lines are drawn.
    EXPECT_LT(canvas.maxCoverage(QRectF(rect.right() + 1, line.top, 100, line.height), ink), 0.05);
    // The one-point margin keeps antialiased edges of the selected text out of the area that must
    // stay empty.
    EXPECT_LT(canvas.maxCoverage(QRectF(0, line.top + line.height + 1, kViewWidth, 100), ink), 0.05);
    EXPECT_LT(canvas.maxCoverage(QRectF(0, 0, kViewWidth, line.top - 1), ink), 0.05);
}

TEST(SelectionFlash, TheHighlightSwellsAndShrinks) {
    // The factor climbs over the first 0.17, stays at 1 and falls over the last 0.17: 0.085 / 0.17
    // = 0.5, and (1 - 0.915) / 0.17 = 0.5. Progress outside 0 to 1 gives 0.
    const struct {
        double progress;
        double factor;
    } cases[] = {{0, 0}, {0.085, 0.5}, {0.17, 1}, {0.5, 1}, {0.83, 1}, {0.915, 0.5}, {1, 0}, {-1, 0}, {2, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(FlashGrowFactor(c.progress), c.factor, 1e-9) << c.progress;
    }
    const QRectF flash(10.3, 20.2, 30, 12);
    // Fully grown by 20 sideways and 6 up and down, x runs from -9.7 to 60.3 and y from 14.2 to
    // 38.2. Rounding outwards to whole pixels gives -10 to 61 and 14 to 39.
    EXPECT_EQ(FlashFillRect(flash, 0.5, false, 1.0), QRectF(-10, 14, 71, 25));
    // With the flag set the height grows by 20 as well. At scale 2 the edges round outwards to
    // half points: 60.3 * 2 = 120.6 becomes 121, which is 60.5.
    EXPECT_EQ(FlashFillRect(flash, 0.5, true, 2.0), QRectF(-10, 0, 70.5, 52.5));
    EXPECT_EQ(FlashFillRect(flash, 0.0, false, 1.0), QRectF(10, 20, 31, 13));
    EXPECT_EQ(FlashedArea(flash, false, 1.0), FlashFillRect(flash, 0.5, false, 1.0));

    std::vector<double> steps;
    // The steps are read right after the call, so the animation must have run to its end by then.
    // The last step has to be exactly 1, where the grow factor is back at 0.
    RunFlashAnimation(0.05, [&](double progress) { steps.push_back(progress); });
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_GE(steps.front(), 0.0);
}

TEST(SelectionFlash, ACaretFlashesSixteenPointsAroundIt) {
    ShownPane view(Paragraphs(10), ParaCp(0));
    DocRecord* d = view.doc.get();
    QRectF caret;
    ASSERT_TRUE(view.dragRect(ParaCp(2) + 3, ParaCp(2) + 3, &caret));
    QRectF rect;
    ASSERT_TRUE(FlashRectForSelection(d, &rect));
    // A caret has no width to flash, so the rectangle reaches 8 points to either side of it.
    EXPECT_NEAR(rect.center().x(), caret.x(), 1e-6);
    EXPECT_EQ(rect.width(), 16);
    EXPECT_EQ(rect.height(), caret.height());
    // A selection off the cached lines has nothing to flash.
    SelectCpsCore(d, d->totalLength - 1, d->totalLength - 1);
    // Emptying the cache makes sure the caret's line is not in it, even if ten short paragraphs
    // fit the view.
    view.pane->lines->setCount(0);
    EXPECT_FALSE(FlashRectForSelection(d, &rect));
}

TEST(SelectionFlash, AFrameIsTheHighlightUnderTheSelectedText) {
    ShownPane view(Paragraphs(10), ParaCp(0));
    QRectF rect;
    ASSERT_TRUE(view.dragRect(ParaCp(1), ParaCp(1) + 4, &rect));
    const QColor highlight = NamedSystemColor(SystemColorRole::Selection, g_darkMode != 0);
    for (double progress : {0.0, 0.5}) {
        SCOPED_TRACE(progress);
        draw_testing::Canvas canvas(kViewWidth, kViewHeight, 1.0, Qt::white);
        DrawFlash(view.doc.get(), rect, progress, false, 1.0);
        const QRectF grown = FlashFillRect(rect, progress, false, 1.0);
        const QPointF leftOfText(rect.left() - 10, rect.center().y());
        // Ten points left of the text lies inside the 20-point swelling at progress 0.5 and
        // outside the unswollen rectangle at 0.
        EXPECT_EQ(canvas.pixel(leftOfText.x(), leftOfText.y()), progress > 0 ? highlight : QColor(Qt::white));
        EXPECT_EQ(canvas.pixel(grown.right() + 2, grown.center().y()), QColor(Qt::white));
        EXPECT_GT(canvas.maxCoverage(rect, QColor(0, 0, 0)), 0.5);
    }
}
