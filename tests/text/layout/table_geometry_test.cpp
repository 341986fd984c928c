// Cell rectangles follow from the table record's numbers; row lines from
// the cells' own lines.
#include "text/layout/table_geometry.h"

#include "tests/text/layout/line_layout_support.h"
#include "text/layout/border_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace layout_testing;
using namespace text_testing;

namespace {

// Gives a left-aligned table of the widths, turned from points into units of 12700. The rest of
// the record is zero, so a case sets only what it is about.
TableProps Table(std::vector<double> widthsPoints) {
    TableProps props{};
    props.columns = uint8_t(widthsPoints.size());
    for (size_t i = 0; i < widthsPoints.size(); ++i) {
        props.columnWidths[i] = int32_t(widthsPoints[i] * kPoint);
    }
    return props;
}

// One table and where its cells should land. Numbers are in points, and tableX is where the row's
// rectangle should start after the call.
struct RectCase {
    const char* name;
    TableProps props;
    double rowWidth;
    std::vector<double> cellX;
    std::vector<double> cellWidth;
    double tableX;
};

TEST(TableGeometry, CellRectangles) {
    const DocRange table{nullptr, 10, 40};
    const DocRange row{nullptr, 20, 30};  // a middle row
    TableProps right = Table({100, 100});
    // Here 3 aligns right and 1 centres. The columns take 200 of the 500 points, so the right
    // table starts at 500 - 10 - 200 = 290 and the centred one at (500 - 200) / 2 = 150.
    right.align = 3;
    right.right = 10 * kPoint;
    TableProps centre = Table({100, 100});
    centre.align = 1;
    TableProps spaced = Table({100, 50});
    spaced.left = 20 * kPoint;
    TableProps fit = Table({30, 30, 40});
    fit.autoFit = 1;
    for (int i = 0; i < 3; ++i) {
        fit.columnWidths[i] = int32_t(fit.columnWidths[i] / kPoint * 12700 * 1);  // hundredths of the width
    }
    // In an auto-fit table 30 * 12700 stands for 30 hundredths of the row, not for 30 points: 0.3
    // * 500 = 150. The zero width of the last column becomes what is left, 500 - 150 - 150 = 200.
    fit.columnWidths[0] = 30 * 12700;
    fit.columnWidths[1] = 30 * 12700;
    fit.columnWidths[2] = 0;  // the last column takes the rest
    TableProps boxed = Table({100, 100});
    // The first cell starts behind its one-point line at 1, the second at 1 + 100 + 1 = 102. The
    // table itself still starts at 0.
    boxed.border.kind = kBorderBoxBetween;
    boxed.border.width = kPoint;
    boxed.border.lineColor = kBlackKolor;
    const RectCase cases[] = {
        {"left", Table({100, 150}), 500, {0, 100}, {100, 150}, 0},
        {"right with right spacing", right, 500, {290, 390}, {100, 100}, 290},
        {"centred", centre, 500, {150, 250}, {100, 100}, 150},
        {"left spacing", spaced, 500, {20, 120}, {100, 50}, 20},
        {"auto-fit 30 %, 30 %, 40 %", fit, 500, {0, 150, 300}, {150, 150, 200}, 0},
        // Each cell's left line, and the last one's right line, take a point.
        {"a box between the cells", boxed, 500, {1, 102}, {100, 100}, 0},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t columns = TableColumnCount(c.props);
        std::vector<CellRect> cells(columns);
        std::vector<int32_t> widths(columns);
        // The rectangle works both ways: it brings in the room for the row and comes back moved to
        // where the table starts.
        CellRect rowRect{0, 0, c.rowWidth, 100};
        GetCellRects(c.props, 2, 4, table, row, &rowRect, cells.data(), widths.data());
        EXPECT_NEAR(rowRect.x, c.tableX, 1e-6);
        for (uint32_t i = 0; i < columns; ++i) {
            EXPECT_NEAR(cells[i].x, c.cellX[i], 1e-6) << i;
            EXPECT_NEAR(cells[i].width, c.cellWidth[i], 1e-6) << i;
            // These widths are whole numbers in units of 12700 to the point, so they may be off by
            // one from rounding.
            EXPECT_NEAR(widths[i], c.cellWidth[i] * kPoint, 1.0) << i;
        }
    }
}

TEST(TableGeometry, IndentsAndTextWidthsWithInteriorSpacing) {
    TableProps props = Table({100, 100, 100});
    props.cellLeft = props.cellRight = 5 * kPoint;
    props.cellBefore = props.cellAfter = 3 * kPoint;
    const DocRange table{nullptr, 10, 40};
    // The first row starts one cp after the table and the last ends one cp before it, past the
    // table's own kinks. Those distances are what make them the outer rows.
    const DocRange first{nullptr, 11, 20};
    const DocRange last{nullptr, 30, 39};
    // Both side spacings come off each column: 100 - 5 - 5 = 90.
    EXPECT_EQ(ColumnWidth(props, table, first, 0, 1), 90 * kPoint);
    // Now spacing applies only between cells. The outer columns lose it on one side, 100 - 5 = 95,
    // and the middle one on both, 90.
    props.interiorSpacing = 1;
    EXPECT_EQ(ColumnWidth(props, table, first, 0, 0), 95 * kPoint);
    EXPECT_EQ(ColumnWidth(props, table, first, 0, 1), 90 * kPoint);
    EXPECT_EQ(ColumnWidth(props, table, first, 0, 2), 95 * kPoint);
    // The cell in the top left corner has no neighbour to the left or above, so only its bottom
    // keeps the 3 points. The cell in the bottom right corner below is the mirror image.
    const CellIndents a = GetCellIndents(props, 0, &table, &first);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.bottom, 3 * kPoint);
    const CellIndents b = GetCellIndents(props, 2, &table, &last);
    EXPECT_EQ(b.right, 0);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.top, 3 * kPoint);
}

