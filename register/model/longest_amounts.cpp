#include "register/model/longest_amounts.h"

#include <algorithm>

namespace {

// The amount a row shows in the column; nullopt for none.
std::optional<Money> ShownAmount(const PRTransaction& row, RegisterColumn column) {
    switch (column) {
        case kColumnPayment:
            return row.amount() < 0 ? std::optional<Money>(-row.amount()) : std::nullopt;
        case kColumnDeposit:
            return row.amount() > 0 ? std::optional<Money>(row.amount()) : std::nullopt;
        case kColumnBalance:
            return row.balance();
        default:
            return std::nullopt;
    }
}

// The digits of the units FormatMoney writes for the amount, and its minus.
int UnitDigits(Money cents) {
    uint64_t units = (cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents)) / 100;
    int digits = 1;
    for (; units >= 10; units /= 10) {
        ++digits;
    }
    return digits;
}

qsizetype ShownLength(Money cents) {
    const int digits = UnitDigits(cents);
    return digits + (digits - 1) / 3 + (cents < 0 ? 1 : 0);
}

}  // namespace

std::optional<Money> LongestShownAmountOfRun(std::span<const PRTransactionRef> rows, RegisterColumn column) {
    // The longest text is the largest positive amount's or the most negative one's.
    std::optional<Money> largest;
    std::optional<Money> mostNegative;
    for (const PRTransactionRef& row : rows) {
        const std::optional<Money> amount = ShownAmount(*row, column);
        if (!amount) {
            continue;
        }
        if (*amount < 0) {
            mostNegative = std::min(mostNegative.value_or(0), *amount);
        } else {
            largest = std::max(largest.value_or(0), *amount);
        }
    }
    if (largest && mostNegative) {
        return ShownLength(*mostNegative) >= ShownLength(*largest) ? mostNegative : largest;
    }
    return largest ? largest : mostNegative;
}

std::optional<Money> LongestShownAmount(const PRTransactionList& rows, RegisterColumn column) {
    return LongestShownAmountOfRun(std::span<const PRTransactionRef>(rows.constData(), size_t(rows.size())),
                                   column);
}
