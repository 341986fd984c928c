/*
 * Finds the table, row and cell around a cp and works out where a row's cells lie. FetchTable
 * resolves the knots, and IndexAndRangeForCell turns a row's kinks into cell ranges. For geometry,
 * ApproximateRowNumber supplies just enough row position to choose borders, and GetCellRects lays
 * the columns out from it. LineEdgeInTable joins both halves by formatting a cell's lines again
 * until it reaches the cp. Properties and text widths are in EMU, rectangles in points, 12700 EMU
 * each. The knot caches on the document are used on the main thread only.
 */
#include "text/layout/table_geometry.h"

#include "text/layout/border_geometry.h"
#include "text/layout/line_layout.h"
#include "text/layout/pane_lines.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

bool OnMainThreadHere() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object every thread counts as the main one, so the caches are used
    // then too.
    return !app || QThread::currentThread() == app->thread();
}

bool Holds(const KnotRecord* cache, int32_t cp) {
    return cache && cache->entryIndex >= 0 && cache->range.start <= cp && cp < cache->range.end;
}

bool FetchRow(DocRecord* doc, int32_t cp, KnotRecord* row, bool cached) {
    if (cached && Holds(doc->rowKnotCache, cp)) {
        *row = *doc->rowKnotCache;
        row->range.doc = doc;
        return true;
    }
    DocRange rowRange;
    if (!CpIsWithinKnot(doc, cp, kKnotRow, &rowRange)) {
        DocRange table;
        if (!CpIsWithinKnot(doc, cp, kKnotTable, &table)) {
            return false;
        }
        // A cp in the table but in no row, such as the table's own start, falls back to the first
        // row, which begins one cp after the table does.
        rowRange.start = table.start + 1;
    }
    FetchKnot(doc, rowRange.start, row, kKnotRow);
    if (row->entryIndex < 0) {
        return false;
    }
    if (cached && doc->rowKnotCache) {
        *doc->rowKnotCache = *row;
    }
    return true;
}

// Border codes for the row as a whole, not for one cell. With three rows of an ordinary kind, top
// and bottom are 2/4, 4/3 and 3/2. A single row gets bottom 2 there, but 4 for
// kBorderRow1BoxBetween, which tests for the first row before the last.
void RowBorderCodes(const TableProps& props, uint32_t r, uint32_t n, uint32_t columns, BorderDisplay* d) {
    std::memset(d, 0, sizeof *d);
    d->row = r;
    d->rowCount = n;
    d->columnCount = columns;
    d->top = r == 0 ? 2 : r == 1 ? 4 : 3;
    if (uint32_t(props.border.kind) == kBorderRow1BoxBetween) {
        d->bottom = r == 0 ? 4 : r + 1 == n ? 2 : 3;
        d->left = r == 0 ? 2 : 6;
        d->right = columns > 1 ? 3 : r == 0 ? 2 : 6;
    } else {
        d->bottom = r + 1 == n ? 2 : r == 0 ? 4 : 3;
        d->left = 2;
        d->right = columns > 1 ? 5 : 2;
    }
}

// Interior spacing drops the padding at the table's outer edges: column 0 of 3, 1270000 wide with
// 68580 on both sides, keeps 1201420.
int32_t TextWidthOf(const TableProps& props, uint32_t column, uint32_t columns, int32_t width) {
    int32_t left = props.cellLeft;
    int32_t right = props.cellRight;
    if (props.interiorSpacing) {
        left = column == 0 ? 0 : left;
        right = column + 1 == columns ? 0 : right;
    }
    return width - left - right;
}

}  // namespace

uint32_t TableColumnCount(const TableProps& props) {
    // The count is a byte, the widths hold 100.
    return std::min<uint32_t>(props.columns, kMaxTableColumns);
}

TableProps TablePropsAtIndex(DocRecord* doc, uint32_t propsIndex) {
    PropsRecord record;
    if (!PropsAtIndex(doc, propsIndex, &record) || record.kind != kTableKind) {
        // A missing record or one of another kind is replaced by defaults, so the table part read
        // below is always filled in.
        SetDefaultProperties(doc, kTableKind, &record);
    }
    return record.table;
}

