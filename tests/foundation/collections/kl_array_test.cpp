/*
 * Exercises KLArray, a growable array whose entries are blocks of bytes of one size fixed at
 * creation. The helpers store 32-bit words and read them back as vectors, so most tests compare
 * the entire contents after an operation. The tests pin down how room grows, which indexes are
 * clamped, ignored or refused, and when bytes left by earlier entries must be cleared. The last
 * ones watch the sort through its comparator and context pointer, and the enumeration through its
 * callback.
 */
#include "foundation/collections/kl_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// An allocation of 0 gives the smallest room, 10 entries, which several tests rely on to reach a
// full array.
std::unique_ptr<KLArray> MakeWords(std::initializer_list<uint32_t> words, uint64_t allocation = 0) {
    auto array = KLArray::create(sizeof(uint32_t), allocation);
    for (uint32_t word : words) {
        array->addEntry(&word);
    }
    return array;
}

uint32_t WordAt(const KLArray& array, int64_t index) {
    uint32_t word;
    array.getEntry(&word, index);
    return word;
}

// Stops at the count, so bytes in unused room never appear in the result.
std::vector<uint32_t> Words(const KLArray& array) {
    std::vector<uint32_t> words;
    for (int64_t i = 0; i < array.count(); ++i) {
        words.push_back(WordAt(array, i));
    }
    return words;
}

// Stops as soon as the count reaches the room, so the array is full but has not grown; the next
// addition is the one that must enlarge it.
void FillWith(KLArray& array, uint32_t word) {
    while (array.count() < array.allocatedCount()) {
        array.addEntry(&word);
    }
}

bool IsZero(const void* bytes, uint64_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return std::all_of(p, p + length, [](uint8_t b) { return b == 0; });
}

// Copies the bytes out with memcpy, so nothing is assumed about the alignment of the entries.
KLOrdering CompareWords(const void* first, const void* second, void*) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return OrderingOf(a, b);
}

TEST(KLArray, CreationChecksSizeAndAllocation) {
    // Entry sizes 0 and 3 are refused, while 2 and 6 are accepted. Room asked for below 10 is
    // raised to 10, so 5 gives 10 and 25 stays 25. With useAll the room is exactly what was asked
    // and the count starts equal to it, which is why an allocation of 0 is refused there.
    const struct {
        uint64_t size;
        uint64_t allocation;
        bool useAll;
        bool made;
        int64_t count;
        int64_t room;
    } cases[] = {
        {0, 0, false, false, 0, 0}, {3, 0, false, false, 0, 0},  {2, 0, false, true, 0, 10},
        {2, 5, false, true, 0, 10}, {6, 25, false, true, 0, 25}, {2, 3, true, true, 3, 3},
        {2, 0, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto array = KLArray::create(c.size, c.allocation, c.useAll);
        ASSERT_EQ(array != nullptr, c.made) << c.size << " " << c.allocation;
        if (array) {
            EXPECT_EQ(array->count(), c.count);
            EXPECT_EQ(array->allocatedCount(), c.room);
            EXPECT_EQ(array->entryLength(), c.size);
        }
    }
}

TEST(KLArray, SizeTimesAllocationThatOverflowsIsRefused) {
    // 2^32 times 2^33 is 2^65, which wraps to 0 in 64 bits; twice the largest uint64_t wraps as
    // well. An unchecked product would give a block far smaller than the room claimed.
    EXPECT_EQ(KLArray::create(uint64_t{1} << 32, uint64_t{1} << 33), nullptr);
    EXPECT_EQ(KLArray::create(2, std::numeric_limits<uint64_t>::max(), true), nullptr);
}

TEST(KLArray, UsingAllEntriesGivesZeroedEntries) {
    auto array = KLArray::create(8, 50, true);
    ASSERT_TRUE(array);
    // The count starts at 50, so every entry can be read before anything is written to it.
    for (int64_t i = 0; i < 50; ++i) {
        EXPECT_TRUE(IsZero(array->entryAtIndex(i), 8)) << i;
    }
}

TEST(KLArray, GrowsByAQuarterOrTenWhenFull) {
    // Growth is a quarter of the room but at least ten entries: 80 gains 20, 44 gains 11, and 10
    // gains 10 because its quarter is too small.
    const struct {
        uint64_t room;
        int64_t grown;
    } cases[] = {{10, 20}, {80, 100}, {44, 55}};
    for (const auto& c : cases) {
        auto array = KLArray::create(4, c.room);
        FillWith(*array, 7);
        ASSERT_EQ(array->count(), static_cast<int64_t>(c.room));
        const uint32_t word = 99;
        EXPECT_EQ(array->addEntry(&word), static_cast<int64_t>(c.room));
        EXPECT_EQ(array->allocatedCount(), c.grown);
        // The first and last entries together show that the old contents survived the growth and
        // that the new word went after them.
        EXPECT_EQ(WordAt(*array, 0), 7u);
        EXPECT_EQ(WordAt(*array, array->count() - 1), 99u);
    }
}

TEST(KLArray, InsertingAtTheFrontOfAFullArrayKeepsEveryEntry) {
    auto array = MakeWords({});
    for (uint32_t i = 1; i <= 10; ++i) {
        array->addEntry(&i);
    }
    const uint32_t zero = 0;
    // Ten words fill the room exactly, so this insertion has to enlarge the block and also move
    // every entry up. The one at index 5 finds room to spare and only moves the later entries.
    ASSERT_TRUE(array->insertEntry(&zero, 0));
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const uint32_t middle = 55;
    ASSERT_TRUE(array->insertEntry(&middle, 5));
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{0, 1, 2, 3, 4, 55, 5, 6, 7, 8, 9, 10}));
}

