#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

struct DocRecord;
struct KnotRecord;
struct TableProps;

// Finding a table's knots, rows and cells, served on the main thread from
// the document's table and row knot caches.

// The row and table around cp, and the table's properties; each out may be
// null. With cp -1 the row is taken as given (and cached on the main thread)
// and the table is the one around its start. A cp in a table but in no row
// takes the first row. False when cp lies in no table.
bool FetchTable(DocRecord* doc, int32_t cp, KnotRecord* table, KnotRecord* row, TableProps* props);
// The cell of the row holding cp (cell -1) or the given cell; its range runs
// from its opening kink + 1 to its closing kink, the row's first cell from
// the row's begin (and the table's first one from the table's begin) when
// the table range is given. -1 when there is no such cell.
int32_t IndexAndRangeForCell(const DocRange* table, const KnotRecord& row, int32_t cp, int32_t cell,
                             DocRange* out);

struct CellIndents {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
// The space inside a cell of the column (EMU); with interior spacing the
// outer sides get none.
CellIndents GetCellIndents(const TableProps& props, int32_t column, const DocRange* table,
                           const DocRange* row);
// 0 for the first row, 1 for the second, otherwise 2 (a row at rangeStart:
// 1 with a title row, else 2); rowCount is the index + 2, one less for a row
// ending at rangeEnd or at the table's end.
int32_t ApproximateRowNumber(const DocRange& table, const DocRange& row, const TableProps& props,
                             int32_t rangeStart, int32_t rangeEnd, int32_t* rowCount);
