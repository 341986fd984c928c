#include "register/model/account.h"

#include "register/model/money_sums.h"
#include "register/model/register_types.h"

#include "foundation/process/parallel_work.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

Money CountedAmount(const PRTransaction& transaction) {
    return transaction.voided() ? 0 : transaction.amount();
}

constexpr qsizetype kPrefetchAhead = 16;

// What the walks read of a row, its amount, balance and voided mark, lies in
// its first 17 bytes, which cross a cache line for rows that start late in
// one: both lines are asked for.
template <int kForWrite>
void PrefetchBalanceFields(const PRTransaction* row) {
    constexpr int kBalanceFieldBytes = 2 * sizeof(Money) + 1;
    const char* start = reinterpret_cast<const char*>(row);
    __builtin_prefetch(start, kForWrite);
    __builtin_prefetch(start + kBalanceFieldBytes - 1, kForWrite);
}

bool IsRealDate(DayIndex date) {
    return date < -9999 || date > 9999;
}

// Lists of two chunks this long and more have their sums and balances taken
// in chunks on several threads; below, waking the threads costs more than
// the walk saves.
constexpr int64_t kRowsPerChunk = 8192;

// The sums of the counted payments and deposits of rows[begin, end).
AmountSpread SpreadOf(const PRTransactionList& rows, qsizetype begin, qsizetype end) {
    WideMoney paid = 0;
    WideMoney deposited = 0;
    for (qsizetype i = begin; i < end; ++i) {
        if (i + kPrefetchAhead < end) {
            PrefetchBalanceFields<0>(rows[i + kPrefetchAhead].get());
        }
        const Money amount = CountedAmount(*rows[i]);
        (amount < 0 ? paid : deposited) += amount;
    }
    return {paid, deposited};
}

// The running balances of rows[begin, end) backwards from the balance after
// them, unclamped; false, with the walk stopped, at a balance out of range.
bool SetExactBalances(const PRTransactionList& rows, qsizetype begin, qsizetype end, WideMoney running) {
    for (qsizetype i = end - 1; i >= begin; --i) {
        if (i - kPrefetchAhead >= begin) {
            PrefetchBalanceFields<1>(rows[i - kPrefetchAhead].get());
        }
        if (!IsAmountInRange(running)) {
            return false;
        }
        PRTransaction& row = *rows[i];
        if (row.balance() != Money(running)) {
            row.setBalance(Money(running));
        }
        running -= CountedAmount(row);
    }
    return true;
}

// The spreads of the chunks of rows.
std::array<AmountSpread, kMostWorkers> SpreadsOf(const PRTransactionList& rows, int chunks) {
    std::array<AmountSpread, kMostWorkers> spreads{};
    RunOnPieces(chunks, rows.size(), [&rows, &spreads](int chunk, int64_t begin, int64_t end) {
        spreads[size_t(chunk)] = SpreadOf(rows, begin, end);
    });
    return spreads;
}

// Each chunk's balances follow from the sums of the chunks after it; false
// when one lies out of range, where the walk in one piece would have held it
// to the range.
bool SetBalancesAfter(const PRTransactionList& rows, int chunks,
                      const std::array<AmountSpread, kMostWorkers>& spreads, WideMoney balance) {
    std::array<WideMoney, kMostWorkers> after{};
    WideMoney running = balance;
    for (int chunk = chunks - 1; chunk >= 0; --chunk) {
        after[size_t(chunk)] = running;
        running -= spreads[size_t(chunk)].payments + spreads[size_t(chunk)].deposits;
    }
    std::array<bool, kMostWorkers> exact{};
    RunOnPieces(chunks, rows.size(), [&rows, &after, &exact](int chunk, int64_t begin, int64_t end) {
        exact[size_t(chunk)] = SetExactBalances(rows, begin, end, after[size_t(chunk)]);
    });
    return std::all_of(exact.begin(), exact.begin() + chunks, [](bool fine) { return fine; });
}

