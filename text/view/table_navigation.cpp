/*
 * Moves the caret one display line up or down from inside a table cell. The lines of the caret's
 * cell are formatted in turn until the caret's own is reached, which tells whether the move stays
 * in the cell, enters a neighbouring row or leaves the table. The target row is then formatted as
 * one line, and the point at goalX and the wanted height becomes the new cp, left in the locator.
 */
#include "text/view/table_navigation.h"

#include "text/draw/point_location.h"
#include "text/draw/table_row_location.h"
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

}  // namespace

int32_t FindUpOrDownInTable(CpLocator* locator, const DocRange& table, uint32_t key, uint32_t modifiers,
                            double goalX) {
    DocRecord* doc = locator->doc;
    PaneRecord* pane = locator->pane;
    FormatLineContext context;
    if (!pane || !InitFormatLine(doc, pane, &context, kKeepRuns | kCellLayout)) {
        return kNoCp;
    }
    int32_t answer = kNoCp;
    // The table's and the first row's begin marks take the first two positions, so the caret is
    // held from the first cell's text to the last row's end mark. The inner max keeps the upper
    // bound from falling below the lower, which std::clamp does not allow.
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
    for (int32_t start = cell.start;;) {
        FormatLine(start, width, &context);
        height = context.height;
        const int32_t end = context.endCp;
        // A line that ends where it began counts as the last too, or the loop would never advance.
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
        // The table's end mark takes its last position, so a row that ends at table.end - 1 is the
        // last row.
        if (row.range.end < table.end - 1) {
            FetchKnot(doc, row.range.end, &target, kKnotRow);
        } else if (table.end >= pr.end) {
            ReleaseRunArray(&context);
            return kNoCp;
        } else if (!CpIsWithinKnot(doc, table.end, kKnotTable)) {
            leave = true;
        } else {
            KnotRecord next;
            FetchTable(doc, table.end, nullptr, &next, nullptr);
            target = next;
        }
    }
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
    CpIsWithinKnot(doc, target.range.start, kKnotTable, &targetTable);
    // The table's begin mark stands in front of its first row, so that row's line is formatted
    // from there.
    const int32_t rowStart =
        target.range.start == targetTable.start + 1 ? targetTable.start : target.range.start;
    FormatLine(rowStart, DraftWidth(doc, pane), &rowLine);
    RowGeometry g;
    if (RowGeometryOf(doc, rowLine, rowLine.rowBeginCp >= 0 ? rowLine.rowBeginCp : target.range.start, &g)) {
        // The target row may have fewer cells: coming from column 3 into a row of two, cell 1
        // supplies the top indent.
        const uint32_t c = std::min<uint32_t>(uint32_t(column), uint32_t(g.cells.size() - 1));
        const CellIndents indents = GetCellIndents(g.props, c, &g.table.range, &g.row.range);
        LocateCpInTableRow(locator, &rowLine, goalX, g.rowRect.y + indents.top / 12700.0 + targetY);
        answer = locator->cp;
    }
    ReleaseRunArray(&rowLine);
    return answer;
}