TEST(KLArray, InsertionIndexMustNotPassTheCount) {
    auto array = MakeWords({1, 2, 3});
    const uint32_t word = 4;
    // An index equal to the count appends. The count is then 4, which puts 5 out of reach.
    EXPECT_TRUE(array->insertEntry(&word, 3));
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_FALSE(array->insertEntry(&word, 5));
    EXPECT_FALSE(array->insertEntry(&word, -1));
    EXPECT_EQ(array->count(), 4);
}

TEST(KLArray, NullInsertionGivesAZeroedEntry) {
    auto array = MakeWords({0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC});
    array->deleteEntryAtIndex(2);  // leaves stale bytes past the count
    // Slot 2 still holds 0xCCCCCCCC, and the insertion at 0 takes over a slot that held
    // 0xAAAAAAAA, so both need clearing.
    ASSERT_TRUE(array->insertEntry(nullptr, 2));
    ASSERT_TRUE(array->insertEntry(nullptr, 0));
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{0, 0xAAAAAAAA, 0xBBBBBBBB, 0}));
}

TEST(KLArray, ReadsOutOfRangeClampOrGiveZeroes) {
    auto array = MakeWords({1, 2, 3});
    // entryAtIndex clamps to the last entry, for negative indexes too, whereas getEntry clears the
    // buffer. A caller that must notice a bad index has to check it against the count first.
    EXPECT_EQ(array->entryAtIndex(99), array->entryAtIndex(2));
    EXPECT_EQ(array->entryAtIndex(-1), array->entryAtIndex(2));
    uint32_t word = 77;
    array->getEntry(&word, 3);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(array->firstEntry(), array->entryAtIndex(0));
    EXPECT_EQ(array->lastEntry(), array->entryAtIndex(2));

    auto empty = MakeWords({});
    // An empty array still gives a pointer from entryAtIndex; firstEntry and lastEntry are the
    // calls that answer null.
    EXPECT_NE(empty->entryAtIndex(0), nullptr);
    EXPECT_EQ(empty->firstEntry(), nullptr);
    EXPECT_EQ(empty->lastEntry(), nullptr);
}

TEST(KLArray, WritesOutOfRangeAreIgnored) {
    auto array = MakeWords({1, 2, 3});
    const uint32_t word = 9;
    // Index 3 equals the count. Unlike insertEntry, replacing there does not append.
    array->replaceEntryAtIndex(3, &word);
    array->replaceEntryAtIndex(-1, &word);
    array->deleteEntryAtIndex(3);
    // A range with a negative bound removes nothing, not even the valid entry at the other bound.
    array->deleteEntries(2, -1);
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{1, 2, 3}));
    array->replaceEntryAtIndex(1, &word);
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{1, 9, 3}));
}

