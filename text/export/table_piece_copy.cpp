#include "text/export/table_piece_copy.h"

#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/live_ranges.h"
#include "text/model/range_copy.h"
#include "text/model/style_editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void Collapse(DocRange* dest) {
    dest->start = dest->end;
}

bool CopyRange(DocRange* dest, DocRecord* doc, int32_t from, int32_t to) {
    DocRange source{doc, from, to};
    if (!ReplaceRangeCore(dest, &source, false)) {
        return false;
    }
    Collapse(dest);
    return true;
}

// Cell c of a row lies between kinks c and c + 1.
int32_t CellCount(const KnotRecord& row) {
    return row.kinkCount > 0 ? int32_t(row.kinkCount) - 1 : 0;
}

// The first cell whose end kink lies at or after cp.
int32_t CellHolding(const KnotRecord& row, int32_t cp) {
    for (int32_t c = 0; c < CellCount(row); ++c) {
        if (row.kinkCps[c + 1] >= cp) {
            return c;
        }
    }
    return std::max(0, CellCount(row) - 1);
}

// The table's record with only the columns [first, first + count), moved to
// the front, as the clipboard document's own style knows it.
bool TableRecord(DocRecord* clipDoc, DocRecord* doc, const TableProps& props, PropsRecord* out) {
    *out = PropsRecord{};
    out->kind = kTableKind;
    out->ownIndex = kNoIndex;
    out->table = props;
    bool changed = false;
    return CopyStyle(clipDoc, doc, out, &changed);
}

bool TableRecordForColumns(DocRecord* clipDoc, DocRecord* doc, const TableProps& props, uint32_t first,
                           uint32_t count, PropsRecord* out) {
    TableProps columns = props;
    columns.columns = uint8_t(count);
    int32_t widths[kMaxTableColumns] = {};
    for (uint32_t c = 0; c < count && first + c < uint32_t(kMaxTableColumns); ++c) {
        widths[c] = props.columnWidths[first + c];
    }
    std::memcpy(columns.columnWidths, widths, sizeof widths);
    return TableRecord(clipDoc, doc, columns, out);
}

KnotValues CellData(DocRecord* doc, int32_t endKinkCp) {
    KnotValues values{};
    if (const KnotEntry* entry = KinkEntryAt(doc, endKinkCp)) {
        values = KnotValues{entry->value, entry->value2, entry->shortValue1, entry->shortValue2};
    }
    return values;
}

// One new row of the cells [first, first + count) of the source row, with
// their contents, at dest; dest ends after it and rowStart says where it
// begins.
bool CopyRowCells(DocRange* dest, DocRecord* doc, const KnotRecord& row, uint32_t first, uint32_t count,
                  int32_t* rowStart) {
    DocRecord* clipDoc = dest->doc;
    std::vector<KnotValues> values(count + 1);
    for (uint32_t c = 0; c < count; ++c) {
        values[c + 1] = CellData(doc, row.kinkCps[first + c + 1]);
    }
    if (!InsertKnotCore(dest, kKnotRow, count + 1, 0, nullptr, count + 1, values.data(), 0)) {
        return false;
    }
    // The insertion may have moved the point to where a row can stand.
    *rowStart = dest->start;
    KnotRecord made;
    FetchKnot(clipDoc, *rowStart, &made, kKnotRow);
    if (made.entryIndex < 0) {
        return false;
    }
    DocRange after{clipDoc, made.range.end, made.range.end};
    LiveRangeGuard guard(&after);
    // From the last cell to the first, so that the earlier targets stay put.
    for (uint32_t c = count; c-- > 0;) {
        DocRange target{clipDoc, made.kinkCps[c + 1], made.kinkCps[c + 1]};
        DocRange source{doc, row.kinkCps[first + c] + 1, row.kinkCps[first + c + 1]};
        if (source.start < source.end && !ReplaceRangeCore(&target, &source, false)) {
            return false;
        }
    }
    dest->start = dest->end = after.end;
    return true;
}

