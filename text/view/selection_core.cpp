#include "text/view/selection_core.h"

#include "text/layout/panes.h"
#include "text/model/doc_record.h"

#include <algorithm>

namespace {

constexpr uint8_t kNewSelectionActiveEnd = 23;

}  // namespace

void SelectCpsCore(DocRecord* doc, int32_t start, int32_t end) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return;
    }
    const int32_t last = std::max(doc->totalLength - 1, 0);
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    SelectionRecord& selection = pane->selection;
    InvalidateSel(doc);
    selection.cellAnchor = kNoIndex;
    selection.firstCell = kNoIndex;
    selection.lastCell = kNoIndex;
    selection.start = start;
    selection.end = end;
    selection.activeEnd = kNewSelectionActiveEnd;
    selection.goalX = -1.0f;
    selection.caretX = -1.0f;
    pane->paraCacheStart = kNoCp;
    pane->paraCacheEnd = kNoCp;
    if (start == end) {
        SetInsertionPropsFromText(doc, pane);
    }
    TurnOnSel(doc);
}

void InvalidateSel(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (!pane) {
        return;
    }
    const SelectionRecord& selection = pane->selection;
    const DocRange range{doc, selection.start, std::max(selection.end, selection.start + 1)};
    InvalText(&range, false);
}

void TurnOnSel(DocRecord* doc) {
    PaneRecord* pane = CurrentPane(doc);
    if (pane) {
        pane->selection.shown = 1;
        InvalidateSel(doc);
    }
}