TEST(KLArray, DeletionMovesTheLaterEntriesDown) {
    auto array = MakeWords({1, 2, 3, 4, 5});
    array->deleteEntryAtIndex(0);
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{2, 3, 4, 5}));
    // The bounds are reversed and one is past the end. Four entries are left, so the range is cut
    // to 2 through 3 and {2, 3} remains.
    array->deleteEntries(10, 2);
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{2, 3}));
    array->deleteAllEntries();
    EXPECT_EQ(array->count(), 0);
    // Deleting gives back no room.
    EXPECT_EQ(array->allocatedCount(), 10);
}

TEST(KLArray, SetCountStopsAtTheRoomAndZeroesWhatItExposes) {
    auto array = MakeWords({});
    // Fills every slot with a pattern that deleteAllEntries leaves behind, so raising the count
    // again must clear what it exposes.
    FillWith(*array, 0xABABABAB);
    array->deleteAllEntries();
    // setCount does not grow the array: 1000 is cut to the room of 10.
    array->setCount(1000);
    EXPECT_EQ(array->count(), 10);
    EXPECT_EQ(Words(*array), std::vector<uint32_t>(10, 0));
    array->setCount(4);
    EXPECT_EQ(array->count(), 4);
    array->setCount(-3);
    EXPECT_EQ(array->count(), 0);
}

TEST(KLArray, CopyEntriesGrowsRatherThanWritePastTheBlock) {
    std::vector<uint32_t> source(25);
    for (uint32_t i = 0; i < 25; ++i) {
        source[i] = i * 3;
    }
    auto array = MakeWords({1, 2});
    // The room is 10, so 25 entries need a larger block before anything is copied. The test asks
    // only for enough room, not an exact size.
    ASSERT_TRUE(array->copyEntries(source.data(), 25));
    EXPECT_EQ(array->count(), 25);
    EXPECT_GE(array->allocatedCount(), 25);
    EXPECT_EQ(Words(*array), source);
}

TEST(KLArray, CopyEntriesRefusesACountWhoseSizeOverflows) {
    auto array = MakeWords({1, 2});
    const uint32_t word = 0;
    // The byte size of that many 4-byte entries does not fit in 64 bits. The refusal has to come
    // before the source is read, since it holds a single word.
    EXPECT_FALSE(array->copyEntries(&word, std::numeric_limits<int64_t>::max()));
    EXPECT_FALSE(array->copyEntries(&word, -1));
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{1, 2}));
}

TEST(KLArray, CopyIsIndependentAndKeepsTheRoom) {
    auto array = MakeWords({4, 5, 6}, 30);
    auto copy = array->copy();
    ASSERT_TRUE(copy);
    // The copy takes the room of 30, not just space for its three entries.
    EXPECT_EQ(copy->allocatedCount(), 30);
    EXPECT_EQ(Words(*copy), Words(*array));
    const uint32_t word = 0;
    copy->replaceEntryAtIndex(0, &word);
    EXPECT_EQ(WordAt(*array, 0), 4u);
}

TEST(KLArray, SortOrdersWithTheComparator) {
    // Covers the empty and single arrays, repeated words, and eleven words in reverse order, which
    // also outgrow the first room of 10.
    const std::vector<std::vector<uint32_t>> inputs = {
        {5, 3, 9, 1}, {2, 1}, {1}, {}, {3, 3, 1, 3, 2, 2}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
    };
    for (const auto& input : inputs) {
        auto array = MakeWords({});
        for (uint32_t word : input) {
            array->addEntry(&word);
        }
        array->sortEntries(nullptr, CompareWords);
        auto expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Words(*array), expected);
    }
}

TEST(KLArray, SortHandlesManyEntries) {
    // The fixed seed gives the same words on each run, and 5000 words below 1000 are certain to
    // repeat.
    std::mt19937 random(42);
    auto array = MakeWords({});
    std::vector<uint32_t> expected;
    for (int i = 0; i < 5000; ++i) {
        const uint32_t word = random() % 1000;
        array->addEntry(&word);
        expected.push_back(word);
    }
    array->sortEntries(nullptr, CompareWords);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Words(*array), expected);
}

