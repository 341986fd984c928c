// Lines of made documents and of the fixture laid out at chosen widths.
// Every expected width comes from the typesetter's own measure of the
// pinned font, never from pixel numbers.
#include "foundation/collections/kl_array_cp.h"
#include "foundation/graphics/font_helpers.h"
#include "platform/look/system_colors.h"
#include "tests/text/layout/line_layout_support.h"
#include "text/layout/line_segments.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace layout_testing;
using namespace text_testing;

namespace {

constexpr double kAfter = 5.0;  // the fixture's space after a paragraph

// Offsets from kBase used throughout: "beta" starts at 6, "gamma" at 11, the first line feed is
// 22, "Second" starts at 23, its line feed is 29 and the closing one 30. Changing the text shifts
// the numbers in every test that uses it.
const QString kPlain = QStringLiteral("Alpha beta gamma delta\nSecond\n\n");

// One layout call and what it must give. Both start and end are offsets that the loop adds to
// kBase, so the table does not depend on where the chapter knots put the text.
struct LineCase {
    const char* name;
    int32_t start;
    double width;  // points
    // Exclusive, and it counts the break character: the full first line ends at 23 because its
    // line feed is 22.
    int32_t end;
    uint32_t reason;
    // A trailing space counts towards this width, as in "Alpha beta ", but a line feed does not.
    double runWidth;  // of the single text run
    bool overflow;
};

TEST(FormatLine, BreaksWhereTheTextFits) {
    DocPtr doc = MakeDocument(kPlain, {QString()});
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    // The limits are built from measured text, so they hold for whatever the font measures. With
    // room for "Alpha bet" the line falls back to the space before "beta" and ends at 6. With room
    // for "Alp" there is no earlier break, so the word itself is cut at 3. At width 0 or less one
    // character is still taken and overflow is set, which keeps a caller that walks from line to
    // line moving.
    const LineCase cases[] = {
        {"all of it", 0, 400, 23, kEndLineFeed, Advance("Alpha beta gamma delta"), false},
        {"two words and a point", 0, Advance("Alpha beta ") + 1, 11, kEndFull, Advance("Alpha beta "), false},
        {"a word that does not fit moves on", 0, Advance("Alpha bet"), 6, kEndFull, Advance("Alpha "), false},
        {"from the middle", 11, 400, 23, kEndLineFeed, Advance("gamma delta"), false},
        {"a word wider than the line breaks inside", 0, Advance("Alp") + 0.1, 3, kEndFull, Advance("Alp"),
         false},
        {"width 0 forces one unit", 0, 0, 1, kEndFull, Advance("A"), true},
        {"a negative width forces one unit", 6, -50, 7, kEndFull, Advance("b"), true},
        {"the last paragraph of the user text", 23, 400, 30, kEndLastUserBreak, Advance("Second"), false},
    };
    // The same LineContext serves every case, so each call must replace the result of the one
    // before. A run left over from the previous case would fail the check for exactly one run.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        line.format(kBase + c.start, c.width);
        EXPECT_EQ(line->endCp, kBase + c.end);
        EXPECT_EQ(line->endReason, c.reason);
        EXPECT_EQ(line->lineKind, kTextLine);
        EXPECT_FLOAT_EQ(line->leftX, 0.0f);
        // An assert, because the next check indexes run 0 and must not run on an empty list.
        ASSERT_EQ(line.kinds(), std::vector<uint32_t>{kRunText});
        EXPECT_NEAR((*line->runs)[0].width, c.runWidth, 0.01);
        EXPECT_EQ(line->overflow != 0, c.overflow);
        EXPECT_FLOAT_EQ(line->height, float(LineHeight()));
        EXPECT_GT(line->baseline, 0.0f);
    }
}

TEST(FormatLine, BreakEndedLinesCarryTheEndMark) {
    DocPtr doc = MakeDocument(kPlain, {QString()});
    LineContext line(doc.get());
    line.format(kBase, 400);
    // The line ends in a line feed, so it carries room for the end mark. The full line further
    // down carries none.
    EXPECT_FLOAT_EQ(line->endMarkWidth, kEndMarkWidth);
    EXPECT_EQ(line->lookAhead, 0u);
    float right = 0;
    // LineXFromCpCore returns the left edge of a cp and writes its right edge through the pointer.
    // Offset 22 is the line feed: it starts where the text ends and is as wide as the end mark.
    EXPECT_NEAR(LineXFromCpCore(&line.get(), kBase + 22, &right), Advance("Alpha beta gamma delta"), 0.01);
    EXPECT_NEAR(right, Advance("Alpha beta gamma delta") + kEndMarkWidth, 0.01);
    EXPECT_NEAR(LineXFromCpCore(&line.get(), kBase + 6, &right), Advance("Alpha "), 0.01);
    EXPECT_NEAR(right, Advance("Alpha b"), 0.01);
    // A cp before the start of the line gives 0 for both edges.
    EXPECT_FLOAT_EQ(LineXFromCpCore(&line.get(), 0, &right), 0.0f);
    EXPECT_FLOAT_EQ(right, 0.0f);
    line.format(kBase, Advance("Alpha beta "));
    EXPECT_FLOAT_EQ(line->endMarkWidth, 0.0f);
    // "gamma" was tried and did not fit. The look-ahead counts its five letters and one more cp,
    // so 6, which tells how far past endCp this line's break depended on the text.
    EXPECT_EQ(line->lookAhead, uint32_t(QStringLiteral("gamma").size() + 1));
}

