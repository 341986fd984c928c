/*
 * Maps points to cps inside table rows and moves the caret up and down through them. A point first
 * picks a column from the row's rectangles, then the cell's text is formatted line by line until
 * the line at that height is reached. A caret move does the reverse, measuring the height of the
 * caret's line in its cell, then chooses a row and a height and passes them to the same point
 * lookup. Moves that find neither a row nor an adjoining table go to the ordinary line move.
 */
#include "text/layout/table_navigation.h"

#include "text/draw/point_location.h"
#include "text/layout/line_layout.h"
#include "text/layout/pane_lines.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/view/keyboard_navigation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kLastLineY = 1073741824.0;  // 2^30: the cell's last line

// What one row needs for hit testing; cells and widths run in parallel, with one entry per column.
struct RowGeometry {
    KnotRecord table{};
    KnotRecord row{};
    TableProps props{};
    CellRect rowRect{};
    std::vector<CellRect> cells;
    std::vector<int32_t> widths;
};

bool RowGeometryOf(DocRecord* doc, const FormatLineContext& rowLine, int32_t cp, RowGeometry* g) {
    if (!FetchTable(doc, cp, &g->table, &g->row, &g->props)) {
        return false;
    }
    const uint32_t columns = TableColumnCount(g->props);
    // Callers compute the last column as size - 1 in unsigned arithmetic, which would wrap around
    // for an empty table.
    if (columns == 0) {
        return false;
    }
    g->cells.assign(columns, CellRect{});
    g->widths.assign(columns, 0);
    GetRowRectangles(rowLine, g->table.range, g->row.range, g->props, &g->rowRect, g->cells.data(),
                     g->widths.data());
    return true;
}

// The column whose right boundary (the middle of the gap to the next cell)
// is at or right of x; the last one otherwise.
uint32_t ColumnAt(const RowGeometry& g, double x) {
    const uint32_t columns = uint32_t(g.cells.size());
    // With cells at 0 to 100 and 110 to 200 the boundary is 105: x 105 still gives column 0, 106
    // gives column 1. Points left of the row also fall in column 0.
    for (uint32_t c = 0; c + 1 < columns; ++c) {
        const double right = g.cells[c].x + g.cells[c].width;
        if ((right + g.cells[c + 1].x) / 2 >= x) {
            return c;
        }
    }
    return columns - 1;
}

// The boundary right of column c: its right edge, or the middle of the gap
// to the next cell.
double RightBoundary(const RowGeometry& g, uint32_t c, double widen) {
    // Between cells only half of widen remains in the result, as the middle of the gap is taken;
    // the last column keeps all of it.
    const double right = g.cells[c].x + g.cells[c].width + widen;
    if (c + 1 < g.cells.size()) {
        return (right + g.cells[c + 1].x) / 2;
    }
    return right;
}

void FindColumnEdges(CpLocator* locator, const RowGeometry& g, uint32_t c, double x) {
    const double zoom = locator->pane ? PaneZoom(locator->pane) : 1.0;
    const double pixel = 1.0 / zoom;
    const double widen = g.props.border.kind != 0 ? pixel : 0.0;
    const double right = RightBoundary(g, c, widen);
    // The reach is three screen pixels whatever the zoom; at zoom 2 that is 1.5 layout units on
    // either side.
    if (std::fabs(x - right) <= 2 * pixel + pixel) {
        // The right edge of the last column in an auto-fit table is not offered for resizing.
        const bool lastAutoFit = g.props.autoFit && c + 1 == g.cells.size();
        locator->resizeColumn = lastAutoFit ? kNoIndex : c;
    } else if (c > 0 && std::fabs(x - RightBoundary(g, c - 1, widen)) <= 2 * pixel + pixel) {
        locator->resizeColumn = c - 1;
    }
    // An edge within reach takes precedence over the header, and the gaps between cells name no
    // header column.
    const bool firstRow = g.row.range.start == g.table.range.start + 1;
    if (firstRow && locator->resizeColumn == kNoIndex && x >= g.cells[c].x &&
        x < g.cells[c].x + g.cells[c].width) {
        locator->headerColumn = c;
    }
}

}  // namespace

void LocateCpInTableRow(CpLocator* locator, const FormatLineContext* rowLine, double x, double y) {
    DocRecord* doc = locator->doc;
    locator->resizeColumn = kNoIndex;
    locator->headerColumn = kNoIndex;
    FormatLineContext cellLine = *rowLine;
    cellLine.flags |= kKeepRuns | kCellLayout;
    RowGeometry g;
    // A row line may begin with hidden text before the row: its row is known.
    const int32_t rowCp = rowLine->rowBeginCp >= 0 ? rowLine->rowBeginCp : rowLine->startCp;
    if (!RowGeometryOf(doc, *rowLine, rowCp, &g)) {
        locator->cp = kNoCp;
        return;
    }
    const uint32_t c = ColumnAt(g, x);
    DocRange cell;
    // The index is given, so the cp passed here plays no part. A row with fewer cells than the
    // table has columns fails here.
    if (IndexAndRangeForCell(&g.table.range, g.row, g.row.range.start, int32_t(c), &cell) < 0) {
        locator->cp = kNoCp;
        return;
    }
    const CellIndents indents = GetCellIndents(g.props, c, &g.table.range, &g.row.range);
    // Indents are in EMU, 12700 to the point, while the rectangles are in points.
    double top = g.cells[c].y + indents.top / 12700.0;
    int32_t start = cell.start;
    for (;;) {
        FormatLine(start, g.widths[c], &cellLine);
        top += cellLine.height;
        if (top > y || cellLine.endCp >= cell.end || cellLine.endCp <= start) {
            break;
        }
        start = cellLine.endCp;
    }
    locator->cp = start;
    // Minus zero compares equal to zero, so the choice below passes it on as plain zero.
    const double inCell = x - g.cells[c].x - indents.left / 12700.0;
    LocateCpInLine(locator, &cellLine, inCell == 0 ? 0.0 : inCell);
    FindColumnEdges(locator, g, c, x);
}

