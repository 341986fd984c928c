#pragma once

#include "text/model/doc_range.h"
#include "text/model/knot_records.h"
#include "text/model/property_records.h"

#include <cstdint>

struct DocRecord;
struct PaneRecord;
struct FormatLineContext;

// Tables: a table knot around row knots whose kinks separate the cells. A
// row is one display line; this file finds rows and cells and measures the
// cells' rectangles and text widths from the table's properties.

struct CellRect {
    double x;
    double y;
    double width;
    double height;
};

struct CellIndents {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The columns a table's widths can describe, whatever its count says.
uint32_t TableColumnCount(const TableProps& props);

// The table record at the index; the document's normal table record when
// the index holds none.
TableProps TablePropsAtIndex(DocRecord* doc, uint32_t propsIndex);
// The row and the table around cp, and the table's properties; any out may
// be null. With cp -1 the row is given. False when cp lies in no table.
bool FetchTable(DocRecord* doc, int32_t cp, KnotRecord* table, KnotRecord* row, TableProps* props);
// The cell holding cp (cellIndex -1) or the cell by index, and its range;
// -1 for a bad cell.
int32_t IndexAndRangeForCell(const DocRange* table, const KnotRecord& row, int32_t cp, int32_t cellIndex,
                             DocRange* out);
// The text range of the cell around cp; false outside a table cell.
bool CellRangeOfCp(DocRecord* doc, int32_t cp, DocRange* out);
CellIndents GetCellIndents(const TableProps& props, uint32_t column, const DocRange* table,
                           const DocRange* row);
// 0 first row, 1 second, else 2; *rowCount index + 2, one less for a last row.
uint32_t ApproximateRowNumber(const DocRange& table, const DocRange& row, const TableProps& props,
                              int32_t rangeStart, int32_t rangeEnd, uint32_t* rowCount);
// The table's placement within the row rectangle, each cell's rectangle and
// text width (EMU); cells and textWidths hold TableColumnCount entries, or
// may be null.
void GetCellRects(const TableProps& props, uint32_t rowIndex, uint32_t rowCount, const DocRange& table,
                  const DocRange& row, CellRect* rowRect, CellRect* cells, int32_t* textWidths);
// The text width (EMU) of a column at the available width.
int32_t ColumnWidth(const TableProps& props, const DocRange& table, const DocRange& row, int32_t available,
                    uint32_t column);
// The rectangles of a laid-out row line, relative to its top-left corner.
void GetRowRectangles(const FormatLineContext& rowLine, const DocRange& table, const DocRange& row,
                      const TableProps& props, CellRect* rowRect, CellRect* cells, int32_t* textWidths);
// The edge, inside its cell, of the display line holding cp: mode 0 its
// start, else its end (mode 2 before a terminator). -1 outside any cell.
int32_t LineEdgeInTable(DocRecord* doc, PaneRecord* pane, int32_t cp, const DocRange& table, int32_t* outEdge,
                        int32_t mode);