TEST(FormatLine, EmptyParagraphHasTheHeightOfASpace) {
    DocPtr doc = MakeDocument(QStringLiteral("\nText\n\n"), {QString()});
    LineContext line(doc.get());
    // The line holds nothing but its line feed, so there is no glyph to take a height from. It
    // must still be as high as a line of text, or empty paragraphs would collapse.
    line.format(kBase, 300);
    EXPECT_EQ(line->endCp, kBase + 1);
    EXPECT_EQ(line->endReason, kEndLineFeed);
    EXPECT_FLOAT_EQ(line->height, float(LineHeight()));
    EXPECT_FLOAT_EQ(line->endMarkWidth, kEndMarkWidth);
}

TEST(FormatLine, AlignmentPlacesTheLine) {
    const double width = 300;
    struct Case {
        const char* align;
        double leftX;
    };
    const QString text = QStringLiteral("Some words here\n\n");
    const double trimmed = Advance("Some words here");
    // The free space is taken from the text without its break: centring puts half of it on the
    // left, right alignment the whole of it.
    const Case cases[] = {{"left", 0}, {"center", (width - trimmed) / 2}, {"right", width - trimmed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        DocPtr doc = MakeDocument(text, {QStringLiteral("<align>%1</align>").arg(QLatin1String(c.align))});
        LineContext line(doc.get());
        line.format(kBase, width);
        EXPECT_NEAR(line->leftX, c.leftX, 0.01);
        // The same value is expected for all three alignments, so naturalEndX is counted from the
        // line's own start and does not include leftX.
        EXPECT_NEAR(line->naturalEndX, trimmed, 0.01);
    }
}

TEST(FormatLine, JustifiedLinesReachTheRightLimitExceptBeforeABreak) {
    const QString text = QStringLiteral("Justify these words please\n\n");
    DocPtr doc = MakeDocument(text, {QStringLiteral("<align>justify</align>")});
    LineContext line(doc.get());
    // Eight points more than three words need, which is too little for "please". The line
    // therefore ends full after the space at offset 19, and those eight points are what
    // justification has to spread.
    const double width = Advance("Justify these words") + 8;
    line.format(kBase, width);
    ASSERT_EQ(line->endCp, kBase + 20);
    EXPECT_NEAR(line->endX, width, 0.01);
    // The run is one plain space wider than the limit: the trailing space hangs past the right
    // edge at its natural width, and the extra points go to the gaps between the words.
    EXPECT_NEAR((*line->runs)[0].width, width + Advance(" "), 0.05);
    line.format(kBase + 20, width);
    EXPECT_EQ(line->endReason, kEndLastUserBreak);
    // The paragraph's last line keeps its natural width, so endX is the plain advance of "please"
    // and not the limit.
    EXPECT_NEAR(line->endX, Advance("please"), 0.01);
}

TEST(FormatLine, LineHeightRules) {
    const double ascent = EngineFont(kFamily, 12).ascent();
    struct Case {
        const char* props;
        float height;
    };
    // Distances in the file are 12700 to the point. A negative height is an exact one: -127000
    // gives 10 points, though the font needs more. 508000 gives 40. Space before and after is part
    // of the line's own height: 127000 and 63500 add 10 + 5 = 15 points.
    const Case cases[] = {
        {"<height>-127000</height>", 10.0f},
        {"<height>508000</height>", 40.0f},
        {"<before>127000</before><after>63500</after>", float(LineHeight()) + 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        DocPtr doc = MakeDocument(QStringLiteral("Text\n\n"), {QLatin1String(c.props)});
        LineContext line(doc.get());
        line.format(kBase, 300);
        EXPECT_FLOAT_EQ(line->height, c.height);
    }
    DocPtr exact = MakeDocument(QStringLiteral("Text\n\n"), {QStringLiteral("<height>-127000</height>")});
    LineContext line(exact.get());
    line.format(kBase, 300);
    // With an exact height the baseline is held inside the line: an ascent above 10 points is cut
    // to 10.
    EXPECT_NEAR(line->baseline, std::min(ascent, 10.0), 0.01);
}

TEST(FormatLine, DividerStartsALineOfItsOwn) {
    DocPtr doc =
        MakeDocument(QStringLiteral(u"Text \u0001 more\n\n"), {QString()},
                     QStringLiteral("<knot cp=\"8\" type=\"divider\" kink=\"-\"><div>asterisk</div></knot>"));
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    line.format(kBase, 300);
    // The knot's character sits at offset 5, which is cp 8 in the knot list because the text
    // starts at cp 3. The line stops in front of it although 300 points would hold the rest, and
    // the reason is kEndFull, as if the width had run out.
    EXPECT_EQ(line->endCp, kBase + 5);
    EXPECT_EQ(line->endReason, kEndFull);
    line.format(kBase + 5, 300);
    EXPECT_EQ(line->lineKind, kDividerLine);
    // The divider's line covers a single cp and reports a line feed as its end although the text
    // has none there.
    EXPECT_EQ(line->endReason, kEndLineFeed);
    EXPECT_EQ(line->endCp, kBase + 6);
}

TEST(FormatLine, KnotsOfTheFixture) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    const int32_t picture = CpOf(doc.get(), QStringLiteral("Picture"));
    line.format(picture, 400);
    // Each knot is a run of its own and splits the text around it, so one paragraph gives five
    // runs.
    const std::vector<uint32_t> kinds = {kRunText, kRunPicture, kRunText, kRunCheckbox, kRunText};
    EXPECT_EQ(line.kinds(), kinds);
    EXPECT_NEAR((*line->runs)[0].width, Advance("Picture "), 0.01);
    EXPECT_NEAR((*line->runs)[2].x, (*line->runs)[1].x + (*line->runs)[1].width, 0.01);
    // The checkbox run takes no width of its own in the line; its state travels in the run's data.
    EXPECT_FLOAT_EQ((*line->runs)[3].width, 0.0f);
    EXPECT_EQ((*line->runs)[3].data.checkbox.checked, 1);
    // A tag box is 16 points and hides the tag's text.
    const int32_t after = CpOf(doc.get(), QStringLiteral("After"));
    line.format(after, 400);
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunTagBox, kRunText}));
    EXPECT_FLOAT_EQ((*line->runs)[1].width, 16.0f);
    EXPECT_NEAR((*line->runs)[2].width, Advance(" end."), 0.01);
    // A link shows its text and is never split: it moves whole.
    const int32_t welcome = CpOf(doc.get(), QStringLiteral("Welcome"));
    // The limit has room for the first two letters of "Help". The expected end is the cp where the
    // link opens, ahead of its hidden target, so the next line starts with the complete link.
    line.format(welcome, Advance("Welcome to He"));
    EXPECT_EQ(line->endCp, CpOf(doc.get(), QStringLiteral("\x00#target")));
}

