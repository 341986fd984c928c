// The selection operations of LXDocument: what the text view and the help
// window ask of a document's selection.
#include "platform/base/platform_types.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/pictures.h"
#include "text/view/cursor_shape.h"
#include "text/view/keyboard_navigation.h"
#include "text/view/lx_document.h"
#include "text/view/mouse_selection.h"
#include "text/view/selection_core.h"

#include <QGuiApplication>

#include <cmath>

namespace {

// The bits selectionMask combines. kMaskCaret and kMaskRange exclude each other, and one of them
// is set in every mask but the 0 returned while loading.
enum SelectionMaskBit : uint32_t {
    kMaskAlways = 0x1,
    kMaskStartsOnMark = 0x80,
    kMaskCaret = 0x100,
    kMaskRange = 0x200,
    kMaskPicture = 0x400,
    kMaskInTable = 0x800,
    kMaskCells = 0x1000,
    kMaskInList = 0x2000,
    kMaskInLink = 0x8000,
};

// The index of the document's pane that shows the view; -1 when none does.
int64_t PaneIndexOfView(const DocRecord* doc, const LXDraftView* view) {
    // The second bound keeps the search to the first two panes whatever paneCount says.
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        if (doc->panes[i].view == view) {
            return i;
        }
    }
    return -1;
}

// The type of the knot that begins exactly at cp; a knot that merely covers cp gives kKnotNone.
uint32_t KnotTypeAt(DocRecord* doc, int32_t cp) {
    KnotRecord knot;
    FetchKnot(doc, cp, &knot);
    return knot.entryIndex >= 0 && knot.range.start == cp ? knot.entry.knotType : kKnotNone;
}

}  // namespace

// Qt on macOS reports the Command key as ControlModifier and the Control key as MetaModifier,
// hence the seemingly crossed mapping of these two.
uint8_t LXDocument::convertModifiers(Qt::KeyboardModifiers modifiers) {
    uint8_t bits = 0;
    if (modifiers & Qt::ControlModifier) {
        bits |= kModCommand;
    }
    if (modifiers & Qt::MetaModifier) {
        bits |= kModControl;
    }
    if (modifiers & Qt::KeypadModifier) {
        bits |= kModKeypad;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= kModOption;
    }
    if (modifiers & Qt::ShiftModifier) {
        bits |= kModShift;
    }
    return bits;
}

uint32_t LXDocument::selectionMask() const {
    if (loading_) {
        return 0;
    }
    DocRecord* doc = lumovexDoc_;
    const SelectionRecord& s = CurrentPane(doc)->selection;
    uint32_t mask = kMaskAlways;
    // A cell selection counts as a range even when start equals end, so cellAnchor has to be
    // tested as well.
    if (s.start == s.end && s.cellAnchor == kNoIndex) {
        mask |= kMaskCaret;
    } else {
        mask |= kMaskRange;
        const uint32_t type = KnotTypeAt(doc, s.start);
        if (type == kKnotBookmark || type == kKnotCheckbox || type == kKnotDivider || type == kKnotTag ||
            type == kKnotVariable) {
            mask |= kMaskStartsOnMark;
        }
        if (IsSelectionPicture(doc, nullptr)) {
            mask |= kMaskPicture;
        }
        if (CpIsWithinKnot(doc, s.start, kKnotLink)) {
            mask |= kMaskInLink;
        }
    }
    // The table and list bits depend on the start alone and are set for a caret too, while the
    // link, picture and mark bits above need a range.
    if (CpIsWithinKnot(doc, s.start, kKnotTable)) {
        mask |= kMaskInTable;
        if (s.unit == kUnitCells) {
            mask |= kMaskCells;
        }
    }
    if (CpIsWithinKnot(doc, s.start, kKnotList)) {
        mask |= kMaskInList;
    }
    return mask;
}

SelectionRange LXDocument::selectionRange() const {
    const SelectionRecord& s = CurrentPane(lumovexDoc_)->selection;
    // A selection of cells is not given as one run of cps; callers get kNotFound with length 0
    // instead.
    if (s.cellAnchor != kNoIndex) {
        return SelectionRange{kNotFound, 0};
    }
    return SelectionRange{s.start, s.end - s.start};
}

void LXDocument::setSelection(SelectionRange range) {
    // Comparing the length with what is left above the location keeps the sum within int32_t. A
    // location of 2147483640 with a length of 10 is refused, because only 7 is left.
    if (range.location < 0 || range.location > INT32_MAX || range.length < 0 ||
        range.length > INT32_MAX - range.location) {
        return;
    }
    SelectCpsCore(lumovexDoc_, int32_t(range.location), int32_t(range.location + range.length), true, false);
}

bool LXDocument::showSelection() {
    const bool option = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    return ShowSelection(lumovexDoc_, option, true);
}

// Refuses a view that no pane shows, a closing document or a point that is not finite. The pane
// must be made current before StartMouseSelection, which is given the document but no pane.
bool LXDocument::startSelection(QPointF point, LXDraftView* view, int32_t selectionType,
                                Qt::KeyboardModifiers modifiers) {
    DocRecord* doc = lumovexDoc_;
    doc->twoFlags[1] = 0;
    const int64_t index = view ? PaneIndexOfView(doc, view) : -1;
    if (closing_ || index < 0 || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return false;
    }
    // With this cleared, selectionMask reports the real selection again instead of 0.
    loading_ = false;
    // Already set while StartMouseSelection runs and taken back if it fails, so that
    // continueSelection and endSelection then do nothing.
    selectionBegun_ = true;
    doc->currentPane = uint32_t(index);
    const bool started = StartMouseSelection(doc, std::floor(point.x()), std::floor(point.y()), selectionType,
                                             convertModifiers(modifiers));
    if (!started) {
        selectionBegun_ = false;
    }
    return started;
}

void LXDocument::continueSelection(QPointF point) {
    if (!selectionBegun_ || closing_ || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return;
    }
    ContinueTextSelectionTracking(lumovexDoc_, std::floor(point.x()), std::floor(point.y()));
}

void LXDocument::endSelection() {
    if (!selectionBegun_) {
        return;
    }
    // Cleared first, so a second call returns at once. A closing document just has its tracker
    // freed, without the usual end of the selection.
    selectionBegun_ = false;
    if (closing_) {
        FreeTracker(lumovexDoc_);
        return;
    }
    EndMouseSelection(lumovexDoc_);
}

void LXDocument::performSelectionKey(uint32_t key, uint32_t forcedModifiers, LXDraftView* view) {
    DocRecord* doc = lumovexDoc_;
    const int64_t index = PaneIndexOfView(doc, view);
    if (closing_ || index < 0) {
        return;
    }
    doc->currentPane = uint32_t(index);
    // Zero means that nothing is forced, and the keys held down at this moment are read instead.
    const uint32_t modifiers =
        forcedModifiers ? forcedModifiers : convertModifiers(QGuiApplication::keyboardModifiers());
    SelectKeyDraft(doc, key, modifiers, false);
}

std::optional<Qt::CursorShape> LXDocument::setCursor(QPointF point, LXDraftView* view, CpLocator* locator) {
    DocRecord* doc = lumovexDoc_;
    const int64_t index = view && !closing_ ? PaneIndexOfView(doc, view) : -1;
    // Without a usable pane or point there is no shape to give, and the caller's locator stays as
    // it was.
    if (index < 0 || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return std::nullopt;
    }
    return CursorShapeAt(doc, &doc->panes[index], point.x(), point.y(), locked_, locator);
}
