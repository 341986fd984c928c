#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// A set of non-negative 32-bit indexes kept as ascending ranges, so that a
// long range costs no more than a single index.
class KLIndexSet {
  public:
    struct Range {
        int32_t first;
        int32_t last;  // included
        bool operator==(const Range&) const = default;
    };

    KLIndexSet() = default;
    KLIndexSet(std::initializer_list<int32_t> indexes);

    // False, with nothing added, for a negative index or last < first.
    bool addIndex(int32_t index) { return addIndexesInRange(index, index); }
    bool addIndexesInRange(int32_t first, int32_t last);

    bool containsIndex(int32_t index) const;
    int64_t count() const;
    bool isEmpty() const { return ranges_.empty(); }
    // Ascending, neither overlapping nor touching.
    const std::vector<Range>& ranges() const { return ranges_; }

    bool operator==(const KLIndexSet&) const = default;

  private:
    std::vector<Range> ranges_;
};