TEST(FormatLine, TabStops) {
    // The file's word "right" is alignment code 1 (centred) and "center"
    // code 2 (right-aligned).
    struct Case {
        const char* name;
        QString paraProps;
        QString text;
        // Measured from where the tab begins, not from the margin: after "ab" a stop at 100 leaves
        // 100 - Advance("ab").
        double tabWidth;  // of the first tab run
    };
    // The indent of the second case in points: 444500 / 12700 = 35.
    const double x35 = 35;
    // Default stops lie every 36 points. From 35 the stop at 36 is too near, so the tab runs on to
    // 72; from 30 it takes 36 and is 6 wide. With a hanging indent the first line starts at 0 and
    // the tab goes to the indent at 72, passing 36. After a bar at 100 the default stops resume
    // beyond it: 36 and 72 are passed over and 108 is taken.
    const Case cases[] = {
        {"the first default stop", QString(), QStringLiteral("\tX\n\n"), 36},
        {"a gap of one point skips a stop", QStringLiteral("<indentl>444500</indentl>"),
         QStringLiteral("\tX\n\n"), 72 - x35},
        {"at 30 the stop at 36", QStringLiteral("<indentl>381000</indentl>"), QStringLiteral("\tX\n\n"), 6},
        {"the hanging indent", QStringLiteral("<indentl>914400</indentl><indent1>-914400</indent1>"),
         QStringLiteral("\tX\n\n"), 72},
        {"a left stop", QStringLiteral("<tab x=\"1270000\" align=\"left\"/>"), QStringLiteral("ab\tX\n\n"),
         100 - Advance("ab")},
        {"a stop nearer than 2 points is skipped",
         QStringLiteral("<tab x=\"%1\" align=\"left\"/>").arg(int(Advance("ab") * kPoint) + 12700),
         QStringLiteral("ab\tX\n\n"), 36 - Advance("ab")},
        {"a right stop", QStringLiteral("<tab x=\"2540000\" align=\"center\"/>"),
         QStringLiteral("\tWord\n\n"), 200 - Advance("Word")},
        {"a centred stop", QStringLiteral("<tab x=\"2540000\" align=\"right\"/>"),
         QStringLiteral("\tWord\n\n"), 200 - Advance("Word") / 2},
        {"a decimal stop", QStringLiteral("<tab x=\"2540000\" align=\"decimal\"/>"),
         QStringLiteral("\t12.5\n\n"), 200 - Advance("12")},
        {"default stops after a bar", QStringLiteral("<tab x=\"1270000\" align=\"bar\"/>"),
         QStringLiteral("\tX\n\n"), 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The interval 457200 is given as a document property, 36 points, so the cases do not rest
        // on the default.
        DocPtr doc =
            MakeDocument(c.text, {c.paraProps}, QString(), QStringLiteral("<deftab>457200</deftab>"));
        ASSERT_TRUE(doc);
        LineContext line(doc.get());
        line.format(kBase, 400);
        // Points into the line's run list, so it may be used only until the next format call. The
        // first tab is the one the table describes.
        const LineRun* tab = nullptr;
        for (const LineRun& run : *line->runs) {
            if (run.kind == kRunTab && !tab) {
                tab = &run;
            }
        }
        ASSERT_TRUE(tab);
        EXPECT_NEAR(tab->width, c.tabWidth, 0.01);
    }
}

TEST(FormatLine, BarTabDrawsARuleAndIsNoStop) {
    DocPtr doc =
        MakeDocument(QStringLiteral("\tX\n\n"), {QStringLiteral("<tab x=\"1270000\" align=\"bar\"/>")});
    LineContext line(doc.get());
    line.format(kBase, 400);
    ASSERT_FALSE(line->runs->empty());
    // The rule comes after the runs of the text and stands at the bar's own position, 1270000 /
    // 12700 = 100, wherever the tab before it went.
    EXPECT_EQ(line->runs->back().kind, kRunBarRule);
    EXPECT_FLOAT_EQ(line->runs->back().x, 100.0f);
}

TEST(FormatLine, DefaultTabIntervalThatIsNotPositiveReadsAs36) {
    // Zero and a negative interval would never lead to a next stop, so both must give the 36 point
    // default. The X after the tab then starts at 36.
    for (const char* interval : {"0", "-457200"}) {
        SCOPED_TRACE(interval);
        DocPtr doc = MakeDocument(QStringLiteral("\tX\n\n"), {QString()}, QString(),
                                  QStringLiteral("<deftab>%1</deftab>").arg(QLatin1String(interval)));
        ASSERT_TRUE(doc);
        LineContext line(doc.get());
        line.format(kBase, 400);
        ASSERT_GE(line->runs->size(), 2u);
        EXPECT_FLOAT_EQ((*line->runs)[0].width, 36.0f);
        EXPECT_NEAR((*line->runs)[1].x, 36.0, 0.01);
    }
}

TEST(FormatLine, ListMarkerAtANarrowWidthStillShowsTheParagraph) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    const int32_t one = CpOf(doc.get(), QStringLiteral("One"));
    const int32_t two = CpOf(doc.get(), QStringLiteral("Two"));
    // The marker and its tab fill the line: the first letter is forced on.
    line.format(one - 1, 40);
    // One letter is taken although nothing is left of the 40 points, as with text at width 0.
    // Without it the line would show a marker alone.
    EXPECT_EQ(line->endCp, one + 1);
    EXPECT_EQ(line->endReason, kEndFull);
    EXPECT_TRUE(line->overflow);
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunTab, kRunText}));
    // The marker flag tells text made by the layout from text of the document. The first run that
    // stands for the paragraph's own letters is the third.
    EXPECT_EQ((*line->runs)[0].data.text.marker, 1);
    EXPECT_EQ((*line->runs)[2].startCp, one);
    int32_t cp = line->endCp;
    int lines = 1;
    // Walks the rest of the paragraph as a caller would, each line starting at the end of the one
    // before. The limit of 10 and the assert on progress keep a layout that stands still from
    // looping forever.
    while (cp < two && lines < 10) {
        line.format(cp, 40);
        ASSERT_GT(line->endCp, cp);
        cp = line->endCp;
        ++lines;
    }
    EXPECT_EQ(cp, two);
    EXPECT_EQ(lines, 3);
}

