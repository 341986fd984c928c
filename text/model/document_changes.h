#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

struct DocRecord;

// What a document tells the layers above it when it changes. They implement
// the listener and register it; the model never knows who shows its text.
// Every method is called after the record itself is consistent again.
class DocumentChangeListener {
  public:
    virtual ~DocumentChangeListener() = default;
    // [from, from + removed) of the text became added new units; the record's
    // tables, the panes' selections and the live ranges have moved already.
    // joinedLines: the removed text held a line break, so what follows may
    // join the line before it.
    virtual void documentChanged(DocRecord* doc, int32_t from, int32_t removed, int32_t added,
                                 bool joinedLines) {}
    // The range's properties, knots or marks changed: what shows it is stale.
    virtual void rangeChanged(const DocRange& range) {}
    // An edit leaves the current pane's selection at [start, end).
    virtual void selectionPlaced(DocRecord* doc, int32_t start, int32_t end) {}
};

// Listeners are process-wide and called in the order they were added;
// adding one twice adds it once.
void AddDocumentChangeListener(DocumentChangeListener* listener);
void RemoveDocumentChangeListener(DocumentChangeListener* listener);

void NotifyDocumentChanged(DocRecord* doc, int32_t from, int32_t removed, int32_t added, bool joinedLines);
void NotifyRangeChanged(const DocRange& range);
void NotifySelectionPlaced(DocRecord* doc, int32_t start, int32_t end);