int32_t FindUpOrDownInTable(CpLocator* locator, const DocRange& table, uint32_t key, uint32_t modifiers,
                            double goalX) {
    DocRecord* doc = locator->doc;
    PaneRecord* pane = locator->pane;
    FormatLineContext context;
    if (!pane || !InitFormatLine(doc, pane, &context, kKeepRuns | kCellLayout)) {
        return kNoCp;
    }
    int32_t answer = kNoCp;
    // Keeps the caret off the table's outer cps: a table from 10 to 50 allows 12 to 48. The inner
    // max keeps the bounds in order for a very short table, as clamp requires.
    const int32_t caret = std::clamp(locator->cp, table.start + 2, std::max(table.start + 2, table.end - 2));
    KnotRecord row;
    TableProps props;
    DocRange cell;
    int32_t column = -1;
    if (FetchTable(doc, caret, nullptr, &row, &props)) {
        column = IndexAndRangeForCell(&table, row, caret, -1, &cell);
    }
    if (column < 0) {
        ReleaseRunArray(&context);
        return kNoCp;
    }
    const int32_t width = ColumnWidth(props, table, row.range, DraftWidth(doc, pane), uint32_t(column));
    double y = 0;
    bool firstLine = true;
    bool lastLine = false;
    float height = 0;
    // Finds the caret's line and, in y, the height of the lines above it. A line's end belongs to
    // the next line, except on the last one; a cell with a single line is both first and last.
    for (int32_t start = cell.start;;) {
        FormatLine(start, width, &context);
        height = context.height;
        const int32_t end = context.endCp;
        lastLine = end >= cell.end || end <= start;
        if (caret < end || lastLine) {
            break;
        }
        y += height;
        firstLine = false;
        start = end;
    }
    const bool up = key == 3;
    DocRange pr;
    GetPaneRange(doc, pane, &pr);
    KnotRecord target = row;
    double targetY = 0;
    bool leave = false;
    if (up && !firstLine) {
        targetY = y - 1;
    } else if (!up && !lastLine) {
        targetY = y + height + 1;
    } else if (up) {
        // Entering a row from below aims past its text, which ends on the last line; entering from
        // above keeps targetY 0 and so takes the first.
        targetY = kLastLineY;
        if (row.range.start != table.start + 1) {
            FetchKnot(doc, row.range.start - 2, &target, kKnotRow);
        } else if (VisibleCpCore(doc, pane, pr.start, true, true) >= table.start) {
            answer = VisibleCpCore(doc, pane, pr.start, true, true);
            locator->cp = answer;
            ReleaseRunArray(&context);
            return answer;
        } else if (!CpIsWithinKnot(doc, table.start - 2, kKnotTable)) {
            leave = true;
        } else {
            // A table right above: the column's cell in its last row.
            FetchKnot(doc, table.start - 2, &target, kKnotRow);
        }
    } else {
        if (row.range.end < table.end - 1) {
            FetchKnot(doc, row.range.end, &target, kKnotRow);
        } else if (table.end >= pr.end) {
            ReleaseRunArray(&context);
            return kNoCp;
        } else if (!CpIsWithinKnot(doc, table.end, kKnotTable)) {
            leave = true;
        } else {
            KnotRecord next;
            // table.end is the next table's own first cp and lies in no row, so this relies on
            // FetchTable falling back to the first row.
            FetchTable(doc, table.end, nullptr, &next, nullptr);
            target = next;
        }
    }
    // Past InitFormatLine each way out releases the context's run array, the early returns above
    // included.
    ReleaseRunArray(&context);
    if (leave) {
        SelectKeyDraft(doc, key, modifiers, true);
        return kNoCp;
    }
    if (target.entryIndex < 0) {
        return kNoCp;
    }
    FormatLineContext rowLine;
    if (!InitFormatLine(doc, pane, &rowLine, kKeepRuns)) {
        return kNoCp;
    }
    DocRange targetTable;
    // The target row may belong to an adjoining table, so its table is looked up afresh. A first
    // row's line starts at the table's begin, not at the row's.
    CpIsWithinKnot(doc, target.range.start, kKnotTable, &targetTable);
    const int32_t rowStart =
        target.range.start == targetTable.start + 1 ? targetTable.start : target.range.start;
    FormatLine(rowStart, DraftWidth(doc, pane), &rowLine);
    RowGeometry g;
    if (RowGeometryOf(doc, rowLine, rowLine.rowBeginCp >= 0 ? rowLine.rowBeginCp : target.range.start, &g)) {
        // The adjoining table may have fewer columns: column 3 becomes 1 in a table of two. This
        // column only supplies the top indent; the cell itself is chosen again from goalX.
        const uint32_t c = std::min<uint32_t>(uint32_t(column), uint32_t(g.cells.size() - 1));
        const CellIndents indents = GetCellIndents(g.props, c, &g.table.range, &g.row.range);
        LocateCpInTableRow(locator, &rowLine, goalX, g.rowRect.y + indents.top / 12700.0 + targetY);
        answer = locator->cp;
    }
    ReleaseRunArray(&rowLine);
    return answer;
}
