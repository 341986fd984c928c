#pragma once

#include <cstdint>
#include <limits>

// "Not found" for every index and position in the program.
inline constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

enum class KLOrdering : int { Ascending = -1, Same = 0, Descending = 1 };

template <typename T>
constexpr KLOrdering OrderingOf(const T& a, const T& b) {
    if (a < b) {
        return KLOrdering::Ascending;
    }
    return b < a ? KLOrdering::Descending : KLOrdering::Same;
}
