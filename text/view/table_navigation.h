#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

struct CpLocator;

// Caret moves inside table rows.

// The cp one display line up (key 3) or down (other keys) from the
// locator's caret inside the table, goalX relative to the row line; also
// put in the locator. -1 when the move leaves the table (the ordinary line
// move has then run) or cannot be made.
int32_t FindUpOrDownInTable(CpLocator* locator, const DocRange& table, uint32_t key, uint32_t modifiers,
                            double goalX);