TEST(FormatLine, ListLinesTakeTheMarkerAndTheIndent) {
    DocPtr doc = ReadMini();
    LineContext line(doc.get());
    const int32_t one = CpOf(doc.get(), QStringLiteral("One"));
    line.format(one - 1, 300);
    EXPECT_EQ(line->endReason, kEndLineFeed);
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunTab, kRunText}));
    EXPECT_NEAR((*line->runs)[0].width, Advance(QString(QChar(0x2022))), 0.01);
    // Run positions are relative to the line, so leftX is added to get the position in the column.
    // Marker and tab together must bring the text to the indent at 72.
    EXPECT_NEAR(line->leftX + (*line->runs)[2].x, 72.0, 0.01);
    // The last paragraph of the list takes the list's end kink.
    const int32_t three = CpOf(doc.get(), QStringLiteral("Three"));
    line.format(three, 300);
    EXPECT_TRUE(line->listEnd);
    // Five letters, the line feed and the end kink make 7 cps. If the kink were left out, the next
    // line would start on it.
    EXPECT_EQ(line->endCp, three + 7);
}

TEST(FormatLine, BadStartsLayOutNothing) {
    DocPtr doc = MakeDocument(kPlain, {QString()});
    LineContext line(doc.get());
    // One start before the document, one exactly at its end and one well past it. The end then
    // equals the start, so a caller that walks by endCp has to check for the end itself.
    for (int32_t start : {-3, doc->totalLength, doc->totalLength + 40}) {
        SCOPED_TRACE(start);
        line.format(start, 300);
        EXPECT_EQ(line->endCp, start);
        EXPECT_TRUE(line->runs->empty());
        EXPECT_EQ(line->itemCount, 0u);
    }
}

