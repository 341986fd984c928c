/*
 * Checks a set of indexes kept as merged ranges and its text form, such as "1-3 7 9-10". Writing
 * gives the ranges in ascending order; reading also takes them unordered but answers nullopt for
 * malformed text. Ranges are never spread out into single numbers, so very wide ones stay cheap.
 */
#include "foundation/collections/index_set_archive.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

TEST(KLIndexSet, RangesMergeWhenTheyTouchOrOverlap) {
    KLIndexSet set;
    EXPECT_TRUE(set.addIndexesInRange(10, 12));
    EXPECT_TRUE(set.addIndex(1));
    EXPECT_TRUE(set.addIndex(13));
    EXPECT_TRUE(set.addIndexesInRange(3, 5));
    // 4-9 overlaps 3-5 and touches 10-13, so all three become 3-13. Adding 2 then closes the gap
    // to 1.
    EXPECT_TRUE(set.addIndexesInRange(4, 9));
    EXPECT_EQ(set.ranges(), (std::vector<KLIndexSet::Range>{{1, 1}, {3, 13}}));
    EXPECT_TRUE(set.addIndex(2));
    EXPECT_EQ(set.ranges(), (std::vector<KLIndexSet::Range>{{1, 13}}));
    EXPECT_EQ(set.count(), 13);
    EXPECT_TRUE(set.containsIndex(7));
    EXPECT_FALSE(set.containsIndex(0));
    EXPECT_FALSE(set.containsIndex(14));
    EXPECT_FALSE(set.addIndex(-1));
    EXPECT_FALSE(set.addIndexesInRange(5, 4));
    EXPECT_EQ(set.count(), 13);
}

TEST(IndexSetArchive, WritesRangesAscending) {
    EXPECT_EQ(archive(KLIndexSet{1, 2, 3, 7, 9, 10}), QStringLiteral("1-3 7 9-10"));
    EXPECT_EQ(archive(KLIndexSet{10, 9, 7, 3, 2, 1}), QStringLiteral("1-3 7 9-10"));
    EXPECT_EQ(archive(KLIndexSet{5}), QStringLiteral("5"));
    EXPECT_EQ(archive(KLIndexSet{}), QString());
    KLIndexSet wide;
    wide.addIndexesInRange(0, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(archive(wide), QStringLiteral("0-2147483647"));
}

TEST(IndexSetArchive, ReadsWhatItWrites) {
    const struct {
        const char* text;
        KLIndexSet set;
    } cases[] = {
        {"1-3 7 9-10", {1, 2, 3, 7, 9, 10}},
        {"4", {4}},
        {"", {}},
        {"7 1-3", {1, 2, 3, 7}},
        {"1 2 ", {1, 2}},
        {"0-0", {0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initWithArchive(QString::fromLatin1(c.text)), c.set) << c.text;
    }
}

TEST(IndexSetArchive, AWideRangeStaysOneRange) {
    const std::optional<KLIndexSet> set = initWithArchive(QStringLiteral("0-2147483647"));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->ranges().size(), 1u);
    // Widened to 64 bits before adding 1, as the count of 2147483648 doesn't fit in 32.
    EXPECT_EQ(set->count(), int64_t{std::numeric_limits<int32_t>::max()} + 1);
}

TEST(IndexSetArchive, RefusesMalformedText) {
    // 2147483648 is one more than the largest index accepted. The last text is a digit to Unicode
    // but not an ASCII one.
    for (const char* text : {"1-", "-5", "5-3", "1--2", "1-3-5", "1  2", " 1", "a", "1,2", "1 x",
                             "2147483648", "0-99999999999", "3 -", "٣"}) {
        EXPECT_EQ(initWithArchive(QString::fromUtf8(text)), std::nullopt) << text;
    }
}

}  // namespace
