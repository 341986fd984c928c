/*
 * Takes the shown account from a bank statement to a finished or cancelled reconciliation. begin()
 * stores the statement in the document and the account, ticking rows then moves the cleared
 * amount, and finish() needs that amount to equal the difference. The document's reconciling flag
 * decides which steps may run, so each public step checks it before changing anything. finish()
 * and cancel() both leave through end(), while restart() stays in the reconciliation.
 */
#include "register/model/reconciliation.h"

#include "register/model/account.h"
#include "register/model/money_sums.h"
#include "register/model/register_document.h"
#include "shell/services/undo_manager.h"

namespace {

// The undo step of Finish: the shown account, named "Paste".
constexpr int32_t kFinishUndoAction = 0;
constexpr int32_t kFinishUndoDescriptor = 7;

void ClearUndo(KLUndoManager* undoManager) {
    if (undoManager) {
        undoManager->clearUndo();
    }
}

}  // namespace

// With a last statement on 15 March this proposes 16 March to 15 April. With none (0) and today 10
// May, the base is 9 April, which gives 10 April to 9 May. The closing amount stays 0 for the user
// to fill in.
ReconcileStatement ProposedStatement(const PRAccount& account, DayIndex today) {
    const DayIndex last = account.lastStatementDate();
    const DayIndex base = last != 0 ? last : AddToDayIndex(today, -1, -1);
    ReconcileStatement statement;
    statement.openAmount = account.lastStatementBalance();
    statement.openDate = AddToDayIndex(base, 0, 1);
    statement.closeDate = AddToDayIndex(base, 1, 0);
    return statement;
}

bool StatementDatesAccepted(const ReconcileStatement& statement) {
    return statement.openDate != 0 && statement.closeDate != 0 && statement.closeDate > statement.openDate;
}

Money TickedAmount(const PRAccount& account) {
    WideMoney sum = 0;
    for (const PRTransactionRef& row : account.transactions()) {
        if (row->clearState() == kClearedNow && !row->voided()) {
            sum += row->amount();
        }
    }
    // Brought back to Money only after the whole sum, so large amounts of opposite sign can cancel
    // out first.
    return ClampedMoney(sum);
}

ReconcileStatus ReconcileStatusOf(const PRDocument& document) {
    ReconcileStatus status;
    // begin() has already put the new statement's closing balance into the account, so this is not
    // the previous statement's.
    status.closingBalance = document.currentAccount().lastStatementBalance();
    status.cleared = document.amountCleared();
    // Opening at 100.00 and closing at 150.00 makes the difference 5000 cents; with 3000 ticked,
    // 2000 remain and there is no match.
    status.remaining = SubtractMoney(document.difference(), status.cleared);
    status.match = status.cleared == document.difference();
    return status;
}

bool AccountSwitchAllowed(const PRDocument& document) {
    return !document.reconciling();
}

bool PRReconciliation::begin(const ReconcileStatement& statement) {
    PRDocument& document = host_.reconcileDocument();
    if (document.reconciling()) {
        return false;
    }
    // Comes before setReconciling(), which rebuilds and sorts the shown list by the current
    // column.
    host_.forceDateColumn();
    document.setReconciling(true);
    document.setDifference(SubtractMoney(statement.closeAmount, statement.openAmount));
    // The account may be overwritten only now: setReconciling(true) has just saved its old
    // statement date and balance, which cancel() puts back.
    PRAccount& account = document.currentAccount();
    account.setLastStatementBalance(statement.closeAmount);
    account.setLastStatementDate(statement.closeDate);
    // Rows ticked before are shown ticked, so they count from the start.
    document.setAmountCleared(TickedAmount(account));
    ClearUndo(host_.reconcileUndoManager());
    host_.markDocumentChanged();
    return true;
}

bool PRReconciliation::finish() {
    PRDocument& document = host_.reconcileDocument();
    if (!document.reconciling() || !ReconcileStatusOf(document).match) {
        return false;
    }
    // The steps made while reconciling would bring back ticks of a
    // reconciliation that is over; Finish itself stays undoable.
    KLUndoManager* undoManager = host_.reconcileUndoManager();
    ClearUndo(undoManager);
    if (undoManager) {
        undoManager->setUndoAction(kFinishUndoAction, kFinishUndoDescriptor);
    }
    // Without the undo step the rows are reconciled all the same: ticked
    // rows must not outlive their reconciliation.
    document.currentAccount().clearTransactionStates();
    end();
    return true;
}

bool PRReconciliation::cancel() {
    PRDocument& document = host_.reconcileDocument();
    if (!document.reconciling()) {
        return false;
    }
    // The clear states must be back before end() rebuilds the shown list from them.
    PRAccount& account = document.currentAccount();
    account.setLastStatementDate(document.savedStatementDate());
    account.setLastStatementBalance(document.savedStatementBalance());
    account.resetTransactionStates();
    ClearUndo(host_.reconcileUndoManager());
    end();
    return true;
}

bool PRReconciliation::restart() {
    PRDocument& document = host_.reconcileDocument();
    if (!document.reconciling()) {
        return false;
    }
    PRAccount& account = document.currentAccount();
    account.resetTransactionStates();
    // Summed again rather than set to 0, since a row that was ticked before begin() returns to
    // ticked.
    document.setAmountCleared(TickedAmount(account));
    host_.forceDateColumn();
    document.sortTransactions();
    host_.markDocumentChanged();
    return true;
}

void PRReconciliation::end() {
    host_.reconcileDocument().setReconciling(false);
    host_.markDocumentChanged();
}
