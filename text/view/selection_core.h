#pragma once

#include <cstdint>

struct DocRecord;

// The least of the selection that the model's editing needs: setting the
// current pane's selection and marking it for redrawing. Mouse and keyboard
// selection build on these.

// Selects [start, end) in the current pane (clamped to the text): a new
// selection resets the active end, the goal column, the paragraph cache and,
// for a caret, the typing properties.
void SelectCpsCore(DocRecord* doc, int32_t start, int32_t end);
// The current pane's selection needs drawing again.
void InvalidateSel(DocRecord* doc);
// Shows the current pane's selection afresh.
void TurnOnSel(DocRecord* doc);
