#include "foundation/process/random_numbers.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(RandomNumber, SmallRangesGiveZero) {
    EXPECT_EQ(RandomNumber(0), 0u);
    EXPECT_EQ(RandomNumber(1), 0u);
}

TEST(RandomNumber, StaysInRangeAndReachesEveryValue) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t n = RandomNumber(10);
        ASSERT_LT(n, 10u);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 10u);
    for (int i = 0; i < 200; ++i) {
        ASSERT_LT(RandomNumber(2), 2u);
        ASSERT_LT(RandomNumber(0xFFFFFFFF), 0xFFFFFFFFu);
    }
}

// The published test vector: a zero seed, the results of the second round.
TEST(IsaacGenerator, MatchesThePublishedResults) {
    IsaacGenerator generator(std::array<uint32_t, IsaacGenerator::kSize>{});
    for (int i = 0; i < IsaacGenerator::kSize; ++i) {
        generator.next();
    }
    EXPECT_EQ(generator.next(), 0xF650E4C8u);
    EXPECT_EQ(generator.next(), 0xE448E96Du);
    EXPECT_EQ(generator.next(), 0x98DB2FB4u);
    EXPECT_EQ(generator.next(), 0xF5FAD54Fu);
}

TEST(IsaacGenerator, RegeneratesAfter256ResultsWithoutRepeating) {
    std::array<uint32_t, IsaacGenerator::kSize> seed{};
    seed[0] = 12345;
    IsaacGenerator generator(seed);
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    for (int i = 0; i < IsaacGenerator::kSize; ++i) {
        first.push_back(generator.next());
    }
    for (int i = 0; i < IsaacGenerator::kSize; ++i) {
        second.push_back(generator.next());
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(std::set<uint32_t>(first.begin(), first.end()).size(), first.size());
}

}  // namespace