// With kNoCp the caller's row is used as given and becomes the cached one; otherwise the row is
// looked up from cp. The table is then found from the row's start. Output pointers may be null,
// and row may already be written when the result is false.
bool FetchTable(DocRecord* doc, int32_t cp, KnotRecord* table, KnotRecord* row, TableProps* props) {
    const bool main = OnMainThreadHere();
    KnotRecord rowRecord;
    if (cp == kNoCp) {
        if (!row) {
            return false;
        }
        rowRecord = *row;
        if (main && doc->rowKnotCache) {
            *doc->rowKnotCache = rowRecord;
        }
    } else if (!FetchRow(doc, cp, &rowRecord, main)) {
        return false;
    }
    if (row) {
        *row = rowRecord;
    }
    const bool tableCached = main && !doc->stateFlags[kStateBypassCaches];
    KnotRecord tableRecord;
    if (tableCached && Holds(doc->tableKnotCache, rowRecord.range.start)) {
        tableRecord = *doc->tableKnotCache;
        tableRecord.range.doc = doc;
    } else {
        DocRange range;
        if (!CpIsWithinKnot(doc, rowRecord.range.start, kKnotTable, &range)) {
            return false;
        }
        FetchKnot(doc, range.start, &tableRecord, kKnotTable);
        if (tableRecord.entryIndex < 0) {
            return false;
        }
        if (tableCached && doc->tableKnotCache) {
            *doc->tableKnotCache = tableRecord;
        }
    }
    if (table) {
        *table = tableRecord;
    }
    if (props) {
        *props = TablePropsAtIndex(doc, tableRecord.entry.propsIndex);
    }
    return true;
}

// Cell i lies between kinks i and i + 1. With kinks 10, 20, 30 the cells are 11..20 and 21..30; cp
// 20 gives cell 0, cp 21 cell 1, and cp 31 gives -1 with out untouched. A cellIndex of 0 or more
// skips the search.
int32_t IndexAndRangeForCell(const DocRange* table, const KnotRecord& row, int32_t cp, int32_t cellIndex,
                             DocRange* out) {
    const int32_t cells = int32_t(row.kinkCount) - 1;
    if (cells <= 0) {
        return -1;
    }
    if (cellIndex < 0) {
        for (int32_t i = 0; i < cells; ++i) {
            if (row.kinkCps[i + 1] >= cp) {
                cellIndex = i;
                break;
            }
        }
        if (cellIndex < 0) {
            return -1;
        }
    } else if (cellIndex >= cells) {
        return -1;
    }
    out->doc = row.range.doc;
    out->start = row.kinkCps[cellIndex] + 1;
    out->end = row.kinkCps[cellIndex + 1];
    // Given the table, the first cell also takes in the row's start and, in the first row, the
    // table's start.
    if (table && cellIndex == 0) {
        out->start = row.range.start;
        if (row.range.start == table->start + 1) {
            out->start = table->start;
        }
    }
    return cellIndex;
}

bool CellRangeOfCp(DocRecord* doc, int32_t cp, DocRange* out) {
    KnotRecord row;
    if (!FetchTable(doc, cp, nullptr, &row, nullptr)) {
        return false;
    }
    return IndexAndRangeForCell(nullptr, row, cp, -1, out) >= 0;
}

CellIndents GetCellIndents(const TableProps& props, uint32_t column, const DocRange* table,
                           const DocRange* row) {
    CellIndents indents{props.cellLeft, props.cellBefore, props.cellRight, props.cellAfter};
    if (props.interiorSpacing) {
        const uint32_t columns = TableColumnCount(props);
        if (column == 0) {
            indents.left = 0;
        }
        if (column + 1 >= columns) {
            indents.right = 0;
        }
        if (table && row) {
            if (row->start == table->start + 1) {
                indents.top = 0;
            }
            // The table's last cp lies outside its rows, so the last row ends at table.end - 1.
            if (row->end >= table->end - 1) {
                indents.bottom = 0;
            }
        }
    }
    return indents;
}

