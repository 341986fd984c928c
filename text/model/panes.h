#pragma once

#include "text/model/doc_range.h"
#include "text/model/pane_record.h"

#include <cstdint>

class KLArrayCP;
struct DocRecord;

// A document's panes: at most two, inline in its record, the current one
// chosen by index. Every layout, drawing, selection and find operation works
// in a pane. Here the records themselves; their lines caches are laid out and
// invalidated by the layout.

// The current pane; a document without panes gets one without a view, and
// when that fails the process-wide failsafe pane. Null only for a null
// document.
PaneRecord* CurrentPane(DocRecord* doc);
// Adds a pane for the view (may be null) and makes it current; false with
// nothing changed when two exist or its lines cache cannot be made.
bool SetupPane(DocRecord* doc, LXDraftView* view);
// Initialises a pane for the view; false for a null pane or without memory.
bool InitPane(DocRecord* doc, PaneRecord* pane, LXDraftView* view);
// Releases a pane; an index of -1 or at or past the count does nothing.
void FreePane(DocRecord* doc, int64_t paneIndex);
void FreeAllPanes(DocRecord* doc);

// The first visible cp of the current pane's text.
int32_t FirstVisibleCp(DocRecord* doc);
// The range a pane shows: its chapter, or the whole text.
void GetPaneRange(DocRecord* doc, const PaneRecord* pane, DocRange* out);
// GetPaneRange as a value.
DocRange PaneRangeOf(DocRecord* doc, const PaneRecord* pane);
// The pane's zoom; 1 for an unset one.
double PaneZoom(const PaneRecord* pane);
// The range a find scans in the current pane.
void GetScanRange(DocRecord* doc, bool wholePane, DocRange* out);
// A zoom outside 50-400 % (zero, negative, not a number, as a damaged
// setting may give) counts as 100 %.
double SanitizedZoom(double zoom);
// Typing properties for a caret, from the text before it.
void SetInsertionPropsFromText(DocRecord* doc, PaneRecord* pane);
