// The register window as the delegate of its undo list.

#include "register/model/register_snapshot.h"
#include "register/table/table_view.h"
#include "register/window/window_controller.h"
#include "shell/services/shared_panels.h"

#include <QMainWindow>

#include <array>
#include <cstring>

namespace {

// The descriptor of an undo step is the index into this table, so the order must match the kUndo
// descriptor constants. A new name has to be added together with its constant, and the array size
// raised.
const std::array<QString, 12> kUndoNames = {
    QStringLiteral("New Transaction"), QStringLiteral("Balances"),
    QStringLiteral("Cleared Flag"),    QStringLiteral("Cut"),
    QStringLiteral("Delete"),          QStringLiteral("Change Transaction"),
    QStringLiteral("Highlight"),       QStringLiteral("Paste"),
    QStringLiteral("Reconcile"),       QStringLiteral("Tax Flag"),
    QStringLiteral("Transfer"),        QStringLiteral("Void Status"),
};

// The undo list hands its storage over as a bare pointer; each callback below reads it as one
// RegisterUndoData.
RegisterUndoData& UndoData(void* data) {
    return *static_cast<RegisterUndoData*>(data);
}

}  // namespace

bool PRWindowController::recordUndo(int32_t action, int32_t descriptor, const PRTransactionList& touched) {
    // The list travels as its address, so it need only live until this call returns. Even an empty
    // list has a nonzero address and so means "no rows", unlike the 0 that recordUndoOfEveryRow()
    // passes.
    return undoManager_->setUndoAction(action, descriptor, reinterpret_cast<uintptr_t>(&touched));
}

bool PRWindowController::recordUndoOfEveryRow(int32_t action, int32_t descriptor) {
    return undoManager_->setUndoAction(action, descriptor, 0);
}

// Fills in the undo record before the change is made. The snapshot covers the whole document or
// less, depending on the action, and an action other than the three tested is refused with nothing
// stored.
bool PRWindowController::setUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) {
    if (action != kUndoShownAccount && action != kUndoWholeDocument && action != kUndoShownAccountChange) {
        return false;
    }
    PRDocument* doc = document();
    // The context names the rows the change edits; none named: every row.
    const auto* touched = reinterpret_cast<const PRTransactionList*>(uintptr_t(context));
    RegisterUndoData& undo = UndoData(data);
    // The record owns this snapshot through a raw pointer until freeUndoAction() deletes it.
    undo.archive = new PRRegisterSnapshot(
        PRRegisterSnapshot::take(*doc, action == kUndoWholeDocument, touched, selectedTransactions()));
    undo.showChecking = doc->showChecking();
    undo.amountCleared = doc->amountCleared();
    // The flag must be read before markDocumentChanged() sets it. For a clean document it stores
    // false, so undoing the change makes the document clean again.
    undo.dirty = doc->isDirty();
    if (!holdChangeMark_) {
        markDocumentChanged();
    }
    return true;
}

// Exchanges the document's state with the recorded one. The record then holds what was just
// replaced, so the same code serves undo and redo, and isRedo isn't needed.
bool PRWindowController::undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) {
    RegisterUndoData& undo = UndoData(data);
    if (!undo.archive) {
        return false;
    }
    PRDocument* doc = document();
    ClosePanels();
    PRTransactionList selection = selectedTransactions();
    // The recorded account is shown first, and the selection is dropped because it belongs to the
    // account that was showing.
    if (doc->showChecking() != bool(undo.showChecking)) {
        doc->setShowChecking(undo.showChecking);
        showAccountTab();
        selection.clear();
    }
    // The present state has to be captured before restore() overwrites it, and the recorded
    // selection copied out before the snapshot is replaced.
    PRRegisterSnapshot present = undo.archive->present(*doc, std::move(selection));
    const PRTransactionList restoredSelection = undo.archive->selection();
    undo.archive->restore(*doc);
    *undo.archive = std::move(present);
    doc->regenerateTransactions();
    sortTablePreservingSelection(restoredSelection);
    // The amounts trade places: with 120 in the document and 80 in the record, the document ends
    // with 80 and the record with 120. The dirty flag is exchanged in the same way below.
    const Money cleared = doc->amountCleared();
    doc->setAmountCleared(undo.amountCleared);
    undo.amountCleared = cleared;
    const bool dirty = doc->isDirty();
    doc->setDirty(undo.dirty);
    undo.dirty = dirty;
    window()->setWindowModified(doc->isDirty());
    if (doc->reconciling()) {
        updateReconcileStatus();
    }
    redrawStatus();
    return true;
}

QString PRWindowController::undoActionName(int32_t descriptor, const void* data) {
    // A descriptor outside the table, such as -1 or 12, gives an empty name.
    return descriptor >= 0 && size_t(descriptor) < kUndoNames.size() ? kUndoNames[size_t(descriptor)]
                                                                     : QString();
}

void PRWindowController::freeUndoAction(int32_t action, int32_t descriptor, void* data, bool freeAll) {
    RegisterUndoData& undo = UndoData(data);
    delete undo.archive;
    // Zeroing leaves a null archive, so undoOrRedo() declines the record and freeing it again
    // deletes nothing.
    std::memset(data, 0, sizeof(RegisterUndoData));
}

void PRWindowController::didPopUndoAction(int32_t action, int32_t descriptor, void* data) {
    const RegisterUndoData& undo = UndoData(data);
    // A popped step is dropped without being undone, so only the mark that recording it set on the
    // document is taken back.
    document()->setDirty(undo.dirty);
    window()->setWindowModified(undo.dirty);
}
