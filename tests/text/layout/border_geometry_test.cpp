// Border codes and spaces come from the border rules' own numbers: position
// codes per grid place, drawing codes per kind, and insets in points.
#include "text/layout/border_geometry.h"

#include "foundation/collections/kl_array_cp.h"
#include "tests/text/layout/line_layout_support.h"
#include "tests/text/support/mini_document.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/model/properties.h"

#include <gtest/gtest.h>

#include <array>

using namespace text_testing;

namespace {

using Codes = std::array<uint32_t, 4>;  // top, bottom, left, right

// Collects the edges in the order top, bottom, left, right that the Codes tables use. InsetCase
// lists its sides as left, top, right, bottom, so numbers cannot be carried from one table to the
// other unchanged.
Codes CodesOf(const BorderDisplay& d) {
    return {d.top, d.bottom, d.left, d.right};
}

// Row and column count from zero while rows and columns are totals, so 1, 3, 1, 3 is the middle
// cell of a 3 x 3 grid. The positions are what SetBorderDisplay leaves in the display, and drawn
// is what ModifyBorderDisplayForKind then makes of them for the same kind.
struct GridCase {
    uint32_t kind;
    uint32_t row, rows, column, columns;
    Codes positions;
    Codes drawn;
};

TEST(BorderGeometry, PositionAndDrawingCodesOverKindsAndGridPlaces) {
    // Apart from kind 14, position 2 is an edge on the outside of the grid, 4 the edge between the
    // first and second rows, 5 the edge between the first and second columns, and 3 an inner edge
    // further on. In the drawing codes 0 is no line, 2 an outer line, 3 an inner line at the top
    // or left, and 1 an inner bottom or right edge whose line the neighbour draws.
    const GridCase cases[] = {
        // A lone box.
        {7, 0, 1, 0, 1, {2, 2, 2, 2}, {2, 2, 2, 2}},
        // The middle cell of a 3 x 3 "Box+between" grid: lines top and left.
        {9, 1, 3, 1, 3, {4, 3, 5, 3}, {3, 1, 3, 1}},
        {9, 2, 3, 2, 3, {3, 2, 3, 2}, {3, 2, 3, 2}},
        {9, 0, 3, 0, 3, {2, 4, 2, 5}, {2, 1, 2, 1}},
        // "Row1box+between": one row closes its box; later rows have open sides.
        {14, 0, 1, 0, 1, {2, 4, 2, 2}, {2, 2, 2, 2}},
        {14, 1, 3, 0, 2, {4, 3, 6, 3}, {3, 1, 6, 1}},
        {14, 2, 3, 1, 2, {3, 2, 3, 6}, {3, 2, 3, 6}},
        // "Between" alone draws nothing; below the first row a top line.
        {8, 0, 1, 0, 1, {2, 2, 2, 2}, {0, 0, 0, 0}},
        {8, 1, 2, 0, 1, {4, 2, 2, 2}, {3, 0, 0, 0}},
        {8, 0, 2, 0, 2, {2, 4, 2, 5}, {0, 1, 0, 1}},
        // "Box+row1": the line under the first row is drawn by the second.
        {10, 0, 2, 0, 1, {2, 4, 2, 2}, {2, 1, 2, 2}},
        {10, 1, 2, 0, 1, {4, 2, 2, 2}, {3, 2, 2, 2}},
        {10, 1, 3, 0, 1, {4, 3, 2, 2}, {3, 0, 2, 2}},
        // "Box+column1".
        {11, 0, 1, 1, 3, {2, 2, 5, 3}, {2, 2, 3, 0}},
        {11, 0, 1, 0, 2, {2, 2, 2, 5}, {2, 2, 2, 1}},
        // "Box+row1+column1".
        {12, 1, 3, 1, 3, {4, 3, 5, 3}, {3, 0, 3, 0}},
        // "Row1": a bottom line only where top and bottom are both outer.
        {13, 0, 1, 0, 1, {2, 2, 2, 2}, {0, 2, 0, 0}},
        {13, 0, 2, 0, 1, {2, 4, 2, 2}, {0, 1, 0, 0}},
        {13, 1, 2, 0, 1, {4, 2, 2, 2}, {3, 0, 0, 0}},
        // "Row1+columns".
        {15, 0, 2, 1, 3, {2, 4, 5, 3}, {0, 1, 3, 0}},
        // The side kinds keep only outer edges.
        {1, 1, 3, 0, 1, {4, 3, 2, 2}, {0, 0, 2, 0}},
        {2, 1, 3, 1, 2, {4, 3, 5, 2}, {0, 0, 0, 2}},
        {3, 1, 3, 0, 1, {4, 3, 2, 2}, {0, 0, 2, 2}},
        {4, 0, 2, 1, 3, {2, 4, 5, 3}, {2, 0, 0, 0}},
        {5, 2, 3, 1, 3, {3, 2, 5, 3}, {0, 2, 0, 0}},
        {6, 0, 1, 1, 3, {2, 2, 5, 3}, {2, 2, 0, 0}},
        {0, 0, 1, 0, 1, {2, 2, 2, 2}, {0, 0, 0, 0}},
        // Kinds past the table change nothing.
        {16, 1, 3, 1, 3, {4, 3, 5, 3}, {4, 3, 5, 3}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.row << "/" << c.rows << ", "
                                        << c.column << "/" << c.columns);
        BorderDisplay display;
        // The return value has to equal the top position code, which the display also holds.
        EXPECT_EQ(SetBorderDisplay(c.kind, c.row, c.rows, c.column, c.columns, &display), c.positions[0]);
        EXPECT_EQ(CodesOf(display), c.positions);
        EXPECT_EQ(display.treatAsBox, 0);
        // The display is rewritten in place, so the position codes must be compared before this
        // call. For kind 9 in the middle cell {4, 3, 5, 3} turns into {3, 1, 3, 1}, while the row
        // and the column count must come through untouched.
        ModifyBorderDisplayForKind(c.kind, &display);
        EXPECT_EQ(CodesOf(display), c.drawn);
        EXPECT_EQ(display.row, c.row);
        EXPECT_EQ(display.columnCount, c.columns);
    }
}

TEST(BorderGeometry, AnEdgeWithoutAPlaceNeverGetsALine) {
    BorderDisplay display;
    SetBorderDisplay(9, 1, 3, 1, 3, &display);
    // Kind 9 would turn the codes 5 and 4 of this cell's left and top into line code 3. A zero
    // says that the edge has no place, and the kind's rule must leave it at zero.
    display.left = 0;
    display.top = 0;
    ModifyBorderDisplayForKind(9, &display);
    EXPECT_EQ(display.left, 0u);
    EXPECT_EQ(display.top, 0u);
}

// Lengths are in EMU, 12700 to the point. The empty braces zero every field that is not set here,
// and the inner and back colours are set to no colour, so a caller makes the line invisible by
// passing kNoKolor as its colour.
BorderProps Border(uint32_t kind, uint32_t line, int32_t widthEmu, int32_t offsetEmu, Kolor color,
                   int32_t thicknessEmu = 0) {
    BorderProps b{};
    b.kind = int32_t(kind);
    b.line = int32_t(line);
    b.width = widthEmu;
    b.offset = offsetEmu;
    b.thickness = thicknessEmu;
    b.lineColor = color;
    b.innerColor = kNoKolor;
    b.backColor = kNoKolor;
    return b;
}

// Returns the position codes, before any rule of the kind is applied, because BorderThickness is
// given them in this form. The kind must match that of the border passed along with it. "Left" in
// row 1 of 3 gives {4, 3, 2, 2} here, and the insets are still 0 at the top and bottom.
BorderDisplay Place(uint32_t kind, uint32_t row, uint32_t rows, uint32_t column, uint32_t columns) {
    BorderDisplay display;
    SetBorderDisplay(kind, row, rows, column, columns, &display);
    return display;
}

struct InsetCase {
    const char* name;
    BorderProps border;
    BorderDisplay place;
    std::array<float, 4> insets;  // left, top, right, bottom
};

TEST(BorderGeometry, ThicknessPerSide) {
    constexpr int32_t pt = 12700;
    // A drawn side adds line and offset and rounds up, so 1 + 0.5 gives 2, while an invisible line
    // keeps its 3.5. A double line counts three times its width, which is first raised to a whole
    // point. Scallops of kind 7 add their size to the width, 1 + 4 = 5, but a gradient's band
    // replaces the width, 6 + 1 = 7. In the last case left and top take line and offset, 2, and
    // right and bottom the offset alone, 1.
    const InsetCase cases[] = {
        {"double of 1 EMU: a whole point, three lines",
         Border(7, kLineDouble, 1, 0, kBlackKolor),
         Place(7, 0, 1, 0, 1),
         {3, 3, 3, 3}},
        {"single of width 0 counts as one point",
         Border(7, kLineSingle, 0, 0, kBlackKolor),
         Place(7, 0, 1, 0, 1),
         {1, 1, 1, 1}},
        {"an invisible line takes only its offset, unrounded",
         Border(7, kLineSingle, pt, 7 * pt / 2, kNoKolor),
         Place(7, 0, 1, 0, 1),
         {3.5f, 3.5f, 3.5f, 3.5f}},
        {"a drawn side is rounded up to a whole point",
         Border(7, kLineSingle, pt, pt / 2, kBlackKolor),
         Place(7, 0, 1, 0, 1),
         {2, 2, 2, 2}},
        {"\"Left\" keeps its offset on the right",
         Border(1, kLineSingle, pt, 3 * pt, kBlackKolor),
         Place(1, 1, 3, 0, 1),
         {4, 0, 3, 0}},
        {"\"Right\" keeps nothing on the left",
         Border(2, kLineSingle, pt, 3 * pt, kBlackKolor),
         Place(2, 1, 3, 1, 2),
         {0, 0, 4, 0}},
        {"scallops add their size",
         Border(7, kLineScallops, pt, 0, kBlackKolor, 4 * pt),
         Place(7, 0, 1, 0, 1),
         {5, 5, 5, 5}},
        {"scallops of a table kind count as single",
         Border(9, kLineScallops, pt, 0, kBlackKolor, 4 * pt),
         Place(9, 0, 1, 0, 1),
         {1, 1, 1, 1}},
        {"a gradient takes its band",
         Border(7, kLineGradient, pt, pt, kBlackKolor, 6 * pt),
         Place(7, 0, 1, 0, 1),
         {7, 7, 7, 7}},
        {"inner edges drawn from below and right",
         Border(9, kLineSingle, pt, pt, kBlackKolor),
         Place(9, 1, 3, 1, 3),
         {2, 2, 1, 1}},
    };
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BorderInsets got = BorderThickness(&c.border, c.place);
        EXPECT_FLOAT_EQ(got.left, c.insets[0]);
        EXPECT_FLOAT_EQ(got.top, c.insets[1]);
        EXPECT_FLOAT_EQ(got.right, c.insets[2]);
        EXPECT_FLOAT_EQ(got.bottom, c.insets[3]);
    }
}