TEST(TableGeometry, AColumnCountPastTheWidthsIsClamped) {
    TableProps props{};
    // The count says 255, but the record has room for 100 widths; using the count as it stands
    // would read past them.
    props.columns = 255;
    for (int32_t& width : props.columnWidths) {
        width = kPoint;
    }
    EXPECT_EQ(TableColumnCount(props), 100u);
    std::vector<CellRect> cells(100);
    CellRect rowRect{0, 0, 500, 20};
    // The cells array holds exactly the clamped count. The widths may be left out by passing null.
    GetCellRects(props, 0, 1, DocRange{nullptr, 0, 9}, DocRange{nullptr, 1, 8}, &rowRect, cells.data(),
                 nullptr);
    // The row's rectangle shrinks from 500 to the table's width, 100 columns of one point. A
    // column past the limit, such as 150, has width 0.
    EXPECT_NEAR(rowRect.width, 100.0, 1e-6);
    EXPECT_EQ(ColumnWidth(props, DocRange{nullptr, 0, 9}, DocRange{nullptr, 1, 8}, 0, 150), 0);
}

TEST(TableGeometry, RowNumbers) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    KnotRecord table, row;
    TableProps props;
    const int32_t a2 = CpOf(doc.get(), QStringLiteral("A2"));
    ASSERT_TRUE(FetchTable(doc.get(), a2, &table, &row, &props));
    uint32_t count = 0;
    // Rows are numbered from 0, so "A2" in the second row gives 1 while count gives both rows.
    EXPECT_EQ(ApproximateRowNumber(table.range, row.range, props, 0, doc->totalLength, &count), 1u);
    EXPECT_EQ(count, 2u);
    // The table's begin kink lies in no row, yet a cp there finds the first row, which starts one
    // cp later.
    ASSERT_TRUE(FetchTable(doc.get(), table.range.start, &table, &row, &props));
    EXPECT_EQ(row.range.start, table.range.start + 1);
    EXPECT_EQ(ApproximateRowNumber(table.range, row.range, props, 0, doc->totalLength, &count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(TableColumnCount(props), 2u);
}

TEST(TableGeometry, CellsByIndexAndPosition) {
    DocPtr doc = ReadMini();
    KnotRecord table, row;
    const int32_t b1 = CpOf(doc.get(), QStringLiteral("B1"));
    ASSERT_TRUE(FetchTable(doc.get(), b1, &table, &row, nullptr));
    DocRange cell;
    // A cell is looked up either by cp, with index -1, or by index, with kNoCp for the cp.
    EXPECT_EQ(IndexAndRangeForCell(nullptr, row, b1, -1, &cell), 1);
    EXPECT_EQ(cell.start, b1);
    // A cp on a separating kink belongs to the cell before it.
    EXPECT_EQ(IndexAndRangeForCell(nullptr, row, b1 - 1, -1, &cell), 0);
    // The first cell of the first row starts at the table's begin kink.
    EXPECT_EQ(IndexAndRangeForCell(&table.range, row, kNoCp, 0, &cell), 0);
    EXPECT_EQ(cell.start, table.range.start);
    // The row has two cells, so 2 is the first index that fails; the answer is then -1.
    for (int32_t bad : {2, 5, 255}) {
        EXPECT_EQ(IndexAndRangeForCell(nullptr, row, kNoCp, bad, &cell), -1) << bad;
    }
    EXPECT_FALSE(
        FetchTable(doc.get(), CpOf(doc.get(), QStringLiteral("Picture")), nullptr, nullptr, nullptr));
}

TEST(TableRows, ARowIsOneLineAsHighAsItsTallestCell) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    KnotRecord table, row;
    TableProps props;
    const int32_t a1 = CpOf(doc.get(), QStringLiteral("A1"));
    ASSERT_TRUE(FetchTable(doc.get(), a1, &table, &row, &props));
    LineContext line(doc.get());
    // The line starts at the table's begin kink, one cp before the first row, and takes that kink
    // along with the whole row.
    line.format(table.range.start, 400);
    EXPECT_EQ(line->lineKind, kTableRowLine);
    EXPECT_EQ(line->endReason, kEndTableRow);
    EXPECT_EQ(line->endCp, row.range.end);
    EXPECT_EQ(line->rowBeginCp, row.range.start);
    // One line of 12 points with the paragraphs' 5 points after, plus the
    // box's top line on the first row.
    BorderDisplay display;
    // The insets are worked out with the same border functions the layout code offers, first for
    // the row as a whole, then for its left and its right column. The expected numbers thus follow
    // the fixture's border rather than fixed values.
    SetBorderDisplay(uint32_t(props.border.kind), 0, 2, 0, 1, &display);
    const BorderInsets insets = BorderThickness(&props.border, display);
    EXPECT_FLOAT_EQ(line->height, std::ceil(float(LineHeight() + 5.0) + insets.top + insets.bottom));
    // Two columns of 144 points between the box's outer lines.
    SetBorderDisplay(uint32_t(props.border.kind), 0, 2, 0, 2, &display);
    const float left = BorderThickness(&props.border, display).left;
    SetBorderDisplay(uint32_t(props.border.kind), 0, 2, 1, 2, &display);
    const float right = BorderThickness(&props.border, display).right;
    // Without a line on the left the width check below would hold even if the insets were ignored.
    EXPECT_GT(left, 0.0f);
    // Two columns of 144 points make 288, and the box's lines come on top.
    EXPECT_NEAR(line->endX, 288.0 + left + right, 1e-4);
    // The last row takes the table's end kink.
    line.format(row.range.end, 400);
    EXPECT_EQ(line->lineKind, kTableRowLine);
    EXPECT_EQ(line->endCp, table.range.end);
}

