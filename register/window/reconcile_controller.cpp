#include "register/window/reconcile_controller.h"

#include "register/dialogs/congratulations_dialog.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/model/register_document.h"

#include <QApplication>
#include <QTimer>

#include <utility>

namespace {

constexpr int kCongratulationsDelayMs = 500;

}  // namespace

void PRReconcileWindow::giveCongratulationsLater(QObject& owner) {
    QTimer::singleShot(kCongratulationsDelayMs, &owner,
                       [] { PRCongratulationsDialog::giveCongratulations(); });
}

PRReconcileController::PRReconcileController(PRReconcileWindow& window, QWidget* paneParent)
    : window_(window), reconciliation_(window), pane_(new PRReconcilePane(paneParent)) {
    pane_->hide();
    connect(pane_, &PRReconcilePane::finishClicked, this, &PRReconcileController::finish);
    connect(pane_, &PRReconcilePane::cancelClicked, this, &PRReconcileController::cancel);
    connect(pane_, &PRReconcilePane::restartClicked, this, &PRReconcileController::restart);
}

PRReconcileController::~PRReconcileController() {
    if (pane_ && !pane_->parent()) {
        delete pane_.data();
    }
}

void PRReconcileController::runDialog(QWidget* window) {
    PRReconcileDialog::runSheetForWindow(window, window_.reconcileDocument().currentAccount(),
                                         [this](const ReconcileStatement& statement) { begin(statement); });
}

void PRReconcileController::begin(const ReconcileStatement& statement) {
    const PRTransactionRef top = window_.topShownTransaction();
    const QList<int> widths = window_.columnWidths();
    if (reconciliation_.begin(statement)) {
        widthsBeforeBegin_ = widths;
        showPane();
        // The rows are what the user marks now: the keys go to them at once.
        window_.focusRows();
        window_.showAtTop(top);
        // The short list may not hold that row: its place is kept for the way back.
        topBeforeBegin_ = top;
        scrollsAfterBegin_ = window_.rowScrollCount();
    }
}

void PRReconcileController::resume() {
    if (window_.reconcileDocument().reconciling()) {
        showPane();
    }
}

void PRReconcileController::finish() {
    const PRTransactionRef top = topToShowAfter();
    if (reconciliation_.finish()) {
        showWholeList(top);
        window_.giveCongratulationsLater(*this);
    }
}

void PRReconcileController::cancel() {
    const PRTransactionRef top = topToShowAfter();
    if (reconciliation_.cancel()) {
        showWholeList(top);
    }
}

// An amount typed while reconciling may have widened a column, and an undo
// taken it back: the columns are set back and fitted to the whole list again.
void PRReconcileController::showWholeList(const PRTransactionRef& top) {
    hidePane();
    if (!widthsBeforeBegin_.isEmpty()) {
        window_.restoreColumnWidths(std::exchange(widthsBeforeBegin_, {}));
    }
    window_.showAtTop(top);
    topBeforeBegin_ = nullptr;
}

PRTransactionRef PRReconcileController::topToShowAfter() const {
    // Not scrolled since Begin: back to the rows the whole list showed. The
    // short list's top row alone tells nothing: the pane settling into the
    // layout, or a resized window, moves it at the end of the list.
    const bool scrolled = window_.rowScrollCount() != scrollsAfterBegin_;
    return topBeforeBegin_ && !scrolled ? topBeforeBegin_ : window_.topShownTransaction();
}

void PRReconcileController::restart() {
    if (reconciliation_.restart()) {
        updateStatus();
        window_.reloadRows();
    }
}

void PRReconcileController::updateStatus() {
    if (!pane_) {
        return;
    }
    pane_->showStatus(ReconcileStatusOf(window_.reconcileDocument()));
}

void PRReconcileController::showPane() {
    updateStatus();
    if (pane_) {
        pane_->show();
    }
    window_.setAccountSwitchEnabled(false);
    window_.reloadRows();
}

void PRReconcileController::hidePane() {
    // A hidden button hands the focus to the next in the chain, the
    // toolbar's search field, where typing meant for the rows would go.
    const bool hadFocus = pane_ && pane_->isAncestorOf(QApplication::focusWidget());
    if (pane_) {
        pane_->hide();
    }
    window_.reloadRows();
    window_.setAccountSwitchEnabled(true);
    if (hadFocus) {
        window_.focusRows();
    }
}