TEST(FormatLine, EveryLineOfTheHelpDocumentAdvances) {
    DocPtr doc = ReadDocument(QStringLiteral(PR_HELP_PACKAGE));
    ASSERT_TRUE(doc);
    PaneRecord* pane = CurrentPane(doc.get());
    DocRange range;
    GetPaneRange(doc.get(), pane, &range);
    // From a roomy column to none at all. At 0 nothing fits, so progress rests on the rule that a
    // line takes at least one unit.
    for (double width : {400.0, 120.0, 0.0}) {
        SCOPED_TRACE(width);
        LineContext line(doc.get(), kKeepRuns);
        int32_t cp = range.start;
        int lines = 0;
        while (cp < range.end) {
            line.format(cp, width);
            // An assert and not an expectation: a line that does not advance would keep this loop
            // running forever.
            ASSERT_GT(line->endCp, cp);
            EXPECT_GT(line->height, 0.0f) << cp;
            for (const LineRun& run : *line->runs) {
                EXPECT_GE(run.width, 0.0f) << cp;
            }
            cp = line->endCp;
            ++lines;
        }
        // Guards the loop itself: with an empty pane range it would check nothing and still pass.
        EXPECT_GT(lines, 10);
    }
}

// --- Fonts and styles

TEST(LineSegments, FontsAndColoursOfRecords) {
    CharProps props{};
    // Sizes are in quarter points: 48 / 4 = 12.
    props.size = 48;
    props.color = kBlackKolor;
    props.font = 60000;  // past the font table
    EXPECT_EQ(FontForProperties(props), EngineFont::userFont(12));
    // A family that is not installed falls back to the default user font, and the fallback is what
    // the font reports as requested.
    props.font = uint16_t(IndexOfFont(QStringLiteral("No Such Family Anywhere")));
    EXPECT_EQ(FontForProperties(props).requestedFamily(), DefaultUserFontOfSize(12).family());
    props.font = uint16_t(IndexOfFont(kFamily));
    props.bold = 1;
    EXPECT_TRUE(FontForProperties(props).isBold());
    EXPECT_EQ(FontForProperties(props).matchedFamily(), kFamily);
    EXPECT_FALSE(StyleForProperties(props).color.isValid());  // automatic black
    props.color = 0x000000FF;                                 // opacity 0: not a colour
    EXPECT_EQ(StyleForProperties(props).color.alpha(), 0);
    // The top byte is the opacity in percent, 0x64 = 100, and the lowest byte is red, so this
    // value is opaque red.
    props.color = 0x640000FF;
    EXPECT_EQ(StyleForProperties(props).color, QColor(255, 0, 0));
    // Letter spacing is stored in 12700ths of a point: 25400 gives 2.0.
    props.expand = 2 * 12700;
    EXPECT_DOUBLE_EQ(StyleForProperties(props).letterSpacing, 2.0);
}

}  // namespace

namespace {

TEST(KeptRuns, ALinkShowsItsTextWhole) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    const int32_t welcome = CpOf(doc.get(), QStringLiteral("Welcome"));
    // The link opens nine cps before its visible text: the U+0000, the seven characters of
    // "#target" and one more.
    const int32_t link = CpOf(doc.get(), QStringLiteral("Help")) - 9;
    line.format(welcome, 400);
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunText, kRunText}));
    EXPECT_NEAR((*line->runs)[1].width, Advance("Help"), 0.01);
    // The run starts at the hidden opening cp but is only as wide as "Help". Every cp of the link
    // thus belongs to a run, and the one asked for below maps to the place where the visible text
    // begins.
    EXPECT_EQ((*line->runs)[1].startCp, link);
    EXPECT_NEAR(LineXFromCpCore(&line.get(), link, nullptr), Advance("Welcome to "), 0.01);
}

TEST(KeptRuns, SelectionHighlight) {
    DocPtr doc = MakeDocument(kPlain, {QString()});
    LineContext line(doc.get());
    PaneRecord* pane = CurrentPane(doc.get());
    // kNoIndex marks an ordinary text selection; a cell index here would make it a selection of
    // table cells.
    pane->selection.cellAnchor = kNoIndex;
    pane->selection.start = kBase + 6;
    pane->selection.end = kBase + 10;
    line.format(kBase, 400);
    // The selection comes before the text in the run list, so text drawn in list order lies on top
    // of it.
    ASSERT_EQ(line->runs->front().kind, kRunSelection);
    EXPECT_NEAR(line->runs->front().x, Advance("Alpha "), 0.01);
    EXPECT_NEAR(line->runs->front().width, Advance("beta"), 0.01);
    // A selection over the line feed is 12 points wider than the text.
    pane->selection.end = kBase + 25;
    line.format(kBase, 400);
    ASSERT_EQ(line->runs->front().kind, kRunSelection);
    EXPECT_NEAR(line->runs->front().width, Advance("beta gamma delta") + kEndMarkWidth, 0.01);
    // Without keeping runs only the metrics remain.
    LineContext metrics(doc.get(), kLayoutForCache);
    metrics.format(kBase, 400);
    EXPECT_TRUE(metrics->runs->empty());
    EXPECT_EQ(metrics->endCp, kBase + 23);
}

