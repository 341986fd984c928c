#pragma once

#include "register/model/money_text.h"

#include <cstdint>
#include <limits>

// Sums of amounts that never wrap. An amount is at most kLargestAmount of
// either sign, the largest a typed amount reaches; sums are taken in 128 bits
// and held to that range.

inline constexpr Money kLargestAmount = std::numeric_limits<Money>::max();

// Wide enough for the sum of any number of amounts a register can hold.
using WideMoney = __int128;

inline bool IsAmountInRange(WideMoney value) {
    return value >= -WideMoney(kLargestAmount) && value <= WideMoney(kLargestAmount);
}

// The value held to -kLargestAmount..kLargestAmount.
inline Money ClampedMoney(WideMoney value) {
    if (value > WideMoney(kLargestAmount)) {
        return kLargestAmount;
    }
    return value < -WideMoney(kLargestAmount) ? -kLargestAmount : Money(value);
}

inline Money AddMoney(Money a, Money b) {
    return ClampedMoney(WideMoney(a) + b);
}

inline Money SubtractMoney(Money a, Money b) {
    return ClampedMoney(WideMoney(a) - b);
}
