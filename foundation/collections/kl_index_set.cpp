/*
 * Keeps indexes as sorted ranges with a gap between neighbours, merging on each insertion. Lookups
 * rely on that order to search by halves.
 */
#include "foundation/collections/kl_index_set.h"

#include <algorithm>

KLIndexSet::KLIndexSet(std::initializer_list<int32_t> indexes) {
    for (int32_t index : indexes) {
        addIndex(index);
    }
}

bool KLIndexSet::addIndexesInRange(int32_t first, int32_t last) {
    if (first < 0 || last < first) {
        return false;
    }
    // The first range that overlaps or touches the new one: its end reaches
    // at least first - 1.
    auto begin =
        std::lower_bound(ranges_.begin(), ranges_.end(), first,
                         [](const Range& range, int32_t value) { return int64_t{range.last} + 1 < value; });
    // Adding 4..6 to 1..3 and 8..9 starts at 1..3, since 3 + 1 reaches 4, and stops at 8..9, since
    // 8 is past 6 + 1, leaving 1..6 and 8..9. The sums are 64-bit because last may be the largest
    // int32_t.
    auto end = begin;
    Range merged{first, last};
    while (end != ranges_.end() && int64_t{end->first} <= int64_t{last} + 1) {
        merged.first = std::min(merged.first, end->first);
        merged.last = std::max(merged.last, end->last);
        ++end;
    }
    if (begin == end) {
        ranges_.insert(begin, merged);
    } else {
        *begin = merged;
        ranges_.erase(begin + 1, end);
    }
    return true;
}

bool KLIndexSet::containsIndex(int32_t index) const {
    auto found = std::lower_bound(ranges_.begin(), ranges_.end(), index,
                                  [](const Range& range, int32_t value) { return range.last < value; });
    // The range found is the first ending at or after the index, which may still lie in the gap
    // before it.
    return found != ranges_.end() && found->first <= index;
}

int64_t KLIndexSet::count() const {
    int64_t total = 0;
    for (const Range& range : ranges_) {
        total += int64_t{range.last} - range.first + 1;
    }
    return total;
}