// A table of the columns [first, first + count) of the rows from row on
// while they start before rowsEnd. The rows come first and the table knot is
// put around them: a point between a table's kinks and outside its rows
// takes no row.
bool CopyColumns(DocRange* dest, DocRecord* doc, const KnotRecord& table, const TableProps& props,
                 KnotRecord row, int32_t rowsEnd, uint32_t first, uint32_t count) {
    if (count == 0) {
        return false;
    }
    PropsRecord record;
    if (!TableRecordForColumns(dest->doc, doc, props, first, count, &record)) {
        return false;
    }
    const int32_t tableEndKink = table.range.end - 1;
    int32_t rowsStart = kNoCp;
    while (row.entryIndex >= 0 && row.range.start < rowsEnd && row.range.start < tableEndKink) {
        int32_t rowStart = kNoCp;
        if (first + count > uint32_t(CellCount(row)) ||
            !CopyRowCells(dest, doc, row, first, count, &rowStart)) {
            return false;
        }
        if (rowsStart == kNoCp) {
            rowsStart = rowStart;
        }
        const int32_t next = row.range.end;
        FetchKnot(doc, next, &row, kKnotRow);
        if (row.range.start != next) {
            break;
        }
    }
    if (rowsStart == kNoCp) {
        return false;
    }
    DocRange rows{dest->doc, rowsStart, dest->start};
    if (!InsertKnotCore(&rows, kKnotTable, 0, 1, &record, 0, nullptr, 1)) {
        return false;
    }
    KnotRecord made;
    FetchKnot(dest->doc, rowsStart, &made, kKnotTable);
    dest->start = dest->end = made.entryIndex >= 0 ? made.range.end : dest->end;
    return true;
}

// The covered text of each cell in order, without the table.
bool CopyCellTexts(DocRange* dest, DocRecord* doc, const KnotRecord& table, const TableProps& props,
                   KnotRecord row, int32_t start, int32_t end) {
    const int32_t columns = int32_t(TableColumnCount(props));
    const int32_t tableEndKink = table.range.end - 1;
    bool firstRow = true;
    for (;;) {
        for (int32_t c = firstRow ? CellHolding(row, start) : 0; c < CellCount(row) && c < columns; ++c) {
            const int32_t from = firstRow ? std::max(start, row.kinkCps[c] + 1) : row.kinkCps[c] + 1;
            const int32_t to = std::min(row.kinkCps[c + 1], end);
            firstRow = false;
            if (from < to && !CopyRange(dest, doc, from, to)) {
                return false;
            }
            if (end <= to + 1) {
                return true;
            }
        }
        firstRow = false;
        const int32_t next = row.range.end;
        if (next >= end - 1 || next >= tableEndKink) {
            return true;
        }
        FetchKnot(doc, next, &row, kKnotRow);
        if (row.entryIndex < 0 || row.range.start != next) {
            return true;
        }
    }
}

}  // namespace

bool CopyTablePiece(DocRange* dest, DocRange source) {
    DocRecord* doc = source.doc;
    KnotRecord table;
    KnotRecord firstRow;
    TableProps props;
    if (!FetchTable(doc, source.start, &table, &firstRow, &props)) {
        return CopyRange(dest, doc, source.start, source.end);
    }
    const DocRange whole = table.range;
    if (source.start <= whole.start + 2 && source.end >= whole.end - 2) {
        return CopyRange(dest, doc, whole.start, whole.end);
    }
    const int32_t end = std::min(source.end, whole.end - 1);
    KnotRecord lastRow = firstRow;
    if (end > firstRow.range.end && firstRow.range.end != whole.end - 1) {
        FetchTable(doc, end - 1, nullptr, &lastRow, nullptr);
    }
    if (source.start <= firstRow.range.start + 1 && end >= lastRow.range.end - 1) {
        // Range copies take rows apart into their cells' text: whole rows are
        // rebuilt cell by cell.
        return CopyColumns(dest, doc, table, props, firstRow, lastRow.range.end, 0,
                           uint32_t(CellCount(firstRow)));
    }
    const int32_t firstCell = CellHolding(firstRow, source.start);
    const int32_t lastCell = CellHolding(lastRow, end - 1);
    if (firstRow.range.start == lastRow.range.start && lastCell > firstCell &&
        source.start <= firstRow.kinkCps[firstCell] + 1 && end >= lastRow.kinkCps[lastCell + 1]) {
        return CopyColumns(dest, doc, table, props, firstRow, firstRow.range.end, uint32_t(firstCell),
                           uint32_t(lastCell - firstCell + 1));
    }
    return CopyCellTexts(dest, doc, table, props, firstRow, source.start, end);
}

bool CopySelectedCells(DocRange* dest, DocRange source, uint32_t firstCell, uint32_t lastCell) {
    DocRecord* doc = source.doc;
    KnotRecord table;
    KnotRecord row;
    TableProps props;
    if (lastCell <= firstCell || !FetchTable(doc, source.start, &table, nullptr, &props)) {
        return false;
    }
    FetchKnot(doc, table.range.start + 1, &row, kKnotRow);
    return CopyColumns(dest, doc, table, props, row, table.range.end, firstCell, lastCell - firstCell);
}
