// The commit of a typed cell into the model.

#include "foundation/formatting/format_string.h"
#include "foundation/strings/text_cleanup.h"
#include "register/alerts/register_alerts.h"
#include "register/model/account.h"
#include "register/prefs/preferences.h"
#include "register/table/register_table_model.h"
#include "register/table/table_view.h"
#include "register/window/window_controller.h"

#include <QTimer>

struct PRWindowController::CellCommit {
    PRTransactionRef transaction;
    RegisterColumn column;
    int64_t row;
    std::optional<QString> text;
    CellEndKey key;
    Money amountChange = 0;
    // The row moved to its sorted place.
    bool moved = false;
    // The shown running balances were set with the check of their range.
    bool balancesSet = false;
};

namespace {

// The typed amount into the row, asking the user first where the row wants
// consent; refused text is told. Answers the change of the amount.
Money TypeAmountAsking(PRTransaction& transaction, const QString& text, bool payment) {
    AmountEntry entry = transaction.setAmountForString(text, payment);
    if (entry.alert && entry.alert->isQuestion()) {
        if (GiveRegisterAlert(*entry.alert) != 0) {
            return 0;
        }
        entry = transaction.setAmountForString(text, payment, ReconciledChange::Agreed);
    }
    if (entry.alert) {
        GiveRegisterAlert(*entry.alert);
    }
    return entry.change;
}

// A description or memo longer than a register keeps is refused whole, and
// told: cut, the rest would be lost without a word.
bool RefusedAsTooLong(const std::optional<QString>& text, const QString& what) {
    if (!text || text->size() <= kMaxTextLength) {
        return false;
    }
    GiveRegisterAlert(TextTooLongAlert(what, *text, kMaxTextLength));
    return true;
}

}  // namespace

void PRWindowController::setObjectValue(const QString& value, RegisterColumn column, int64_t row) {
    lastCommitRefused_ = false;
    PRDocument* doc = document();
    PRTransactionRef transaction = selectedTransactionForRow(row);
    if (!transaction || doc->isLocked()) {
        return;
    }
    const bool fresh = transaction == freshTransaction_;
    CellCommit commit{transaction, column, row, cleanUp(value, false, false),
                      fresh ? cellEndKey_ : CellEndKey::None};
    const bool endsRow = commit.key == CellEndKey::Return || commit.key == CellEndKey::KeypadEnter;
    // The type is judged before the cell is committed; a row gets one mirror.
    const bool transferMode =
        endsRow && transaction->type() == kTypeTransfer && mirroredTransaction_.lock() != transaction;
    const PRTransactionList touched{transaction};
    // The step is recorded before the commit, which may be refused; the
    // changed mark waits for a change, so that it never shows while a
    // refusal is told.
    holdChangeMark_ = true;
    const bool recorded = transferMode ? recordUndo(kUndoWholeDocument, kUndoTransfer, touched)
                                       : recordUndo(kUndoShownAccountChange, kUndoChangeTransaction, touched);
    holdChangeMark_ = false;
    if (!recorded) {
        return;
    }
    const uint64_t alertsBefore = RegisterAlertsGiven();
    const CellChange change = commitColumn(commit);
    lastCommitRefused_ = change == CellChange::None && RegisterAlertsGiven() != alertsBefore;
    // The mirror of a transfer comes with the step that can take it back, and
    // never for a row without an amount.
    const bool mirrored = transferMode && transaction->amount() != 0 && addTransferMirror(transaction);
    if (change == CellChange::None && !mirrored) {
        undoManager_->popUndo();
    } else {
        markDocumentChanged();
        if (transferMode && !mirrored) {
            undoManager_->updateCurrentDescriptor(kUndoChangeTransaction);
        }
    }
    finishCommit(commit, change);
    // Return after a refusal leaves the row for correction.
    if (commit.key == CellEndKey::Return && !lastCommitRefused_) {
        addTransactionLater();
    }
}

PRWindowController::CellChange PRWindowController::commitColumn(CellCommit& commit) {
    switch (commit.column) {
        case kColumnDate:
            return commitDate(commit);
        case kColumnNumber:
            return commitNumber(commit);
        case kColumnDescription:
            return commitDescription(commit);
        case kColumnPayment:
        case kColumnDeposit:
            return commitAmount(commit, commit.column == kColumnPayment);
        case kColumnMemo:
            return commitMemo(commit);
        default:
            return CellChange::None;
    }
}

PRWindowController::CellChange PRWindowController::commitDate(CellCommit& commit) {
    if (!commit.text) {
        return CellChange::None;
    }
    QString reason;
    const DayIndex date = ParseIntoDayIndex(*commit.text, &reason);
    if (!reason.isNull()) {
        GiveRegisterAlert(
            QStringLiteral("Invalid date."),
            FormatString(u"The date you entered, %@, is not a valid date: %@. Please enter a new value.",
                         {*commit.text, reason}));
        return CellChange::None;
    }
    PRTransaction& transaction = *commit.transaction;
    const bool changed = date != transaction.date();
    if (changed) {
        transaction.setDate(date);
        PRDocument* doc = document();
        if (doc->currentColumn() == kColumnDate && PRPreferences::sharedInstance().sortDateChange()) {
            PRTransactionList& shown = doc->displayTrans();
            shown.removeAt(commit.row);
            const int64_t to = indexForTransaction(transaction, shown);
            shown.insert(to, commit.transaction);
            tableModel_->movedRow(commit.row, to);
            // The row is still the one being filled in at its new place.
            keepFreshOnSelection_ = true;
            SelectAndCenter(transactionTable_, to);
            keepFreshOnSelection_ = false;
            commit.moved = commit.row != to;
            commit.row = to;
        }
    }
    if (commit.transaction == freshTransaction_) {
        g_newTransactionDate = date;
    }
    return changed ? CellChange::Row : CellChange::None;
}