TEST(TableRows, LineEdgesInsideACell) {
    DocPtr doc = ReadMini();
    KnotRecord table;
    const int32_t b1 = CpOf(doc.get(), QStringLiteral("B1"));
    ASSERT_TRUE(FetchTable(doc.get(), b1, &table, nullptr, nullptr));
    PaneRecord* pane = CurrentPane(doc.get());
    int32_t edge = 0;
    // From within "B1" the last argument picks the edge: 0 gives the line's first cp, 2 the cp
    // behind its two characters, and 1 one cp further, past the position that follows the text.
    EXPECT_EQ(LineEdgeInTable(doc.get(), pane, b1 + 1, table.range, &edge, 0), b1);
    EXPECT_EQ(edge, b1);
    EXPECT_EQ(LineEdgeInTable(doc.get(), pane, b1 + 1, table.range, &edge, 1), b1 + 3);
    EXPECT_EQ(LineEdgeInTable(doc.get(), pane, b1 + 1, table.range, &edge, 2), b1 + 2);
    // Outside any cell.
    EXPECT_EQ(LineEdgeInTable(doc.get(), pane, 3, DocRange{doc.get(), 0, 9}, &edge, 0), -1);
    // The edge is overwritten on failure too, so the value from the call before cannot be mistaken
    // for a result.
    EXPECT_EQ(edge, -1);
}

}  // namespace