TEST(BorderGeometry, NoTopBottomOffsetDropsTheOffsetOfUndrawnEdges) {
    const BorderProps border = Border(10, kLineSingle, 12700, 2 * 12700, kBlackKolor);
    // The first of two rows has drawing code 1 at its bottom, since the second row draws that
    // line. The first row still keeps the 2 point offset there until noTopBottomOffset is set.
    BorderDisplay place = Place(10, 0, 2, 0, 1);
    EXPECT_FLOAT_EQ(BorderThickness(&border, place).bottom, 2.0f);
    place.noTopBottomOffset = 1;
    EXPECT_FLOAT_EQ(BorderThickness(&border, place).bottom, 0.0f);
    // The flag does not touch the sides: a line of 1 and an offset of 2 still make 3.
    EXPECT_FLOAT_EQ(BorderThickness(&border, place).left, 3.0f);
    // A null border is accepted and takes no room, whatever the place says.
    EXPECT_FLOAT_EQ(BorderThickness(nullptr, place).left, 0.0f);
}

// Paragraphs "One", "Two", "Three" with the paragraph records given.
DocPtr ThreeParagraphs(const QString& one, const QString& two, const QString& three) {
    // Records go one to a paragraph, and the empty fourth is for the blank paragraph that the
    // extra newline makes.
    return layout_testing::MakeDocument(QStringLiteral("One\nTwo\nThree\n\n"), {one, two, three, QString()});
}