TEST(KeptRuns, BackgroundFirstUnderlineOverTheText) {
    const QString text = QStringLiteral("Plain marked plain\n\n");
    DocPtr doc = MakeDocument(text, {QString()});
    ASSERT_TRUE(doc);
    doc.reset();
    // Characters 6-12 in a record with a back colour.
    const QString format =
        QStringLiteral(
            "<fonts><font>DejaVu Sans</font></fonts><properties>"
            "<prop type=\"char\"><font>0</font><size>48</size></prop>"
            "<prop type=\"char\"><font>0</font><size>48</size><back>{255, 255, 0}</back>"
            "<underline>Single</underline></prop>"
            "<prop type=\"para\"></prop></properties>"
            "<char><run>0,0</run><run>%1,1</run><run>%2,0</run></char><para><run>0,2</run></para>"
            "<styles><style name=\"Normal\" type=\"para\" bin=\"0\"><prop>2</prop><char>0</char>"
            "<next>0</next></style></styles>")
            .arg(kBase + 6)
            .arg(kBase + 12);
    // Three cps come first, the chapter's opening knot, its title "T" and its closing knot, which
    // is why the text starts at kBase. Record 1 takes over at offset 6 and record 0 returns at 12,
    // so exactly "marked" is styled.
    doc = ReadDocument(WritePackage(QStringLiteral(u"\u0000T\u0001") + text,
                                    QStringLiteral("<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/>"
                                                   "<knot cp=\"2\" type=\"chapter\" kink=\"end\"/>"),
                                    format));
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    line.format(kBase, 400);
    ASSERT_FALSE(line->runs->empty());
    const LineRun& highlight = line->runs->front();
    ASSERT_EQ(highlight.kind, kRunHighlight);
    // Full opacity, then blue 0, green 255 and red 255: the {255, 255, 0} of the record with its
    // bytes in reverse.
    EXPECT_EQ(highlight.data.highlight.fill, Kolor(0x6400FFFF));
    EXPECT_NEAR(highlight.x, Advance("Plain "), 0.01);
    EXPECT_NEAR(highlight.width, Advance("marked"), 0.01);
    // Three character records but one text run: a back colour and an underline do not change how
    // text is measured, so they become runs of their own below and above it.
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunHighlight, kRunText, kRunUnderline}));
    const LineRun& underline = line->runs->back();
    EXPECT_EQ(underline.data.underline.kind, 1);
    EXPECT_NEAR(underline.x, highlight.x, 0.01);
    EXPECT_NEAR(underline.width, highlight.width, 0.01);
}

}  // namespace

namespace {

// The text after the chapter in one character record with the given atoms
// from the cp on.
DocPtr StyledFrom(const QString& text, int32_t from, const QString& charAtoms) {
    // The position counts from kBase and the record runs to the end of the text. The atoms are
    // filled in before the position, so they must not contain a placeholder such as %1, or the
    // second arg call would fill that too.
    const QString format =
        QStringLiteral(
            "<fonts><font>DejaVu Sans</font></fonts><properties>"
            "<prop type=\"char\"><font>0</font><size>48</size></prop>"
            "<prop type=\"char\"><font>0</font><size>48</size>%1</prop>"
            "<prop type=\"para\"></prop></properties>"
            "<char><run>0,0</run><run>%2,1</run></char><para><run>0,2</run></para>"
            "<styles><style name=\"Normal\" type=\"para\" bin=\"0\"><prop>2</prop><char>0</char>"
            "<next>0</next></style></styles>")
            .arg(charAtoms)
            .arg(kBase + from);
    return ReadDocument(WritePackage(QStringLiteral(u"\u0000T\u0001") + text,
                                     QStringLiteral("<knot cp=\"0\" type=\"chapter\" kink=\"beg\"/>"
                                                    "<knot cp=\"2\" type=\"chapter\" kink=\"end\"/>"),
                                     format));
}

TEST(CharacterRuns, CaseAndSizeOfTheText) {
    struct Case {
        const char* atoms;
        const char* shown;
        double points;
    };
    // Each mode treats the whole styled part: "first" lowers the D inside "cDe" as well as raising
    // the c. Small capitals are set at three quarters of the size, 9 of 12 points, including
    // letters that were capitals already.
    const Case cases[] = {
        {"<caps>upper</caps>", "ab CDE FGH", 12},
        {"<caps>lower</caps>", "ab cde fgh", 12},
        {"<caps>first</caps>", "ab Cde Fgh", 12},
        {"<caps>small</caps>", "ab CDE FGH", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atoms);
        // The record starts inside a word: "ab " stays as it is.
        DocPtr doc = StyledFrom(QStringLiteral("ab cDe fGh\n\n"), 3, QLatin1String(c.atoms));
        ASSERT_TRUE(doc);
        LineContext line(doc.get());
        line.format(kBase, 400);
        const QString shown = QLatin1String(c.shown);
        const double expected =
            c.points == 12 ? Advance(shown) : Advance(shown.left(3)) + Advance(shown.mid(3), c.points);
        // Summed over the text runs, because the change of size may split the line and the number
        // of runs is not what is tested.
        double width = 0;
        for (const LineRun& run : *line->runs) {
            width += run.kind == kRunText ? run.width : 0;
        }
        EXPECT_NEAR(width, expected, 0.02);
    }
}

TEST(CharacterRuns, BaselineShiftStartsASegmentAndMovesTheLine) {
    DocPtr doc = StyledFrom(QStringLiteral("Base raised\n\n"), 5, QStringLiteral("<sub>-38100</sub>"));
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    line.format(kBase, 400);
    // Unlike an underline, a shift splits the text into two runs, since the parts sit at different
    // heights.
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunText}));
    EXPECT_FLOAT_EQ((*line->runs)[1].data.text.baselineShift, -3.0f);
    // -38100 / 12700 raises the text by 3 points. The line's baseline moves down by the same 3 so
    // that the raised part still fits under the top.
    EXPECT_NEAR(line->baseline, EngineFont(kFamily, 12).ascent() + 3.0, 0.01);
}

