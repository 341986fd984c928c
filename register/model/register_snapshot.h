#pragma once

#include "register/model/money_text.h"
#include "register/model/transaction.h"

#include <optional>
#include <utility>
#include <vector>

class PRAccount;
class PRDocument;

// What putting an account back needs: its row list, its statement values and
// the values of the rows a change may edit in place. Rows are shared
// objects, so the list itself is a cheap copy; only the rows named as
// touched are copied by value (every row when none are named).
class PRAccountSnapshot {
  public:
    // touched: the rows whose values the coming change may edit; null for
    // every row of the account.
    static PRAccountSnapshot take(const PRAccount& account, const PRTransactionList* touched);
    // The same rows as they stand now, to go back to after a restore.
    PRAccountSnapshot present(const PRAccount& account) const;
    // The account's list, statement values and the saved row values.
    void restore(PRAccount& account) const;

    qsizetype rowCount() const { return rows_.size(); }
    qsizetype savedValueCount() const { return values_.size(); }

  private:
    PRTransactionList rows_;
    std::vector<std::pair<PRTransactionRef, PRTransaction>> values_;
    Money balance_ = 0;
    Money lastStatementBalance_ = 0;
    DayIndex lastStatementDate_ = 0;
};

// One undo step's picture of the register: the shown account alone or both
// accounts, with the rows selected when it was taken.
class PRRegisterSnapshot {
  public:
    // wholeDocument: both accounts; otherwise the account shown now.
    static PRRegisterSnapshot take(const PRDocument& document, bool wholeDocument,
                                   const PRTransactionList* touched, PRTransactionList selection);
    PRRegisterSnapshot present(const PRDocument& document, PRTransactionList selection) const;
    void restore(PRDocument& document) const;

    bool wholeDocument() const { return !onlyChecking_.has_value(); }
    // For a snapshot of one account: whether it is checking.
    bool isChecking() const { return onlyChecking_.value_or(true); }
    const PRTransactionList& selection() const { return selection_; }

  private:
    std::optional<PRAccountSnapshot> checking_;
    std::optional<PRAccountSnapshot> saving_;
    std::optional<bool> onlyChecking_;
    PRTransactionList selection_;
};

// The 24-byte data block of each undo record of a register window.
struct RegisterUndoData {
    PRRegisterSnapshot* archive;  // owned; freed with the record
    uint8_t dirty;                // the document's dirty flag before the change
    uint8_t showChecking;         // the account shown (and snapshot) then
    uint8_t padding[6];
    Money amountCleared;  // the reconciliation's cleared amount then
};
static_assert(sizeof(RegisterUndoData) == 24, "undo records hold 24 bytes of data");
