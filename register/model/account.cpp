#include "register/model/account.h"

#include "register/model/money_sums.h"
#include "register/model/register_types.h"

namespace {

Money CountedAmount(const PRTransaction& transaction) {
    return transaction.voided() ? 0 : transaction.amount();
}

constexpr qsizetype kPrefetchAhead = 16;

bool IsRealDate(DayIndex date) {
    return date < -9999 || date > 9999;
}

}  // namespace

void PRAccount::setBalancesInTransactions(const PRTransactionList& rows,
                                          QSet<int64_t>* changedIndexes) const {
    Money running = balance_;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        // The rows lie scattered in memory once the list was sorted otherwise.
        if (i >= kPrefetchAhead) {
            __builtin_prefetch(rows[i - kPrefetchAhead].get(), 1);
        }
        PRTransaction& row = *rows[i];
        if (row.balance() != running) {
            row.setBalance(running);
            if (changedIndexes) {
                changedIndexes->insert(i);
            }
        }
        running = SubtractMoney(running, CountedAmount(row));
    }
}

void AmountSpread::add(const PRTransactionList& rows) {
    WideMoney paid = 0;
    WideMoney deposited = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + kPrefetchAhead < rows.size()) {
            __builtin_prefetch(rows[i + kPrefetchAhead].get());
        }
        const Money amount = CountedAmount(*rows[i]);
        (amount < 0 ? paid : deposited) += amount;
    }
    payments += paid;
    deposits += deposited;
}

bool AmountSpread::fits(WideMoney balance) const {
    // Whatever the order of the rows, every running balance lies between the
    // ending balance less all deposits and the ending balance less all payments.
    return IsAmountInRange(balance) && IsAmountInRange(balance - deposits) &&
           IsAmountInRange(balance - payments);
}

bool PRAccount::balancesFit() const {
    return IsAmountInRange(lastStatementBalance_) && fitsWith(0, balance_);
}

bool PRAccount::fitsWith(Money extraAmount, WideMoney balance) const {
    AmountSpread spread;
    spread.add(transactions_);
    (extraAmount < 0 ? spread.payments : spread.deposits) += extraAmount;
    return spread.fits(balance);
}

void PRAccount::updateBalance(Money change) {
    balance_ = AddMoney(balance_, change);
}

bool PRAccount::duplicateCheckNumber(const PRTransaction& transaction) const {
    for (qsizetype i = transactions_.size() - 1; i >= 0; --i) {
        const PRTransaction& other = *transactions_[i];
        if (&other != &transaction && other.type() == kTypeCheck &&
            other.checkNumber() == transaction.checkNumber()) {
            return true;
        }
    }
    return false;
}

void PRAccount::clearTransactionStates() {
    for (const PRTransactionRef& transaction : transactions_) {
        if (transaction->clearState() == kClearedNow) {
            transaction->setClearState(kReconciled);
        }
    }
}

void PRAccount::resetTransactionStates() {
    for (const PRTransactionRef& transaction : transactions_) {
        transaction->setClearState(transaction->originalClearState());
    }
}

void PRAccount::updateTransactionRange(YearRange* range) const {
    for (const PRTransactionRef& transaction : transactions_) {
        const DayIndex date = transaction->date();
        if (!IsRealDate(date)) {
            continue;
        }
        const int64_t year = date / 10000;
        if (range->length == 0) {
            *range = {year, 1};
        } else if (year < range->location) {
            range->length += range->location - year;
            range->location = year;
        } else if (year >= range->location + range->length) {
            range->length = year - range->location + 1;
        }
    }
}

void PRAccount::copyTransactions(const PRAccount& source, int64_t year, PositionRange* range) {
    transactions_.clear();
    balance_ = 0;
    *range = {0, 0};
    for (const PRTransactionRef& transaction : source.transactions_) {
        if (transaction->date() / 10000 > year) {
            break;
        }
        transactions_.append(PRTransactionRef(transaction->copy()));
        balance_ = transaction->balance();
        ++range->length;
    }
}

QString PRAccount::exportText() const {
    if (transactions_.isEmpty()) {
        return QString();
    }
    QString text;
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        if (column == kColumnBalance) {
            continue;
        }
        if (column != 0) {
            text += u'\t';
        }
        text += g_columNames[column];
    }
    text += u'\n';
    for (const PRTransactionRef& transaction : transactions_) {
        transaction->appendExportText(text);
    }
    return text;
}

void PRAccount::enumerateStrings(RegisterSaveInfo& saveInfo) const {
    for (const PRTransactionRef& transaction : transactions_) {
        transaction->enumerateStrings(saveInfo);
    }
}
