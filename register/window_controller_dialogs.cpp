// The register window's dialogs and the work they hand back to it.

#include "register/account.h"
#include "register/pref_controller.h"
#include "register/table_view.h"
#include "register/window_controller.h"

#include <QApplication>

void PRWindowController::transfer(Money amount, bool toSavings, DayIndex date) {
    // The snapshot must be taken before the document changes. If no undo step can be recorded, the
    // transfer isn't made.
    if (!recordUndo(kUndoWholeDocument, kUndoTransfer, {})) {
        return;
    }
    PRDocument* doc = document();
    const PRTransactionRef shown = doc->transfer(amount, toSavings, date);
    // The rows are rebuilt before the sort, which is given the new transaction as its selection.
    doc->regenerateTransactions();
    sortTablePreservingSelection({shown});
    redrawStatus();
}

void PRWindowController::setBalances(Money checkingBalance, Money savingBalance) {
    // One undo step covers both balances, so a single undo brings both back. Without a recorded
    // step neither balance is set.
    if (!recordUndo(kUndoWholeDocument, kUndoBalances, {})) {
        return;
    }
    document()->checkingAccount().setBalance(checkingBalance);
    document()->savingAccount().setBalance(savingBalance);
    showAll();
}

void PRWindowController::find() {}
void PRWindowController::editBalances() {}
void PRWindowController::transfer() {}
void PRWindowController::renameSelected() {}
void PRWindowController::renameTransactions(const QString& name) {}
void PRWindowController::reconcile() {}
void PRWindowController::archiveTransactions() {}
bool PRWindowController::archiveToFile(const QString& path, int64_t year) {
    return false;
}
void PRWindowController::updateReconcileStatus() {}

std::unique_ptr<KLPrintView> PRWindowController::printView() {
    return nullptr;
}
