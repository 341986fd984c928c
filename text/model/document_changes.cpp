/*
 * Passes word of document changes to the listeners in one process-wide list. The Notify functions
 * go through Tell, which calls the listeners one after another before it returns. The list holds
 * bare pointers and deletes none, so a listener must be removed before it is destroyed.
 */
#include "text/model/document_changes.h"

#include <algorithm>
#include <vector>

namespace {

// Made on first use: listeners register from other files' static set-up.
std::vector<DocumentChangeListener*>& Listeners() {
    static std::vector<DocumentChangeListener*> listeners;
    return listeners;
}

template <typename Call>
void Tell(Call&& call) {
    // By index: a listener may add another while it is told.
    const std::vector<DocumentChangeListener*>& listeners = Listeners();
    // size() is read afresh at each turn, so a listener added during the call hears of this change
    // too.
    for (size_t i = 0; i < listeners.size(); ++i) {
        call(listeners[i]);
    }
}

}  // namespace

void AddDocumentChangeListener(DocumentChangeListener* listener) {
    std::vector<DocumentChangeListener*>& listeners = Listeners();
    // Dropping null here lets Tell call through its pointers untested.
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
}

void RemoveDocumentChangeListener(DocumentChangeListener* listener) {
    std::erase(Listeners(), listener);
}

void NotifyDocumentChanged(DocRecord* doc, int32_t from, int32_t removed, int32_t added, bool joinedLines) {
    Tell([&](DocumentChangeListener* l) { l->documentChanged(doc, from, removed, added, joinedLines); });
}

void NotifyRangeChanged(const DocRange& range) {
    Tell([&](DocumentChangeListener* l) { l->rangeChanged(range); });
}

void NotifySelectionPlaced(DocRecord* doc, int32_t start, int32_t end) {
    Tell([&](DocumentChangeListener* l) { l->selectionPlaced(doc, start, end); });
}
