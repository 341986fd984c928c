#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

struct CpLocator;
struct FormatLineContext;

// Points and caret moves inside table rows: a row is one display line whose
// cells hold lines of their own.

// Locates a point of a row line (x, y relative to the line) in its cells;
// also names the column whose edge the point is on (resize column) and, in
// the first row, the column under the point (header column).
void LocateCpInTableRow(CpLocator* locator, const FormatLineContext* rowLine, double x, double y);
// The cp one display line up (key 3) or down (other keys) from the
// locator's caret inside the table, goalX relative to the row line; also
// put in the locator. -1 when the move leaves the table (the ordinary line
// move has then run) or cannot be made.
int32_t FindUpOrDownInTable(CpLocator* locator, const DocRange& table, uint32_t key, uint32_t modifiers,
                            double goalX);