// Avoids counting rows: 0 is the first, 1 the second, 2 any later one. The count only tells
// whether this row is last, so a middle seventh row gives 2 of 4 and a last one 2 of 3. With
// titleRow, a later row that opens the given range counts as 1.
uint32_t ApproximateRowNumber(const DocRange& table, const DocRange& row, const TableProps& props,
                              int32_t rangeStart, int32_t rangeEnd, uint32_t* rowCount) {
    uint32_t index = 2;
    if (row.start == table.start + 1) {
        index = 0;
    } else {
        KnotRecord first;
        FetchKnot(table.doc, table.start + 1, &first, kKnotRow);
        if (first.entryIndex >= 0 && row.start == first.range.end) {
            index = 1;
        } else if (row.start == rangeStart) {
            index = props.titleRow ? 1 : 2;
        }
    }
    uint32_t count = index + 2;
    if (row.end == rangeEnd || row.end >= table.end - 1) {
        count -= 1;
    }
    if (rowCount) {
        *rowCount = count;
    }
    return index;
}

// rowRect comes in as the space available and goes out as the table's part of it, without outer
// spacing and the row's top and bottom borders. cells and textWidths may be null; otherwise they
// need TableColumnCount entries.
void GetCellRects(const TableProps& props, uint32_t rowIndex, uint32_t rowCount, const DocRange& table,
                  const DocRange& row, CellRect* rowRect, CellRect* cells, int32_t* textWidths) {
    const uint32_t columns = TableColumnCount(props);
    double y = rowRect->y;
    double height = rowRect->height;
    if (row.start == table.start + 1) {
        y += props.top / 12700.0;
        height -= props.top / 12700.0;
    }
    if (row.end == table.end - 1) {
        height -= props.bottom / 12700.0;
    }
    const bool bordered = props.border.kind != 0;
    if (bordered) {
        BorderDisplay codes;
        RowBorderCodes(props, rowIndex, rowCount, columns, &codes);
        const BorderInsets insets = BorderThickness(&props.border, codes);
        y += insets.top;
        height -= insets.top + insets.bottom;
    }
    double x = 0;
    std::vector<double> borderLeft(columns, 0.0);
    for (uint32_t i = 0; i < columns; ++i) {
        BorderInsets insets{0, 0, 0, 0};
        if (bordered) {
            BorderDisplay display;
            SetBorderDisplay(uint32_t(props.border.kind), rowIndex, rowCount, i, columns, &display);
            insets = BorderThickness(&props.border, display);
        }
        x += insets.left;
        const double width = props.autoFit ? 0.0 : props.columnWidths[i] / 12700.0;
        if (cells) {
            cells[i] = CellRect{x, y, width, height};
        }
        if (textWidths) {
            // For autoFit this is a placeholder, replaced once the shares are known.
            textWidths[i] = TextWidthOf(props, i, columns, props.autoFit ? 0 : props.columnWidths[i]);
        }
        x += width + insets.right;
    }
    double total = x;
    double tableX = rowRect->x + props.left / 12700.0;
    if (props.autoFit) {
        // What is left for the columns; total holds only the border widths here, as autoFit
        // columns were laid out with width 0.
        const double available = rowRect->width - props.left / 12700.0 - props.right / 12700.0 - total;
        int64_t others = 0;
        double shift = 0;
        for (uint32_t i = 0; i < columns; ++i) {
            int64_t w = props.columnWidths[i];
            if (i + 1 == columns) {
                // AutoFit widths are percentages times 12700, and the last column takes what
                // remains of 100. With 400 points available, a first width of 381000 is 30%, or
                // 120 points, and the last of two gets 280.
                w = 1270000 - others;
            }
            others += w;
            const double points = (w / 12700.0) * available / 100.0;
            if (cells) {
                cells[i].x += shift;
                cells[i].width += points;
            }
            if (textWidths) {
                textWidths[i] = TextWidthOf(props, i, columns, int32_t(points * 12700.0));
            }
            shift += points;
        }
        total += available;
    } else if (props.align == 3) {
        tableX = rowRect->x + rowRect->width - props.right / 12700.0 - total;
    } else if (props.align == 1) {
        // Centres between the side spacings: left 20, right 0, width 500 and total 300 give 110.
        tableX = (props.left / 12700.0 + rowRect->width - props.right / 12700.0 - total) * 0.5 + rowRect->x;
    }
    *rowRect = CellRect{tableX, y, total, height};
    if (cells) {
        for (uint32_t i = 0; i < columns; ++i) {
            // Cells were placed from 0 because the table's x depends on the total width; y was
            // final already.
            cells[i].x += tableX;
        }
    }
}