TEST(CharacterRuns, RunsNeverSpanMoreThan256Cps) {
    const QString word = QString(600, QLatin1Char('x'));
    DocPtr doc = MakeDocument(word + QStringLiteral("\n\n"), {QString()});
    ASSERT_TRUE(doc);
    LineContext line(doc.get());
    line.format(kBase, 100000);
    // 512 is two runs of 256. The width would hold all 600 letters, so the reason names the limit,
    // and the other 88 follow on the next line.
    EXPECT_EQ(line->endCp, kBase + 512);
    EXPECT_EQ(line->endReason, kEndItemLimit);
}

TEST(KeptRuns, FoundRangesAndMarks) {
    DocPtr doc = MakeDocument(kPlain, {QString()});
    ASSERT_TRUE(doc);
    const uint32_t length = 5;
    // The entry's value is the length, its position the start: 5 cps from offset 11 are "gamma".
    ASSERT_TRUE(doc->foundRanges->insertEntry(&length, 0, kBase + 11));
    PaneRecord* pane = CurrentPane(doc.get());
    pane->showMarks = 1;
    LineContext line(doc.get());
    line.format(kBase, 400);
    int marks = 0;
    const LineRun* found = nullptr;
    for (const LineRun& run : *line->runs) {
        marks += run.kind == kRunMark;
        if (run.kind == kRunFound) {
            found = &run;
        }
    }
    // Three spaces and the line feed.
    EXPECT_EQ(marks, 4);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->x, Advance("Alpha beta "), 0.01);
    EXPECT_NEAR(found->width, Advance("gamma"), 0.01);
    // The mark of the line feed closes the run list. It starts where the text ends and is as wide
    // as the end mark.
    const LineRun& last = line->runs->back();
    ASSERT_EQ(last.kind, kRunMark);
    EXPECT_EQ(last.data.mark.code, u'\n');
    EXPECT_FLOAT_EQ(last.width, kEndMarkWidth);
    EXPECT_NEAR(last.x, Advance("Alpha beta gamma delta"), 0.01);
}

}  // namespace

