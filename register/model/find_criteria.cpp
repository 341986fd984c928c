/*
 * Decides which register rows meet the find criteria. Both public searches, for a single row and
 * for a whole list, go through matches, which tests the description and memo first and then,
 * outside text-only mode, the date, amount, check number, type, clear state and marks. Criteria
 * left at their "any" value are passed over, and the set ones must all hold; in text-only mode one
 * matching text is enough. A list search keeps the results for texts it has seen, for the length
 * of that call.
 */
#include "register/model/find_criteria.h"

#include "register/model/text_storage_map.h"
#include "register/model/transaction.h"

namespace {

// Means no clear state was asked for, so a row whose own state is 3 cannot be searched for by it.
constexpr ClearState kAnyClearState = 3;

// A zero stamp stays day 0 instead of being converted to a calendar day.
DayIndex DayOfTimeStamp(uint64_t stamp) {
    return stamp == 0 ? 0 : DayIndexForDate(double(stamp));
}

// Option 0 asks for unmarked rows, kAnyMark accepts both, and other values ask for marked rows.
bool MatchesMark(uint8_t option, bool marked) {
    return option == PRFindCriteria::kAnyMark || (option != 0) == marked;
}

}  // namespace

// Created on first use and not deleted, so the reference stays valid until the process ends.
PRFindCriteria& PRFindCriteria::sharedInstance() {
    static PRFindCriteria* criteria = new PRFindCriteria;
    return *criteria;
}

void PRFindCriteria::reset() {
    firstDate_ = 0;
    lastDate_ = 0;
    firstAmount_ = 0;
    lastAmount_ = 0;
    transType_ = kTypeAny;
    clearState_ = kAnyClearState;
    checkNumber_ = 0;
    taxOption_ = kAnyMark;
    highlightOption_ = kAnyMark;
    voided_ = false;
    duplicateChecks_ = false;
    description_ = std::nullopt;
    memo_ = std::nullopt;
}

// A pattern that is set but empty counts as none, just as matches skips it.
bool PRFindCriteria::haveCriteria() const {
    return checkNumber_ != 0 || clearState_ != kAnyClearState || (description_ && !description_->isEmpty()) ||
           duplicateChecks_ || firstAmount_ != 0 || firstDate_ != 0 || lastAmount_ != 0 || lastDate_ != 0 ||
           (memo_ && !memo_->isEmpty()) || taxOption_ != kAnyMark || highlightOption_ != kAnyMark ||
           transType_ != kTypeAny || voided_;
}

bool PRFindCriteria::string(const QString& pattern, const std::optional<QString>& text) {
    return text && text->contains(pattern, Qt::CaseInsensitive);
}

// The search of one pattern in the texts of rows; over a whole list it
// answers again for a text it has seen.
class PRFindCriteria::TextTest {
  public:
    // The pattern is held by reference, so the criteria must outlive this object and keep their
    // text unchanged meanwhile.
    TextTest(const std::optional<QString>& pattern, bool remember) : pattern_(pattern), remember_(remember) {}

    // Call only with a pattern set, since it is dereferenced unchecked; matches tests that first.
    bool found(const std::optional<QString>& text) {
        if (!text || !remember_) {
            return string(*pattern_, text);
        }
        if (const int32_t* known = results_.find(*text)) {
            return *known != 0;
        }
        const bool found = string(*pattern_, text);
        results_.insert(*text, found ? 1 : 0);
        return found;
    }

  private:
    const std::optional<QString>& pattern_;
    bool remember_;
    TextStorageMap results_;
};

bool PRFindCriteria::matchesTransaction(const PRTransaction& transaction, const PRDocument*,
                                        bool textOnly) const {
    // A single row gives no repeated texts, so nothing is remembered.
    TextTest names(description_, false);
    TextTest memos(memo_, false);
    return matches(transaction, textOnly, names, memos);
}

PRTransactionList PRFindCriteria::matchingTransactions(const PRTransactionList& rows, const PRDocument*,
                                                       bool textOnly) const {
    TextTest names(description_, true);
    TextTest memos(memo_, true);
    PRTransactionList found;
    for (const PRTransactionRef& row : rows) {
        if (matches(*row, textOnly, names, memos)) {
            found.append(row);
        }
    }
    return found;
}

bool PRFindCriteria::matches(const PRTransaction& transaction, bool textOnly, TextTest& names,
                             TextTest& memos) const {
    if (description_ && !description_->isEmpty()) {
        const bool found = names.found(transaction.name());
        if (found && textOnly) {
            return true;
        }
        // In text-only mode a miss here is not final: the memo may still match.
        if (!found && !textOnly) {
            return false;
        }
    }
    if (memo_ && !memo_->isEmpty()) {
        if (!memos.found(transaction.memo())) {
            return false;
        }
        if (textOnly) {
            return true;
        }
    } else if (textOnly) {
        // No memo pattern is left to try, so the row fails, even when no text was asked for at
        // all.
        return false;
    }
    if (!matchesDate(transaction) || !matchesAmount(transaction)) {
        return false;
    }
    // A row that is not a check fails even if it carries the same number.
    if (checkNumber_ != 0 &&
        (transaction.type() != kTypeCheck || transaction.checkNumber() != checkNumber_)) {
        return false;
    }
    if (transType_ != kTypeAny && transaction.type() != transType_) {
        return false;
    }
    if (clearState_ != kAnyClearState && transaction.clearState() != clearState_) {
        return false;
    }
    return matchesMarks(transaction);
}

bool PRFindCriteria::matchesDate(const PRTransaction& transaction) const {
    if (firstDate_ == 0) {
        return true;
    }
    const DayIndex day = dateOption_ == 0   ? transaction.date()
                         : dateOption_ == 1 ? DayOfTimeStamp(transaction.modificationTime())
                                            : DayOfTimeStamp(transaction.entryTime());
    if (day < firstDate_) {
        return false;
    }
    // Both ends count; without a last date only the first day itself matches.
    return lastDate_ != 0 ? day <= lastDate_ : day == firstDate_;
}

bool PRFindCriteria::matchesAmount(const PRTransaction& transaction) const {
    if (firstAmount_ == 0) {
        return true;
    }
    // Payments are negative, so option 0 flips the sign: a payment of -2500 is compared as 2500
    // and meets a first amount of 2500 with no last amount.
    const Money amount = amountOption_ != 0 ? transaction.amount() : -transaction.amount();
    const Money upper = lastAmount_ != 0 ? lastAmount_ : firstAmount_;
    return amount >= firstAmount_ && amount <= upper;
}

bool PRFindCriteria::matchesMarks(const PRTransaction& transaction) const {
    if (!MatchesMark(taxOption_, transaction.tax()) ||
        !MatchesMark(highlightOption_, transaction.isHighlighted())) {
        return false;
    }
    if (duplicateChecks_ && !transaction.duplicate()) {
        return false;
    }
    // Unset, this lets voided and other rows through alike; set, it keeps voided rows only.
    return !voided_ || transaction.voided();
}