int32_t ColumnWidth(const TableProps& props, const DocRange& table, const DocRange& row, int32_t available,
                    uint32_t column) {
    const uint32_t columns = TableColumnCount(props);
    if (column >= columns) {
        return 0;
    }
    if (!props.autoFit) {
        return TextWidthOf(props, column, columns, props.columnWidths[column]);
    }
    uint32_t count = 0;
    // Borders take space from autoFit columns and vary by row, so the row's position is needed
    // even for a width.
    const uint32_t index = ApproximateRowNumber(table, row, props, table.start, table.end, &count);
    CellRect rect{0, 0, available / 12700.0, 1000000.0};
    std::vector<int32_t> widths(columns);
    GetCellRects(props, index, count, table, row, &rect, nullptr, widths.data());
    return widths[column];
}

void GetRowRectangles(const FormatLineContext& rowLine, const DocRange& table, const DocRange& row,
                      const TableProps& props, CellRect* rowRect, CellRect* cells, int32_t* textWidths) {
    uint32_t count = 0;
    // Uses the range the line was formatted for, so a row opening that range can count as
    // following the title row.
    const uint32_t index =
        ApproximateRowNumber(table, row, props, rowLine.scanStart, rowLine.scanEnd, &count);
    *rowRect = CellRect{0, 0, rowLine.width / 12700.0, rowLine.height};
    GetCellRects(props, index, count, table, row, rowRect, cells, textWidths);
}

// Mode 0 gives the start of the line holding cp, other modes its end. The result is kept inside
// the cell, while outEdge receives the line's own edge. Both are kNoCp when nothing is found.
int32_t LineEdgeInTable(DocRecord* doc, PaneRecord* pane, int32_t cp, const DocRange& table, int32_t* outEdge,
                        int32_t mode) {
    *outEdge = kNoCp;
    FormatLineContext context;
    if (!InitFormatLine(doc, pane, &context, kCellLayout)) {
        return kNoCp;
    }
    // Keeps cp off the start and end cps of the table and its outer rows.
    cp = std::clamp(cp, table.start + 2, std::max(table.start + 2, table.end - 2));
    KnotRecord row;
    TableProps props;
    DocRange cell;
    int32_t column = -1;
    if (FetchTable(doc, cp, nullptr, &row, &props)) {
        column = IndexAndRangeForCell(nullptr, row, cp, -1, &cell);
    }
    int32_t answer = kNoCp;
    if (column >= 0) {
        const int32_t width = ColumnWidth(props, table, row.range, DraftWidth(doc, pane), uint32_t(column));
        int32_t start = cell.start;
        while (start <= cell.end) {
            FormatLine(start, width, &context);
            const int32_t end = context.endCp;
            if (cp < end || end >= cell.end) {
                if (cp > std::max(end, cell.end)) {
                    break;
                }
                if (mode == 0) {
                    answer = std::max(cell.start, start);
                    *outEdge = start;
                } else {
                    answer = std::min(end, cell.end);
                    // Mode 2 stops before the character that broke the line, 39 instead of 40,
                    // unless the end was already cut back to the cell's.
                    if (mode == 2 && IsBreakReason(context.endReason) && answer == end) {
                        answer -= 1;
                    }
                    *outEdge = end;
                }
                break;
            }
            // A line that does not advance would never reach the cell's end.
            if (end <= start) {
                break;
            }
            start = end;
        }
    }
    ReleaseRunArray(&context);
    return answer;
}