// The balances set as the sums for the check are taken, in one walk, each
// balance before kept: put back where the rows do not fit, which is rare.
bool SetBalancesInOneWalkIfFit(const PRTransactionList& rows, WideMoney balance) {
    const std::unique_ptr<Money[]> before(new Money[size_t(rows.size())]);
    AmountSpread spread;
    WideMoney running = balance;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (i >= kPrefetchAhead) {
            PrefetchBalanceFields<1>(rows[i - kPrefetchAhead].get());
        }
        PRTransaction& row = *rows[i];
        before[size_t(i)] = row.balance();
        // Past the range the walk goes on only to learn that it does not fit.
        const Money shown = ClampedMoney(running);
        if (row.balance() != shown) {
            row.setBalance(shown);
        }
        const Money amount = CountedAmount(row);
        (amount < 0 ? spread.payments : spread.deposits) += amount;
        running -= amount;
    }
    if (spread.fits(balance)) {
        return true;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i]->setBalance(before[size_t(i)]);
    }
    return false;
}

}  // namespace

void PRAccount::setBalancesInTransactions(const PRTransactionList& rows,
                                          QSet<int64_t>* changedIndexes) const {
    const int chunks = changedIndexes ? 1 : ParallelWorkerCount(rows.size(), kRowsPerChunk);
    if (chunks > 1 && setBalancesInChunks(rows, chunks)) {
        return;
    }
    Money running = balance_;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        // The rows lie scattered in memory once the list was sorted otherwise.
        if (i >= kPrefetchAhead) {
            PrefetchBalanceFields<1>(rows[i - kPrefetchAhead].get());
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

bool PRAccount::setBalancesInChunks(const PRTransactionList& rows, int chunks) const {
    return SetBalancesAfter(rows, chunks, SpreadsOf(rows, chunks), balance_);
}

bool PRAccount::setBalancesIfFit(const PRTransactionList& rows, WideMoney balance) const {
    const int chunks = ParallelWorkerCount(rows.size(), kRowsPerChunk);
    if (chunks == 1) {
        return SetBalancesInOneWalkIfFit(rows, balance);
    }
    const std::array<AmountSpread, kMostWorkers> spreads = SpreadsOf(rows, chunks);
    AmountSpread whole;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        whole.payments += spreads[size_t(chunk)].payments;
        whole.deposits += spreads[size_t(chunk)].deposits;
    }
    if (!whole.fits(balance)) {
        return false;
    }
    // Every running balance lies between the ending balance less all deposits
    // and less all payments: none is out of range.
    SetBalancesAfter(rows, chunks, spreads, balance);
    return true;
}

void AmountSpread::add(const PRTransactionList& rows) {
    const int chunks = ParallelWorkerCount(rows.size(), kRowsPerChunk);
    const std::array<AmountSpread, kMostWorkers> spreads = SpreadsOf(rows, chunks);
    for (int chunk = 0; chunk < chunks; ++chunk) {
        payments += spreads[size_t(chunk)].payments;
        deposits += spreads[size_t(chunk)].deposits;
    }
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

bool PRAccount::hasSavedTransactions() const {
    return std::any_of(transactions_.begin(), transactions_.end(),
                       [](const PRTransactionRef& transaction) { return transaction->shouldSave(); });
}

QString PRAccount::exportText() const {
    if (!hasSavedTransactions()) {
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
    // The rows a save leaves out (the empty row Return opened, say) are not
    // exported either.
    for (const PRTransactionRef& transaction : transactions_) {
        if (transaction->shouldSave()) {
            transaction->appendExportText(text);
        }
    }
    return text;
}

void PRAccount::enumerateStrings(RegisterSaveInfo& saveInfo) const {
    for (const PRTransactionRef& transaction : transactions_) {
        transaction->enumerateStrings(saveInfo);
    }
}
