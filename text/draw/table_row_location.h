#pragma once

#include "text/layout/table_geometry.h"
#include "text/model/knot_records.h"
#include "text/model/property_records.h"

#include <cstdint>
#include <vector>

struct CpLocator;
struct DocRecord;
struct FormatLineContext;

// Points inside table rows: a row is one display line whose cells hold lines
// of their own.

// A laid-out row line's table, row and the rectangles of its cells.
struct RowGeometry {
    KnotRecord table{};
    KnotRecord row{};
    TableProps props{};
    CellRect rowRect{};
    std::vector<CellRect> cells;
    std::vector<int32_t> widths;
};
// The geometry of the row holding cp, laid out as rowLine; false outside a
// table or for a table without columns.
bool RowGeometryOf(DocRecord* doc, const FormatLineContext& rowLine, int32_t cp, RowGeometry* g);

// Locates a point of a row line (x, y relative to the line) in its cells;
// also names the column whose edge the point is on (resize column) and, in
// the first row, the column under the point (header column).
void LocateCpInTableRow(CpLocator* locator, const FormatLineContext* rowLine, double x, double y);
