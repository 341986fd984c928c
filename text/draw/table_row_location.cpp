/*
 * Turns a point inside a table row into a text position in one of its cells, and tells which
 * column edge or header the point touches. The row's rectangles come first, then x picks the
 * column, and the lines of that cell are laid out from the top until one reaches y. That line goes
 * to LocateCpInLine, and the column edges are tested last. A failed table, row or cell lookup
 * leaves kNoCp as the position.
 */
#include "text/draw/table_row_location.h"

#include "text/draw/point_location.h"
#include "text/layout/line_layout.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"

#include <cmath>

bool RowGeometryOf(DocRecord* doc, const FormatLineContext& rowLine, int32_t cp, RowGeometry* g) {
    if (!FetchTable(doc, cp, &g->table, &g->row, &g->props)) {
        return false;
    }
    const uint32_t columns = TableColumnCount(g->props);
    if (columns == 0) {
        return false;
    }
    g->cells.assign(columns, CellRect{});
    g->widths.assign(columns, 0);
    GetRowRectangles(rowLine, g->table.range, g->row.range, g->props, &g->rowRect, g->cells.data(),
                     g->widths.data());
    return true;
}

namespace {

// The column whose right boundary (the middle of the gap to the next cell)
// is at or right of x; the last one otherwise.
uint32_t ColumnAt(const RowGeometry& g, double x) {
    // Needs at least one column, which RowGeometryOf ensures by failing on zero; otherwise columns
    // - 1 would wrap around.
    const uint32_t columns = uint32_t(g.cells.size());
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
    // The edge reacts within three screen pixels on either side: at zoom 2 a pixel is 0.5, so x
    // may be 1.5 away.
    if (std::fabs(x - right) <= 2 * pixel + pixel) {
        // The last column of an auto-fit table yields no resize column, which leaves it open to
        // the header test below.
        const bool lastAutoFit = g.props.autoFit && c + 1 == g.cells.size();
        locator->resizeColumn = lastAutoFit ? kNoIndex : c;
    } else if (c > 0 && std::fabs(x - RightBoundary(g, c - 1, widen)) <= 2 * pixel + pixel) {
        locator->resizeColumn = c - 1;
    }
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
    // A copy, so that laying out the cell's lines leaves the caller's row line unchanged.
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
    if (IndexAndRangeForCell(&g.table.range, g.row, g.row.range.start, int32_t(c), &cell) < 0) {
        locator->cp = kNoCp;
        return;
    }
    const CellIndents indents = GetCellIndents(g.props, c, &g.table.range, &g.row.range);
    double top = g.cells[c].y + indents.top / 12700.0;
    int32_t start = cell.start;
    for (;;) {
        FormatLine(start, g.widths[c], &cellLine);
        top += cellLine.height;
        // Stops at the line whose bottom passes y, or at the cell's last line, so a point below
        // the text lands there. The endCp <= start test ends the loop when a line makes no
        // progress.
        if (top > y || cellLine.endCp >= cell.end || cellLine.endCp <= start) {
            break;
        }
        start = cellLine.endCp;
    }
    locator->cp = start;
    const double inCell = x - g.cells[c].x - indents.left / 12700.0;
    // The comparison turns a negative zero into plain 0.0.
    LocateCpInLine(locator, &cellLine, inCell == 0 ? 0.0 : inCell);
    FindColumnEdges(locator, g, c, x);
}
