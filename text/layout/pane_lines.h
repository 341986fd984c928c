#pragma once

#include "text/model/doc_range.h"
#include "text/model/pane_record.h"

#include <cstdint>

class KLArrayCP;
struct DocRecord;

// A pane's lines cache as the layout keeps it: what a change marks for
// laying out again, and the width lines are broken at.

// Marks the cached line at the index to be laid out again.
void MarkNeedsLayout(KLArrayCP* lines, int64_t index);
// Marks the cached lines of every shown pane that a change of the range may
// affect as needing layout.
void InvalText(const DocRange* change, bool toParagraphStart);
// Index of the cached line that holds cp, by a linear scan.
uint32_t SafeIndexOfCp(const KLArrayCP* lines, int32_t cp, bool countWhenAfter);
// The width of the text, EMU: 0 or less for a view narrower than its
// insets or without paper (layout breaks lines at DraftLayoutWidth).
int32_t DraftWidth(DocRecord* doc, PaneRecord* pane);