TEST(KLArray, SortWithEqualAnswersChangesNothing) {
    auto array = MakeWords({4, 8, 1, 9, 2, 7, 3, 6, 5, 0});
    const auto before = Words(*array);
    // Entries that compare as equal must not be swapped, whatever gap the sort is using.
    array->sortEntries(nullptr, [](const void*, const void*, void*) { return KLOrdering::Same; });
    EXPECT_EQ(Words(*array), before);
}

TEST(KLArray, SortUsesGapsOfOneLessThanAPowerOfTwo) {
    // The first gap is the largest number of the form 2^k - 1 below the count, and each later gap
    // is the next smaller one. Ten entries start at 7, sixteen at 15, and three at 1 because 3 is
    // not below 3.
    const struct {
        uint32_t count;
        std::vector<int64_t> gaps;
    } cases[] = {{10, {7, 3, 1}}, {8, {7, 3, 1}}, {3, {1}}, {2, {1}}, {16, {15, 7, 3, 1}}};
    for (const auto& c : cases) {
        auto array = MakeWords({});
        for (uint32_t i = 0; i < c.count; ++i) {
            array->addEntry(&i);
        }
        std::vector<int64_t> gaps;
        // The distance between the two pointers, divided by the entry size of 4, gives the gap.
        // This relies on the sort passing pointers into the array itself, with the earlier entry
        // first.
        array->sortEntries(&gaps, [](const void* first, const void* second, void* context) {
            auto* seen = static_cast<std::vector<int64_t>*>(context);
            const int64_t gap =
                (static_cast<const uint8_t*>(second) - static_cast<const uint8_t*>(first)) / 4;
            if (seen->empty() || seen->back() != gap) {
                seen->push_back(gap);
            }
            // Every pair is reported in order, so nothing moves and each pass compares at its own
            // gap only.
            return KLOrdering::Ascending;
        });
        EXPECT_EQ(gaps, c.gaps) << c.count;
    }
}

TEST(KLArray, SortDynamicArrayTakesAPlainAfterTest) {
    auto array = MakeWords({5, 3, 9, 1});
    uint32_t calls = 0;
    // The predicate answers whether the first entry belongs after the second. Answering true for
    // the smaller word therefore sorts from largest to smallest.
    SortDynamicArray(
        *array,
        [](const void* first, const void* second, void* context) {
            ++*static_cast<uint32_t*>(context);
            return CompareWords(first, second, nullptr) == KLOrdering::Ascending;  // descending order
        },
        &calls);
    EXPECT_EQ(Words(*array), (std::vector<uint32_t>{9, 5, 3, 1}));
    EXPECT_GT(calls, 0u);
}

TEST(KLArray, EnumerationVisitsInOrderAndStops) {
    auto empty = MakeWords({});
    int calls = 0;
    empty->enumerateEntries([&](void*, int64_t, bool*) { ++calls; });
    EXPECT_EQ(calls, 0);

    auto array = MakeWords({10, 20, 30});
    std::vector<int64_t> indexes;
    array->enumerateEntries([&](void* entry, int64_t index, bool*) {
        // The callback gets a pointer to the entry in place, not to a copy.
        EXPECT_EQ(entry, array->entryAtIndex(index));
        indexes.push_back(index);
    });
    EXPECT_EQ(indexes, (std::vector<int64_t>{0, 1, 2}));

    calls = 0;
    array->enumerateEntries([&](void*, int64_t, bool* stop) {
        ++calls;
        *stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(KLArray, EnumerationRereadsTheCount) {
    auto array = MakeWords({10, 20, 30, 40});
    int calls = 0;
    array->enumerateEntries([&](void*, int64_t, bool*) {
        ++calls;
        // Each visit drops the last entry. After index 0 three are left, after index 1 two are
        // left, and index 2 is then no longer below the count.
        array->deleteEntryAtIndex(array->count() - 1);
    });
    EXPECT_EQ(calls, 2);
}

}  // namespace
