/*
 * Works out where a cp sits in a table: first the row knot, then the table knot around that row's
 * start, then the cell between two of the row's kinks. On the main thread the document's
 * single-record row and table caches answer repeated lookups and are refilled after a miss. Rows
 * lie one cp inside their table at either end, so the first row starts at table.start + 1 and the
 * last ends at table.end - 1; the indent and row number code recognises outer rows by these
 * values.
 */
#include "text/layout/table_lookups.h"

#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"

#include <cstring>

namespace {

// A start of kNoCp marks an empty cache; the end is exclusive, so the cp where the next row begins
// misses.
bool Holds(const KnotRecord* cache, int32_t cp) {
    return cache && cache->range.start != kNoCp && cache->range.start <= cp && cp < cache->range.end;
}

// The row around cp: a cp in the table but in no row takes the first row.
bool FindRow(DocRecord* doc, int32_t cp, KnotRecord* out) {
    DocRange range;
    if (!CpIsWithinKnot(doc, cp, kKnotRow, &range)) {
        DocRange table;
        if (!CpIsWithinKnot(doc, cp, kKnotTable, &table)) {
            return false;
        }
        // The table's own first cp precedes its rows: in a table starting at 10, cp 10 is looked
        // up as 11, where the first row starts.
        range.start = table.start + 1;
    }
    FetchKnot(doc, range.start, out, kKnotRow);
    return out->entryIndex >= 0;
}

}  // namespace

bool FetchTable(DocRecord* doc, int32_t cp, KnotRecord* table, KnotRecord* row, TableProps* props) {
    const bool main = OnEngineMainThread();
    const bool bypass = doc->stateFlags[kStateBypassCaches] != 0;
    KnotRecord found;
    if (cp == kNoCp) {
        if (!row || row->entryIndex < 0) {
            return false;
        }
        found = *row;
        if (main && doc->rowKnotCache) {
            *doc->rowKnotCache = found;
        }
    } else if (main && Holds(doc->rowKnotCache, cp)) {
        found = *doc->rowKnotCache;
    } else {
        if (!FindRow(doc, cp, &found)) {
            return false;
        }
        if (main && doc->rowKnotCache) {
            *doc->rowKnotCache = found;
        }
    }
    // Cell ranges copy their document from the row's range, so it is set here whatever source the
    // record came from.
    found.range.doc = doc;
    // The row is handed out before the table is looked up, so it may be written even when the
    // result is false.
    if (row) {
        *row = found;
    }
    KnotRecord knot;
    if (main && !bypass && Holds(doc->tableKnotCache, found.range.start)) {
        knot = *doc->tableKnotCache;
    } else {
        DocRange range;
        if (!CpIsWithinKnot(doc, found.range.start, kKnotTable, &range)) {
            return false;
        }
        FetchKnot(doc, range.start, &knot, kKnotTable);
        if (knot.entryIndex < 0) {
            return false;
        }
        if (main && !bypass && doc->tableKnotCache) {
            *doc->tableKnotCache = knot;
        }
    }
    knot.range.doc = doc;
    if (table) {
        *table = knot;
    }
    if (props) {
        PropsRecord record;
        // A missing record, or one of another kind, is replaced by the document's normal table
        // record.
        if (!PropsAtIndex(doc, knot.entry.propsIndex, &record) || record.kind != kTableKind) {
            PropsAtIndex(doc, doc->normalTableProps, &record);
        }
        *props = record.table;
    }
    return true;
}

int32_t IndexAndRangeForCell(const DocRange* table, const KnotRecord& row, int32_t cp, int32_t cell,
                             DocRange* out) {
    // One more kink than cells: a row with fewer than two kinks has no cell and gives -1.
    const int32_t cells = int32_t(row.kinkCount) - 1;
    if (cell == -1) {
        cell = 0;
        // A closing kink belongs to the cell it ends. With kinks 11, 15 and 20, cp 15 gives cell
        // 0, cp 16 gives cell 1 and cp 21 runs past the last cell.
        while (cell < cells && row.kinkCps[cell + 1] < cp) {
            ++cell;
        }
        if (cell >= cells) {
            return -1;
        }
    } else if (cell < 0 || cell >= cells) {
        return -1;
    }
    if (out) {
        *out = DocRange{row.range.doc, row.kinkCps[cell] + 1, row.kinkCps[cell + 1]};
        if (table && cell == 0) {
            out->start = row.range.start;
            if (row.range.start == table->start + 1) {
                out->start = table->start;
            }
        }
    }
    return cell;
}

CellIndents GetCellIndents(const TableProps& props, int32_t column, const DocRange* table,
                           const DocRange* row) {
    CellIndents indents{props.cellLeft, props.cellBefore, props.cellRight, props.cellAfter};
    if (!props.interiorSpacing) {
        return indents;
    }
    // Column 0 can also be the last column; a table of one column loses both side indents.
    if (column == 0) {
        indents.left = 0;
    }
    if (column == int32_t(props.columns) - 1) {
        indents.right = 0;
    }
    if (table && row) {
        if (row->start == table->start + 1) {
            indents.top = 0;
        }
        if (row->end == table->end - 1) {
            indents.bottom = 0;
        }
    }
    return indents;
}

int32_t ApproximateRowNumber(const DocRange& table, const DocRange& row, const TableProps& props,
                             int32_t rangeStart, int32_t rangeEnd, int32_t* rowCount) {
    int32_t index = 2;
    if (row.start == table.start + 1) {
        index = 0;
    } else {
        KnotRecord first;
        FetchKnot(table.doc, table.start + 1, &first, kKnotRow);
        // Rows adjoin, so the second row starts exactly where the first one ends.
        if (first.entryIndex >= 0 && row.start == first.range.end) {
            index = 1;
        } else if (row.start == rangeStart) {
            index = props.titleRow ? 1 : 2;
        }
    }
    // The count is just large enough to tell a last row by index == count - 1: a middle row gives
    // 2 of 4, a last one 2 of 3, a sole row 0 of 1.
    if (rowCount) {
        *rowCount = index + 2 - ((row.end == rangeEnd || row.end >= table.end - 1) ? 1 : 0);
    }
    return index;
}
