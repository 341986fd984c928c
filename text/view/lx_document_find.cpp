/*
 * Runs the document's find commands. performFind picks the direction, the shared FindState picks
 * the kind of find, and the matching helper reports whether it found something. Text finds are
 * carried out here: the find text is checked, a scan record is set up, the visible text is walked
 * with it, and a hit that is not empty gets selected. If the first walk misses and wrapping is on,
 * a second walk with the same record covers the part of the pane that the first one left out.
 */
#include "text/view/lx_document.h"

#include "platform/base/system_beep.h"
#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/panes.h"
#include "text/model/text_scan.h"
#include "text/model/text_store.h"
#include "text/view/found_text.h"
#include "text/view/knot_finds.h"
#include "text/view/property_finds.h"

namespace {

// A help document's finds cover every chapter, not only the one shown.
class WholeDocumentScan {
  public:
    explicit WholeDocumentScan(DocRecord* doc) : doc_(doc), saved_(doc->stateFlags[kStateWholeDocScan]) {
        if (doc->kind == kHelpDoc) {
            doc->stateFlags[kStateWholeDocScan] = 1;
        }
    }
    // Puts back the earlier value instead of zero, so a flag that was set before the find stays
    // set after it.
    ~WholeDocumentScan() { doc_->stateFlags[kStateWholeDocScan] = saved_; }
    // A copy would restore the flag a second time, at the end of its own life.
    WholeDocumentScan(const WholeDocumentScan&) = delete;
    WholeDocumentScan& operator=(const WholeDocumentScan&) = delete;

  private:
    DocRecord* doc_;
    uint8_t saved_;
};

// The find text, or nullopt when it can find nothing: empty, or one of the
// knot codes, which only the knot finds look for.
std::optional<QString> SearchableFindText() {
    const std::optional<QString>& text = FindState::shared().findString();
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    const char16_t only = text->at(0).unicode();
    // The range test relies on the knot codes lying in one run from kFindPictureCode to
    // kFindLinkCode. Longer text that merely contains such a code is still searched.
    if (text->size() == 1 && only >= kFindPictureCode && only <= kFindLinkCode) {
        return std::nullopt;
    }
    return text;
}

bool FindTextForward(DocRecord* doc, bool fromStart) {
    const std::optional<QString> text = SearchableFindText();
    if (!text) {
        return false;
    }
    const uint32_t options = FindState::shared().findOptions;
    FindScanRecord record;
    SetupTextScan(doc, *text, options | (fromStart ? uint32_t(kFindFromStart) : 0u), &record);
    {
        // The inner block ends the whole-document scan before the hit is selected.
        WholeDocumentScan whole(doc);
        PaneRecord* pane = CurrentPane(doc);
        DocRange scan;
        GetScanRange(doc, fromStart, &scan);
        // The last cp of the scan range is left out: 0 to 100 is walked as 0 to 99. For an empty
        // range the max keeps the end from falling before the start.
        DocRange walk{doc, scan.start, std::max(scan.start, scan.end - 1)};
        FetchVisibleText(&walk, pane, FindInRange, &record);
        // Equal start and end in the hit mean that nothing was found. The wrapped walk then covers
        // the text from the start of the pane up to where the first walk began.
        if (record.hit.start == record.hit.end && (options & kFindWrap)) {
            DocRange paneRange;
            GetPaneRange(doc, pane, &paneRange);
            DocRange rest{doc, paneRange.start, scan.start};
            FetchVisibleText(&rest, pane, FindInRange, &record);
        }
    }
    if (record.hit.start == record.hit.end) {
        return false;
    }
    SelectFoundText(record.hit);
    return true;
}

bool FindTextBackward(DocRecord* doc) {
    const std::optional<QString> text = SearchableFindText();
    if (!text) {
        return false;
    }
    const uint32_t options = FindState::shared().findOptions;
    FindScanRecord record;
    SetupTextScan(doc, *text, options, &record);
    {
        WholeDocumentScan whole(doc);
        const PaneRecord* pane = CurrentPane(doc);
        DocRange paneRange;
        GetPaneRange(doc, pane, &paneRange);
        const SelectionRecord& selection = pane->selection;
        // Normally the search covers the text before the selection. With a cell selection it
        // covers the whole pane, beginning at its end.
        const int32_t before = selection.cellAnchor == kNoIndex ? selection.start : paneRange.end;
        DocRange range{doc, paneRange.start, before};
        FetchVisibleTextBackward(&range, &record);
        if (record.hit.start == record.hit.end && (options & kFindWrap)) {
            // Begins at the selection's start, not its end, so the wrapped walk takes in the
            // selected text as well.
            DocRange rest{doc, selection.start, paneRange.end};
            FetchVisibleTextBackward(&rest, &record);
        }
    }
    if (record.hit.start == record.hit.end) {
        return false;
    }
    SelectFoundText(record.hit);
    return true;
}

bool FindForward(DocRecord* doc, bool fromStart) {
    FindState& state = FindState::shared();
    // The help search offers only text forward.
    if (doc->kind == kHelpDoc && state.findType != kFindText) {
        return false;
    }
    switch (state.findType) {
        case kFindBookmarkReferences:
            return FindBookmarkReference(doc, fromStart);
        case kFindBrokenLinks:
            return FindBrokenLink(doc, true, fromStart);
        case kFindCharProps:
        case kFindParaProps:
            return FindProperties(doc, fromStart);
        case kFindCheckboxes:
            return FindCheckbox(doc, true, fromStart);
        case kFindLinks:
            return FindLink(doc, true, fromStart);
        case kFindDividers:
            return FindDivider(doc, true, fromStart);
        case kFindPictures:
            return FindPicture(doc, true, fromStart);
        case kFindCharStyle:
            // Runs without a character style have style 0.
            state.findProps.character.style = 0;
            state.findType = kFindCharStyle;
            return FindProperties(doc, fromStart);
        case kFindText:
            return FindTextForward(doc, fromStart);
        default:
            return false;
    }
}

// Bookmark references, property finds and character styles have no backward search; they fall to
// the default and count as not found.
bool FindBackward(DocRecord* doc) {
    switch (FindState::shared().findType) {
        case kFindBrokenLinks:
            return FindBrokenLink(doc, false, false);
        case kFindCheckboxes:
            return FindCheckbox(doc, false, false);
        case kFindLinks:
            return FindLink(doc, false, false);
        case kFindDividers:
            return FindDivider(doc, false, false);
        case kFindPictures:
            return FindPicture(doc, false, false);
        case kFindText:
            return FindTextBackward(doc);
        default:
            return false;
    }
}

}  // namespace

bool LXDocument::performFind(bool fromStart, bool forward) {
    // fromStart matters only going forward; a backward find ignores it.
    const bool found = forward ? FindForward(lumovexDoc_, fromStart) : FindBackward(lumovexDoc_);
    // Config byte 9 decides whether a miss beeps. The return value is the same either way.
    if (!found && g_lumovexConfig.bytes[9]) {
        SystemBeep();
    }
    return found;
}

// Calls the link find directly, so the find type in FindState is neither read nor changed here,
// and a miss makes no beep at this level.
bool LXDocument::findBrokenLink(bool fromStart) {
    return FindBrokenLink(lumovexDoc_, true, fromStart);
}

void LXDocument::wipeDocMemory() {
    // FindState is one shared object, so this reaches beyond the document it is called on.
    FindState::shared().forgetKnotFind();
}
