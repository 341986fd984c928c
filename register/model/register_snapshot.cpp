/*
 * Takes a picture of one account or both for undo and puts it back. Each account part keeps the
 * row list as shared pointers and, beside it, value copies of rows that an edit may change in
 * place. Restoring sets the old list and then writes the copies into the same row objects. To make
 * the step reversible, call present() before restore(), which overwrites the values present()
 * reads.
 */
#include "register/model/register_snapshot.h"

#include "register/model/account.h"
#include "register/model/register_document.h"

#include <QSet>

PRAccountSnapshot PRAccountSnapshot::take(const PRAccount& account, const PRTransactionList* touched) {
    PRAccountSnapshot snapshot;
    snapshot.rows_ = account.transactions();
    snapshot.balance_ = account.balance();
    snapshot.lastStatementBalance_ = account.lastStatementBalance();
    snapshot.lastStatementDate_ = account.lastStatementDate();
    if (!touched) {
        snapshot.values_.reserve(size_t(snapshot.rows_.size()));
        for (const PRTransactionRef& row : snapshot.rows_) {
            // Dereferenced without a test: the account's own list must hold no null rows, whereas
            // a touched list may.
            snapshot.values_.emplace_back(row, *row);
        }
        return snapshot;
    }
    // A row named twice is saved once: restoring it twice would be harmless,
    // but the copies are not free.
    QSet<const PRTransaction*> seen;
    seen.reserve(touched->size());
    snapshot.values_.reserve(size_t(touched->size()));
    for (const PRTransactionRef& row : *touched) {
        if (row && !seen.contains(row.get())) {
            seen.insert(row.get());
            snapshot.values_.emplace_back(row, *row);
        }
    }
    return snapshot;
}

PRAccountSnapshot PRAccountSnapshot::present(const PRAccount& account) const {
    PRAccountSnapshot snapshot;
    snapshot.rows_ = account.transactions();
    snapshot.balance_ = account.balance();
    snapshot.lastStatementBalance_ = account.lastStatementBalance();
    snapshot.lastStatementDate_ = account.lastStatementDate();
    snapshot.values_.reserve(values_.size());
    // Goes by the rows saved here and copies what they hold now; the old value is ignored. If a
    // row was saved with amount -500 and now has -700, the new snapshot holds -700.
    for (const auto& [row, value] : values_) {
        snapshot.values_.emplace_back(row, *row);
    }
    return snapshot;
}

void PRAccountSnapshot::restore(PRAccount& account) const {
    account.setTransactions(rows_);
    account.setBalance(balance_);
    account.setLastStatementBalance(lastStatementBalance_);
    account.setLastStatementDate(lastStatementDate_);
    // Writing through the pointer keeps the row's identity for everyone sharing it. The assignment
    // covers all fields, including the selected and highlighted marks that copy() would clear.
    for (const auto& [row, value] : values_) {
        *row = value;
    }
}

PRRegisterSnapshot PRRegisterSnapshot::take(const PRDocument& document, bool wholeDocument,
                                            const PRTransactionList* touched, PRTransactionList selection) {
    PRRegisterSnapshot snapshot;
    snapshot.selection_ = std::move(selection);
    if (wholeDocument) {
        // The touched rows are not filtered by account, so both parts save them, with equal
        // values.
        snapshot.checking_ = PRAccountSnapshot::take(document.checkingAccount(), touched);
        snapshot.saving_ = PRAccountSnapshot::take(document.savingAccount(), touched);
    } else if (document.showChecking()) {
        snapshot.onlyChecking_ = true;
        snapshot.checking_ = PRAccountSnapshot::take(document.checkingAccount(), touched);
    } else {
        snapshot.onlyChecking_ = false;
        snapshot.saving_ = PRAccountSnapshot::take(document.savingAccount(), touched);
    }
    return snapshot;
}

// Follows the parts this snapshot has, not the account shown now, so both pictures cover the same
// accounts.
PRRegisterSnapshot PRRegisterSnapshot::present(const PRDocument& document,
                                               PRTransactionList selection) const {
    PRRegisterSnapshot snapshot;
    snapshot.selection_ = std::move(selection);
    snapshot.onlyChecking_ = onlyChecking_;
    if (checking_) {
        snapshot.checking_ = checking_->present(document.checkingAccount());
    }
    if (saving_) {
        snapshot.saving_ = saving_->present(document.savingAccount());
    }
    return snapshot;
}

// Puts back account data only; the caller reads the selection from selection().
void PRRegisterSnapshot::restore(PRDocument& document) const {
    if (checking_) {
        checking_->restore(document.checkingAccount());
    }
    if (saving_) {
        saving_->restore(document.savingAccount());
    }
}