namespace {

TEST(KeptRuns, ASelectedLineBreakGetsItsMarkWithTheEngineOption) {
    // The first line feed of the plain text lies at kBase + 22.
    const int32_t feed = kBase + 22;
    // Each case after the first two takes away one condition. The selection's end is exclusive, so
    // one that ends at the feed does not cover it, and a caret covers nothing.
    const struct {
        const char* name;
        bool option;
        int32_t start;
        int32_t end;
        uint32_t flags;
        bool flashDrawing;
        bool cellAnchor;
        bool marked;
    } cases[] = {
        {"a selection over the break", true, kBase, feed + 1, kKeepRuns, false, false, true},
        {"a selection starting at the break", true, feed, feed + 3, kKeepRuns, false, false, true},
        {"a selection ending at the break", true, kBase, feed, kKeepRuns, false, false, false},
        {"without the option", false, kBase, feed + 1, kKeepRuns, false, false, false},
        {"a caret on the break", true, feed, feed, kKeepRuns, false, false, false},
        {"the drag image", true, kBase, feed + 1, kKeepRuns | kDragImage, false, false, false},
        {"break marks not allowed", true, kBase, feed + 1, kKeepRuns | kNoBreakMarks, false, false, false},
        {"while the selection flashes", true, kBase, feed + 1, kKeepRuns, true, false, false},
        {"a table-cell selection", true, kBase, feed + 1, kKeepRuns, false, true, false},
    };
    DocPtr doc = MakeDocument(kPlain, {QString()});
    ASSERT_TRUE(doc);
    PaneRecord* pane = CurrentPane(doc.get());
    // The option and the flash flag go back however the loop ends.
    struct Restore {
        // Read when the struct is built, before the loop writes to it. The option is global and
        // would otherwise reach later tests, also when an assert leaves this one early. The struct
        // is declared after the document, so it is destroyed first and the pane is still there.
        uint8_t option = g_lumovexConfig.bytes[22];
        PaneRecord* pane;
        ~Restore() {
            g_lumovexConfig.bytes[22] = option;
            pane->flashDrawing = 0;
        }
    } restore{.pane = pane};
    for (const auto& c : cases) {
        g_lumovexConfig.bytes[22] = c.option ? 1 : 0;
        pane->selection.start = c.start;
        pane->selection.end = c.end;
        pane->selection.cellAnchor = c.cellAnchor ? 0 : kNoIndex;
        pane->flashDrawing = c.flashDrawing ? 1 : 0;
        // The flags are given on construction, so each case needs its own context.
        LineContext line(doc.get(), c.flags);
        line.format(kBase, 400);
        const LineRun* mark = nullptr;
        for (const LineRun& run : *line->runs) {
            if (run.kind == kRunMark) {
                mark = &run;
            }
        }
        ASSERT_EQ(mark != nullptr, c.marked) << c.name;
        if (mark) {
            EXPECT_EQ(mark->startCp, feed) << c.name;
            EXPECT_EQ(mark->data.mark.code, u'\n') << c.name;
            EXPECT_FLOAT_EQ(mark->width, kEndMarkWidth) << c.name;
            EXPECT_NEAR(mark->x, Advance("Alpha beta gamma delta"), 0.01) << c.name;
        }
    }
}

TEST(KeptRuns, MarkedRangesAreUnderlinedWhileTheDocumentIsActive) {
    DocPtr doc = MakeDocument(kPlain, {QString()});
    ASSERT_TRUE(doc);
    const uint32_t length = 4;
    ASSERT_TRUE(doc->markRuns2->insertEntry(&length, 0, kBase + 6));
    LineContext line(doc.get());
    line.format(kBase, 400);
    EXPECT_EQ(line.kinds(), std::vector<uint32_t>{kRunText});
    // The same context is used again: the active flag has to be read at each format call and not
    // remembered from construction.
    doc->active = 1;
    line.format(kBase, 400);
    ASSERT_EQ(line.kinds(), (std::vector<uint32_t>{kRunText, kRunUnderline}));
    const LineRun& marked = line->runs->back();
    EXPECT_EQ(marked.data.underline.kind, 8);
    EXPECT_EQ(marked.startCp, kBase + 6);
    EXPECT_EQ(marked.endCp, kBase + 10);
    EXPECT_NEAR(marked.x, Advance("Alpha "), 0.01);
    EXPECT_NEAR(marked.width, Advance("beta"), 0.01);
    // The text stays one segment.
    EXPECT_NEAR((*line->runs)[0].width, Advance("Alpha beta gamma delta"), 0.01);
}

TEST(FormatLine, KinksShowAsWideSpacesWhenAllTextIsVisible) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    CurrentPane(doc.get())->allTextVisible = 1;
    LineContext line(doc.get());
    const int32_t picture = CpOf(doc.get(), QStringLiteral("Picture"));
    line.format(picture, 400);
    ASSERT_GE(line->runs->size(), 2u);
    // In the place where the picture run otherwise stands there is now a text run with a fixed
    // width of 20 points, and the text after it starts behind that space.
    EXPECT_EQ((*line->runs)[1].kind, kRunText);
    EXPECT_EQ((*line->runs)[1].startCp, picture + 8);
    EXPECT_FLOAT_EQ((*line->runs)[1].width, 20.0f);
    EXPECT_NEAR((*line->runs)[2].x, Advance("Picture ") + 20.0, 0.01);
}

TEST(FormatLine, AChapterPaneLaysOutInTheLinesChapter) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    PaneRecord* pane = CurrentPane(doc.get());
    pane->displayMode = 3;
    pane->chapterIndex = 0;
    LineContext line(doc.get());
    const int32_t before = CpOf(doc.get(), QStringLiteral("Before"));
    line.format(before, 400);
    EXPECT_GT(line->endCp, before);
    // The pane's own chapter must read the same after the call, since laying out a line is not
    // meant to move the pane.
    EXPECT_EQ(pane->chapterIndex, 0u);
    // The scanned range starts before the line and reaches at least to its end, so the line lies
    // inside the stretch of text it was laid out from.
    EXPECT_LT(line->scanStart, before);
    EXPECT_GE(line->scanEnd, line->endCp);
}

}  // namespace

namespace {

TEST(LineSegments, AutomaticBlackFollowsTheDarkTextMark) {
    CharProps props{};
    props.size = 48;
    props.color = kBlackKolor;
    EXPECT_FALSE(StyleForProperties(props).color.isValid());
    // With the mark set, automatic black and the link colour are both replaced by their dark
    // system colours. Without it black stays an invalid colour, left for the drawing side to
    // choose, and the link colour is converted as stored.
    props.spare0 = 1;
    EXPECT_EQ(StyleForProperties(props).color, NamedSystemColor(SystemColorRole::Text, true));
    props.color = kLinkKolor;
    EXPECT_EQ(StyleForProperties(props).color, NamedSystemColor(SystemColorRole::Link, true));
    props.spare0 = 0;
    EXPECT_EQ(StyleForProperties(props).color, ColorFromKolor(kLinkKolor));
}

}  // namespace