PRWindowController::CellChange PRWindowController::commitNumber(CellCommit& commit) {
    PRTransaction& transaction = *commit.transaction;
    const TypeEntry entry = transaction.setTypeForString(commit.text);
    if (entry.alert) {
        GiveRegisterAlert(*entry.alert);
    }
    if (!entry.changed) {
        return CellChange::None;
    }
    if (transaction.type() == kTypeCheck) {
        transaction.setDuplicate(document()->currentAccount().duplicateCheckNumber(transaction));
    }
    return CellChange::Row;
}

PRWindowController::CellChange PRWindowController::commitDescription(CellCommit& commit) {
    PRTransaction& transaction = *commit.transaction;
    if (commit.text == transaction.name() || RefusedAsTooLong(commit.text, QStringLiteral("description"))) {
        return CellChange::None;
    }
    transaction.setName(commit.text);
    // An emptied description fills nothing in.
    if (!commit.text || document()->updateNames(*commit.text) || commit.key == CellEndKey::Backtab) {
        return CellChange::Row;
    }
    const PRTransactionList& shown = document()->displayTrans();
    for (int64_t row = qMin<int64_t>(commit.row, shown.size()) - 1; row >= 0; --row) {
        if (shown[row]->name() != commit.text) {
            continue;
        }
        // The amount is filled in as if it had been typed.
        const Money amount = shown[row]->amount();
        const Money change =
            typeAmount(transaction, FormatMoney(qAbs(amount)), amount < 0, &commit.balancesSet);
        if (change == 0) {
            return CellChange::Row;
        }
        commit.amountChange = change;
        countInReconciliation(transaction, change);
        return CellChange::Balance;
    }
    return CellChange::Row;
}

PRWindowController::CellChange PRWindowController::commitAmount(CellCommit& commit, bool payment) {
    PRTransaction& transaction = *commit.transaction;
    const Money change =
        typeAmount(transaction, commit.text.value_or(QString()), payment, &commit.balancesSet);
    if (change == 0) {
        return CellChange::None;
    }
    commit.amountChange = change;
    countInReconciliation(transaction, change);
    return CellChange::Balance;
}

Money PRWindowController::typeAmount(PRTransaction& transaction, const QString& text, bool payment,
                                     bool* balancesSet) {
    const Money amountBefore = transaction.amount();
    const TransactionType typeBefore = transaction.type();
    const uint64_t changedBefore = transaction.modificationTime();
    const Money change = TypeAmountAsking(transaction, text, payment);
    if (change == 0 || transaction.voided()) {
        return change;
    }
    // An amount that would carry a running balance past the largest amount is
    // refused like any other amount too large.
    const PRDocument* doc = document();
    const PRAccount& account = doc->currentAccount();
    const WideMoney balance = WideMoney(account.balance()) + change;
    // Shown balances follow from the same sums as the check: one walk over
    // the rows does both.
    const bool shown = doc->showBalance(false);
    if (shown ? account.setBalancesIfFit(doc->displayTrans(), balance) : account.fitsWith(0, balance)) {
        *balancesSet = shown;
        return change;
    }
    transaction.setAmount(amountBefore);
    transaction.setType(typeBefore);
    transaction.setModificationTime(changedBefore);
    GiveInvalidAmountAlert(text, BalancesPastLargestReason());
    return 0;
}

void PRWindowController::countInReconciliation(const PRTransaction& transaction, Money change) {
    PRDocument* doc = document();
    if (doc->reconciling() && transaction.clearState() == kClearedNow && !transaction.voided()) {
        doc->updateClearedAmount(change);
        updateReconcileStatus();
    }
}

PRWindowController::CellChange PRWindowController::commitMemo(CellCommit& commit) {
    PRTransaction& transaction = *commit.transaction;
    if (commit.text == transaction.memo() || RefusedAsTooLong(commit.text, QStringLiteral("memo"))) {
        return CellChange::None;
    }
    transaction.setMemo(commit.text);
    return CellChange::Row;
}

void PRWindowController::finishCommit(CellCommit& commit, CellChange change) {
    PRTransaction& transaction = *commit.transaction;
    if (change != CellChange::None) {
        transaction.updateModificationTime();
    }
    // A voided row does not count in the balance, whatever its amount.
    if (change == CellChange::Balance && !transaction.voided()) {
        document()->currentAccount().updateBalance(commit.amountChange);
    }
    if (change == CellChange::Balance || commit.moved) {
        if (commit.balancesSet) {
            redrawBalances();
        } else {
            updateBalances();
        }
        redrawStatus();
    }
    if (change != CellChange::None) {
        tableModel_->reloadRowRange(commit.row, commit.row, kColumnCount);
    }
}

bool PRWindowController::addTransferMirror(const PRTransactionRef& transaction) {
    PRDocument* doc = document();
    const bool checkingShown = doc->showChecking();
    PRAccount& other = checkingShown ? doc->savingAccount() : doc->checkingAccount();
    PRTransactionRef mirror(transaction->copy());
    mirror->setName(FormatString(u"Transfer from %@",
                                 {checkingShown ? QStringLiteral("checking") : QStringLiteral("savings")}));
    mirror->setAmount(-transaction->amount());
    other.transactions().append(mirror);
    if (!mirror->voided()) {
        other.updateBalance(mirror->amount());
    }
    mirroredTransaction_ = transaction;
    return true;
}

void PRWindowController::addTransactionLater() {
    QTimer::singleShot(0, this, [this] { addTransaction(); });
}
