#include "register/model/reconciliation.h"

#include "register/dialogs/congratulations_dialog.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/model/account.h"
#include "register/model/money_sums.h"
#include "register/model/register_document.h"
#include "shell/services/undo_manager.h"

#include <QTimer>

namespace {

constexpr int kCongratulationsDelayMs = 500;
// The undo step of Finish: the shown account, named "Paste".
constexpr int32_t kFinishUndoAction = 0;
constexpr int32_t kFinishUndoDescriptor = 7;

void ClearUndo(KLUndoManager* undoManager) {
    if (undoManager) {
        undoManager->clearUndo();
    }
}

}  // namespace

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
    return ClampedMoney(sum);
}

ReconcileStatus ReconcileStatusOf(const PRDocument& document) {
    ReconcileStatus status;
    status.closingBalance = document.currentAccount().lastStatementBalance();
    status.cleared = document.amountCleared();
    status.remaining = SubtractMoney(document.difference(), status.cleared);
    status.match = status.cleared == document.difference();
    return status;
}

bool AccountSwitchAllowed(const PRDocument& document) {
    return !document.reconciling();
}

void PRReconcileHost::giveCongratulationsLater() {
    QTimer::singleShot(kCongratulationsDelayMs, [] { PRCongratulationsDialog::giveCongratulations(); });
}

PRReconciliation::PRReconciliation(PRReconcileHost& host, QWidget* paneParent)
    : host_(host), pane_(new PRReconcilePane(paneParent)) {
    pane_->hide();
    connect(pane_, &PRReconcilePane::finishClicked, this, &PRReconciliation::finish);
    connect(pane_, &PRReconcilePane::cancelClicked, this, &PRReconciliation::cancel);
    connect(pane_, &PRReconcilePane::restartClicked, this, &PRReconciliation::restart);
}

PRReconciliation::~PRReconciliation() {
    if (pane_ && !pane_->parent()) {
        delete pane_.data();
    }
}

void PRReconciliation::runDialog(QWidget* window) {
    PRReconcileDialog::runSheetForWindow(window, host_.reconcileDocument().currentAccount(),
                                         [this](const ReconcileStatement& statement) { begin(statement); });
}

void PRReconciliation::begin(const ReconcileStatement& statement) {
    PRDocument& document = host_.reconcileDocument();
    if (document.reconciling()) {
        return;
    }
    host_.forceDateColumn();
    document.setReconciling(true);
    document.setDifference(SubtractMoney(statement.closeAmount, statement.openAmount));
    PRAccount& account = document.currentAccount();
    account.setLastStatementBalance(statement.closeAmount);
    account.setLastStatementDate(statement.closeDate);
    // Rows ticked before are shown ticked, so they count from the start.
    document.setAmountCleared(TickedAmount(account));
    ClearUndo(host_.reconcileUndoManager());
    host_.markDocumentChanged();
    showPane();
}

void PRReconciliation::resume() {
    if (host_.reconcileDocument().reconciling()) {
        showPane();
    }
}

void PRReconciliation::finish() {
    PRDocument& document = host_.reconcileDocument();
    if (!document.reconciling() || !ReconcileStatusOf(document).match) {
        return;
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
    host_.giveCongratulationsLater();
}

void PRReconciliation::cancel() {
    PRDocument& document = host_.reconcileDocument();
    if (!document.reconciling()) {
        return;
    }
    PRAccount& account = document.currentAccount();
    account.setLastStatementDate(document.savedStatementDate());
    account.setLastStatementBalance(document.savedStatementBalance());
    account.resetTransactionStates();
    ClearUndo(host_.reconcileUndoManager());
    end();
}

void PRReconciliation::restart() {
    PRDocument& document = host_.reconcileDocument();
    if (!document.reconciling()) {
        return;
    }
    PRAccount& account = document.currentAccount();
    account.resetTransactionStates();
    document.setAmountCleared(TickedAmount(account));
    updateStatus();
    host_.forceDateColumn();
    document.sortTransactions();
    host_.markDocumentChanged();
    host_.reloadRows();
}

void PRReconciliation::updateStatus() {
    if (!pane_) {
        return;
    }
    pane_->showStatus(ReconcileStatusOf(host_.reconcileDocument()));
}

void PRReconciliation::showPane() {
    updateStatus();
    if (pane_) {
        pane_->show();
    }
    host_.setAccountSwitchEnabled(false);
    host_.reloadRows();
}

void PRReconciliation::end() {
    PRDocument& document = host_.reconcileDocument();
    document.setReconciling(false);
    if (pane_) {
        pane_->hide();
    }
    host_.markDocumentChanged();
    host_.reloadRows();
    host_.setAccountSwitchEnabled(true);
}