struct GroupCase {
    const char* name;
    QString one, two, three;
    std::array<Codes, 3> drawn;
};

TEST(BorderGeometry, ParagraphsFormBorderGroups) {
    const QString box = QStringLiteral("<btype>Box</btype><color>{0, 0, 0}</color>");
    const QString between = QStringLiteral("<btype>Between</btype><color>{0, 0, 0}</color>");
    const QString boxBetween = QStringLiteral("<btype>Box+between</btype><color>{0, 0, 0}</color>");
    // Edges between grouped paragraphs lose their outer code 2. The indent on the middle paragraph
    // breaks the group on both sides, so the first and third become lone boxes too, although their
    // own records are equal.
    const GroupCase cases[] = {
        {"one box of three", box, box, box, {{{2, 0, 2, 2}, {0, 0, 2, 2}, {0, 2, 2, 2}}}},
        {"a back colour does not split",
         box,
         box + QStringLiteral("<back>{255, 0, 0}</back>"),
         box,
         {{{2, 0, 2, 2}, {0, 0, 2, 2}, {0, 2, 2, 2}}}},
        {"a right indent splits",
         box,
         box + QStringLiteral("<indentr>12700</indentr>"),
         box,
         {{{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}}}},
        {"between: lines above the second and third",
         between,
         between,
         between,
         {{{0, 0, 0, 0}, {3, 0, 0, 0}, {3, 0, 0, 0}}}},
        {"a lone between draws nothing", between, QString(), QString(), {{{0, 0, 0, 0}, {}, {}}}},
        {"box and between", boxBetween, boxBetween, boxBetween, {{{2, 1, 2, 2}, {3, 1, 2, 2}, {3, 2, 2, 2}}}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr doc = ThreeParagraphs(c.one, c.two, c.three);
        ASSERT_TRUE(doc);
        PaneRecord* pane = CurrentPane(doc.get());
        // "One" and "Two" each take three letters and a paragraph mark, so the starts lie 4 cps
        // apart.
        const int32_t starts[] = {layout_testing::kBase, layout_testing::kBase + 4,
                                  layout_testing::kBase + 8};
        for (int i = 0; i < 3; ++i) {
            DocRange para;
            PropsRecord record;
            FetchParaProps(doc.get(), pane, starts[i], &para, &record);
            // In the lone "Between" case this skips the second and third paragraphs, so their
            // empty entries in the table are not compared.
            if (record.para.border.kind == 0) {
                continue;
            }
            BorderDisplay display;
            // The whole paragraph is passed as the line, so both its top and its bottom edge are
            // asked for, and the shown text runs from 0 to the document's end.
            GetParagraphBorderEdges(doc.get(), pane, para, record.para, para.start, para.end, 0,
                                    doc->totalLength, &display);
            ModifyBorderDisplayForKind(uint32_t(record.para.border.kind), &display);
            EXPECT_EQ(CodesOf(display), c.drawn[i]) << "paragraph " << i;
        }
    }
}

// A boxed paragraph at the end of the first of two chapters: "Intro", the
// box "Tip", then the second chapter's "Next" with the record given.
DocPtr BoxEndingAChapter(const QString& box, const QString& next) {
    // Counted from kBase, "Intro" and its mark take 0 to 5, "Tip" 6 to 9, and the chapter's two
    // kinks with the U between them 10 to 12. The knots name the kinks by cp, 13 and 15, so a
    // change to the text before them must change these numbers too.
    return layout_testing::MakeDocument(QStringLiteral(u"Intro\nTip\n\u0000U\u0001Next\n\n"),
                                        {QString(), box, next, QString()},
                                        QStringLiteral("<knot cp=\"13\" type=\"chapter\" kink=\"beg\"/>"
                                                       "<knot cp=\"15\" type=\"chapter\" kink=\"end\"/>"));
}

TEST(BorderGeometry, ABoxThatEndsTheShownTextIsClosed) {
    const QString box = QStringLiteral("<btype>Box</btype><color>{0, 0, 0}</color>");
    // The second and third rows use the same text and differ in what is shown. With chapter 0
    // alone the box closes with code 2; with the whole text it runs on into the next chapter and
    // its bottom is 0.
    const struct {
        const char* name;
        QString next;
        int32_t chapter;
        uint32_t bottom;  // drawing code of the tip's bottom edge
    } cases[] = {
        {"the shown chapter ends with the box", QString(), 0, 2},
        {"the next chapter starts with the same box", box, 0, 2},
        {"the whole text: the box goes on into the next chapter", box, -1, 0},
        {"the whole text: the box before another paragraph", QString(), -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr doc = BoxEndingAChapter(box, c.next);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->chapterCps->count(), 2);
        PaneRecord* pane = CurrentPane(doc.get());
        // The cast turns -1 into the largest uint32_t, the index with which the pane shows the
        // whole text.
        pane->chapterIndex = uint32_t(c.chapter);
        const int32_t tip = layout_testing::kBase + 6;
        layout_testing::LineContext line(doc.get());
        line.format(tip, 300);
        // "Tip" and its mark must fit on one line, so that the bottom edge of this line is also
        // that of the paragraph.
        ASSERT_EQ(line->endCp, tip + 4);
        // Works on a copy because the call below rewrites the codes in place, and the line should
        // keep the border it was laid out with.
        BorderDisplay drawn = line->border;
        ModifyBorderDisplayForKind(kBorderBox, &drawn);
        EXPECT_EQ(drawn.bottom, c.bottom);
        // The line makes room for the bottom line it draws.
        EXPECT_FLOAT_EQ(line->spaceBelow, c.bottom == 2 ? 1.0f : 0.0f);
    }
}

TEST(BorderGeometry, LaterLinesOfBoxBetweenDrawAsABox) {
    DocPtr doc = ThreeParagraphs(QStringLiteral("<btype>Box+between</btype>"), QString(), QString());
    ASSERT_TRUE(doc);
    PaneRecord* pane = CurrentPane(doc.get());
    DocRange para;
    PropsRecord record;
    FetchParaProps(doc.get(), pane, layout_testing::kBase, &para, &record);
    BorderDisplay display;
    // Starting the line one cp into the paragraph makes it a later line, which must be flagged to
    // draw as a plain box.
    GetParagraphBorderEdges(doc.get(), pane, para, record.para, para.start + 1, para.end, 0, doc->totalLength,
                            &display);
    EXPECT_EQ(display.treatAsBox, 1);
    // The same display is used again, so the call has to clear the flag itself; leaving it alone
    // would keep the 1 from before.
    GetParagraphBorderEdges(doc.get(), pane, para, record.para, para.start, para.end, 0, doc->totalLength,
                            &display);
    EXPECT_EQ(display.treatAsBox, 0);
}

}  // namespace
