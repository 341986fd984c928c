/*
 * Checks an array of entries that each pair a position (cp) with a fixed-size payload, in order of
 * position. Behind the real entries stands a sentinel that holds the end position, maxCp; count()
 * leaves it out, but it can be read at index count(). The lookups treat an entry as the start of a
 * run that reaches to the next one, and the edits must shift, keep or replace the sentinel
 * together with the entries. Most tests start from MakeRuns and compare the positions through Cps.
 */
#include "foundation/collections/kl_array_cp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Runs at 0, 10, 10 and 50 up to 100; each payload is its cp + 1000 + index.
std::unique_ptr<KLArrayCP> MakeRuns(uint64_t options, std::vector<int32_t> cps = {0, 10, 10, 50},
                                    int32_t maxCp = 100) {
    auto array = KLArrayCP::create(4, 0, maxCp, options);
    for (size_t i = 0; i < cps.size(); ++i) {
        const uint32_t payload = static_cast<uint32_t>(cps[i]) + 1000 + static_cast<uint32_t>(i);
        // Inserting at count() puts the entry just before the sentinel, which is how the array is
        // appended to.
        EXPECT_TRUE(array->insertEntry(&payload, array->count(), cps[i]));
    }
    return array;
}

std::vector<int32_t> Cps(const KLArrayCP& array) {
    std::vector<int32_t> cps;
    // Runs up to and including count(), so the last number in the list is the sentinel's position.
    for (int64_t i = 0; i <= array.count(); ++i) {
        cps.push_back(array.cpAtIndex(i));
    }
    return cps;
}

uint32_t PayloadAt(const KLArrayCP& array, int64_t index) {
    uint32_t payload;
    array.getEntry(&payload, index);
    return payload;
}

TEST(KLArrayCP, SizesCountOnlyTheRealEntries) {
    auto array = MakeRuns(0);
    EXPECT_EQ(array->count(), 4);
    EXPECT_EQ(array->entryLength(), 4u);
    EXPECT_EQ(array->maxCp(), 100);
    EXPECT_EQ(array->cpAtIndex(4), 100);
    // The sentinel is at index 4, and the index after it has no position.
    EXPECT_EQ(array->cpAtIndex(5), KLArrayCP::kNoCp);
    EXPECT_EQ(static_cast<uint32_t>(array->cpAtIndex(-1)), 0xFFFFFFFFu);
    array->setMaxCp(120);
    EXPECT_EQ(array->cpAtIndex(4), 120);
}

// Two entries share position 10. Without options the later one answers, index 2; with
// kFirstOfEqualCps it is index 1, also for 11 and 49, which lie in the same run. The end position
// 100 gives the sentinel at 4, but 150, beyond it, gives the last real entry, 3.
TEST(KLArrayCP, IndexOfCpFindsTheRunHoldingThePosition) {
    const struct {
        int32_t cp;
        int64_t plain;
        int64_t firstOfEqual;
    } cases[] = {
        {0, 0, 0},  {5, 0, 0},  {10, 2, 1},  {11, 2, 1},  {49, 2, 1},
        {50, 3, 3}, {99, 3, 3}, {100, 4, 4}, {150, 3, 3},
    };
    auto plain = MakeRuns(0);
    auto firstOfEqual = MakeRuns(KLArrayCP::kFirstOfEqualCps);
    for (const auto& c : cases) {
        EXPECT_EQ(plain->indexOfCp(c.cp), c.plain) << c.cp;
        EXPECT_EQ(firstOfEqual->indexOfCp(c.cp), c.firstOfEqual) << c.cp;
    }
    int32_t actual = 0;
    EXPECT_EQ(plain->indexOfCp(60, &actual), 3);
    // The second result is where the found run starts, not the position asked for.
    EXPECT_EQ(actual, 50);
}

TEST(KLArrayCP, PositionBeforeTheFirstEntryGivesTheFirstEntry) {
    for (uint64_t options : {uint64_t{0}, KLArrayCP::kFirstOfEqualCps}) {
        auto array = MakeRuns(options, {20, 20, 40});
        EXPECT_EQ(array->indexOfCp(5), 0) << options;
        EXPECT_EQ(array->indexOfCp(-100), 0) << options;
        int32_t actual = 0;
        EXPECT_EQ(array->indexOfCp(19, &actual), 0);
        EXPECT_EQ(actual, 20);
    }
}

// An exact hit counts as "after", so 50 gives 3. From 60 the next entry is the sentinel at 4, and
// past 100 there is none.
TEST(KLArrayCP, IndexOfCpAfterFindsTheFirstEntryAtOrAfter) {
    const struct {
        int32_t cp;
        int64_t plain;
        int64_t firstOfEqual;
    } cases[] = {
        {-5, 0, 0}, {0, 0, 0},  {10, 2, 1},  {11, 3, 3},
        {50, 3, 3}, {60, 4, 4}, {100, 4, 4}, {101, kNotFound, kNotFound},
    };
    auto plain = MakeRuns(0);
    auto firstOfEqual = MakeRuns(KLArrayCP::kFirstOfEqualCps);
    for (const auto& c : cases) {
        EXPECT_EQ(plain->indexOfCpAfter(c.cp), c.plain) << c.cp;
        EXPECT_EQ(firstOfEqual->indexOfCpAfter(c.cp), c.firstOfEqual) << c.cp;
    }
    auto empty = KLArrayCP::create(4, 0, 100, 0);
    // With no real entries the sentinel at index 0 is the first one at or after 40.
    EXPECT_EQ(empty->indexOfCpAfter(40), 0);
}

TEST(KLArrayCP, CpAfterCpAnswersNoCpBeforeOnlyTheSentinel) {
    auto array = MakeRuns(0);
    int64_t index = 0;
    EXPECT_EQ(array->cpAfterCp(40, &index), 50);
    EXPECT_EQ(index, 3);
    // The next entry after 60 is the sentinel, which counts here as no entry, unlike in
    // indexOfCpAfter.
    EXPECT_EQ(array->cpAfterCp(60, &index), KLArrayCP::kNoCp);
    EXPECT_EQ(index, kNotFound);
    EXPECT_EQ(array->cpAfterCp(101, &index), KLArrayCP::kNoCp);
    EXPECT_EQ(index, kNotFound);
    EXPECT_EQ(array->cpAfterCp(0), 0);
}

// The range covered runs from the first entry up to but not including maxCp. For 5, before a first
// entry at 20, indexOfCp would answer 0, while this one answers kNotFound.
TEST(KLArrayCP, IndexOfCpSafeOnlyInsideTheCoveredRange) {
    const struct {
        int32_t cp;
        int64_t index;
    } cases[] = {{0, 0}, {60, 3}, {10, 2}, {100, kNotFound}, {150, kNotFound}};
    auto array = MakeRuns(0);
    for (const auto& c : cases) {
        EXPECT_EQ(array->indexOfCpSafe(c.cp), c.index) << c.cp;
    }
    auto late = MakeRuns(0, {20, 40});
    EXPECT_EQ(late->indexOfCpSafe(5), kNotFound);
}

// By default entries strictly after the edit move: an edit at 10 by 5 leaves both tens and turns
// 50 into 55 and the sentinel 100 into 105. Option 2 moves the last of the equal entries too, and
// option 3 all of them. An edit at the end position, 100, moves nothing, not even the sentinel.
TEST(KLArrayCP, AdjustShiftsTheEntriesAfterTheEdit) {
    const struct {
        uint64_t options;
        int32_t edit;
        int32_t delta;
        std::vector<int32_t> cps;
    } cases[] = {
        {0, 10, 5, {0, 10, 10, 55, 105}},  {2, 10, 5, {0, 10, 15, 55, 105}},
        {3, 10, 5, {0, 15, 15, 55, 105}},  {0, 100, 5, {0, 10, 10, 50, 100}},
        {0, 10, 0, {0, 10, 10, 50, 100}},  {0, 20, -10, {0, 10, 10, 40, 90}},
        {0, -10, 3, {3, 13, 13, 53, 103}},
    };
    for (const auto& c : cases) {
        auto array = MakeRuns(c.options);
        array->adjustCpsAfter(c.edit, c.delta);
        EXPECT_EQ(Cps(*array), c.cps) << c.options << " " << c.edit << " " << c.delta;
    }
}

TEST(KLArrayCP, AdjustFromAGivenStartIndexStopsThere) {
    auto array = MakeRuns(0, {0, 10, 20, 30});
    // Entries 10 and 20 also lie after 5, but they come before start index 3 and stay. 30 becomes
    // 32 and the sentinel 102.
    array->adjustCpsAfter(5, 2, 3);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 20, 32, 102}));
}

TEST(KLArrayCP, DeletionAlwaysKeepsTheSentinel) {
    auto array = MakeRuns(0);
    // The count comes first, then the index. Ten from index 2 is cut down to the two real entries
    // there.
    array->deleteEntries(10, 2);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 100}));
    array->deleteEntryAtIndex(2);  // the sentinel
    array->deleteEntries(3, 3);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 100}));
    array->deleteEntryAtIndex(0);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{10, 100}));
    // The payload moves with its position: 1011 was written for index 1.
    EXPECT_EQ(PayloadAt(*array, 0), 1011u);

    array->deleteAllEntries();
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->maxCp(), 100);
    uint32_t payload = 0;
    std::memcpy(&payload, array->entryAtIndex(0), sizeof payload);
    EXPECT_EQ(payload, 0u);
}

TEST(KLArrayCP, SetCountCutsToANewSentinel) {
    auto array = MakeRuns(0);
    // More than the 4 entries present, so nothing changes; setCount doesn't grow the array.
    array->setCount(7);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 10, 50, 100}));
    array->setCount(1, 40);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 40}));
    // Without a position given, the new sentinel keeps the current end, 40.
    array->setCount(0);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{40}));
    uint32_t payload = 0;
    std::memcpy(&payload, array->entryAtIndex(0), sizeof payload);
    EXPECT_EQ(payload, 0u);
}

TEST(KLArrayCP, InsertionGoesBeforeTheStoredEntryAtTheIndex) {
    auto array = MakeRuns(0);
    const uint32_t payload = 7;
    // Index 4 is the sentinel's place, so the entry lands before it. After that the sentinel is at
    // 5, and index 6 below is refused.
    EXPECT_TRUE(array->insertEntry(&payload, 4, 80));
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 10, 50, 80, 100}));
    EXPECT_EQ(PayloadAt(*array, 4), 7u);
    EXPECT_FALSE(array->insertEntry(&payload, 6, 90));
    EXPECT_FALSE(array->insertEntry(&payload, -1, 90));
    // A null payload is stored as zeroes.
    EXPECT_TRUE(array->insertEntry(nullptr, 1, 5));
    EXPECT_EQ(PayloadAt(*array, 1), 0u);
    EXPECT_EQ(PayloadAt(*array, 2), 1011u);
}

// The base class calls carry no position, and without one an entry can't be placed. Adding and
// inserting report failure, while enumerating and sorting do nothing.
TEST(KLArrayCP, PlainArrayOperationsAreRefused) {
    auto array = MakeRuns(0);
    KLArray& plain = *array;
    const uint32_t payload = 7;
    EXPECT_EQ(plain.addEntry(&payload), kNotFound);
    EXPECT_FALSE(plain.insertEntry(&payload, 0));
    int calls = 0;
    plain.enumerateEntries([&](void*, int64_t, bool*) { ++calls; });
    EXPECT_EQ(calls, 0);
    plain.sortEntries(nullptr, [](const void*, const void*, void*) { return KLOrdering::Descending; });
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 10, 50, 100}));
}

TEST(KLArrayCP, InsertEntriesOpensSlotsForTheCaller) {
    auto array = MakeRuns(0);
    // Two slots at index 1 push the old entries from there on up by two, so the tens now stand at
    // 1, 2, 3 and 4 until the caller fills the opened slots.
    ASSERT_TRUE(array->insertEntries(2, 1));
    // The opened slots still hold the entries that were there.
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 10, 10, 10, 50, 100}));
    EXPECT_TRUE(array->insertEntries(0, 3));
    EXPECT_FALSE(array->insertEntries(1, 8));
    EXPECT_EQ(array->count(), 6);
}

TEST(KLArrayCP, InsertEntriesZeroesSlotsThatHadNoEntry) {
    for (int64_t n : {3, 12}) {  // in place, and with the block grown
        auto array = MakeRuns(0);
        // A new array has room for 10 entries. With the 4 here and the sentinel, 3 more make 8 and
        // fit, but 12 more make 17 and don't.
        ASSERT_TRUE(array->insertEntries(n, 4));
        ASSERT_EQ(array->count(), 4 + n);
        EXPECT_EQ(array->cpAtIndex(4), 100) << n;  // a copy of the old sentinel
        for (int64_t i = 5; i < 4 + n; ++i) {
            EXPECT_EQ(array->cpAtIndex(i), 0) << n << " " << i;
            EXPECT_EQ(PayloadAt(*array, i), 0u) << n << " " << i;
        }
        EXPECT_EQ(array->maxCp(), 100);
        EXPECT_EQ(PayloadAt(*array, 3), 1053u);
    }
}

TEST(KLArrayCP, GrowingKeepsEveryEntry) {
    auto array = KLArrayCP::create(2, 0, 1000, 0);
    for (int32_t cp = 0; cp < 100; ++cp) {
        const uint16_t payload = static_cast<uint16_t>(cp * 3);
        ASSERT_TRUE(array->insertEntry(&payload, cp, cp * 10));
    }
    ASSERT_TRUE(array->insertEntries(50, 20));
    EXPECT_EQ(array->count(), 150);
    EXPECT_EQ(array->maxCp(), 1000);
    for (int32_t cp = 0; cp < 100; ++cp) {
        // The gap of 50 opens at index 20: entry 19 stays where it was, and entry 25 is found at
        // 75.
        const int64_t index = cp < 20 ? cp : cp + 50;
        uint16_t payload = 0;
        EXPECT_EQ(array->cpGetEntry(&payload, index), cp * 10);
        EXPECT_EQ(payload, cp * 3);
    }
}

TEST(KLArrayCP, ANewArrayHoldsOnlyTheSentinel) {
    auto array = KLArrayCP::create(4, 0, 100, 0);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->count(), 0);
    for (int32_t cp : {-5, 0, 50, 100, 200}) {
        // With no real entries each position answers index 0, whether before, at or past the end.
        EXPECT_EQ(array->indexOfCp(cp), 0) << cp;
    }
    uint32_t payload = 1;
    std::memcpy(&payload, array->entryAtIndex(0), sizeof payload);
    EXPECT_EQ(payload, 0u);
    payload = 1;
    array->getEntry(&payload, 0);
    EXPECT_EQ(payload, 0u);
    payload = 1;
    // Index 0 holds just the sentinel here. The result is 0 and not the sentinel's 100, and the
    // payload is cleared.
    EXPECT_EQ(array->cpGetEntry(&payload, 0), 0);
    EXPECT_EQ(payload, 0u);
    EXPECT_EQ(array->allocatedCount(), 10);
}

TEST(KLArrayCP, CreationRefusesAnOddPayload) {
    EXPECT_EQ(KLArrayCP::create(3, 0, 0, 0), nullptr);
    // A payload of zero bytes is allowed; such an array holds positions alone.
    EXPECT_NE(KLArrayCP::create(0, 0, 0, 0), nullptr);
}

TEST(KLArrayCP, CopyKeepsOptionsEntriesAndSentinel) {
    auto array = MakeRuns(KLArrayCP::kFirstOfEqualCps);
    KLArray& plain = *array;
    // Copied through the base class, yet the result must be a KLArrayCP with its options.
    std::unique_ptr<KLArray> copied = plain.copy();
    auto* copy = dynamic_cast<KLArrayCP*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->options(), KLArrayCP::kFirstOfEqualCps);
    EXPECT_EQ(copy->allocatedCount(), array->allocatedCount());
    EXPECT_EQ(Cps(*copy), Cps(*array));
    EXPECT_EQ(PayloadAt(*copy, 3), 1053u);
    // The copy has its own storage, so changing it leaves the first array at 50.
    copy->replaceCp(60, 3);
    EXPECT_EQ(array->cpAtIndex(3), 50);
}

TEST(KLArrayCP, CopyEntriesKeepsASentinel) {
    auto array = MakeRuns(0);
    auto other = KLArrayCP::create(4, 0, 7, 0);
    // Copying nothing would leave the array without a sentinel, so it is refused and the old end,
    // 7, stays. The 5 below are four entries and their sentinel.
    EXPECT_FALSE(other->copyEntries(array->firstEntry(), 0));
    EXPECT_EQ(other->maxCp(), 7);
    ASSERT_TRUE(other->copyEntries(array->firstEntry(), 5));
    EXPECT_EQ(Cps(*other), Cps(*array));
}

TEST(KLArrayCP, EnumerationWalksTheRealEntries) {
    auto array = MakeRuns(0);
    std::vector<int32_t> cps;
    std::vector<uint32_t> payloads;
    array->enumerateEntriesAndCPs([&](int32_t cp, void* payload, int64_t index, bool* stop) {
        uint32_t value;
        std::memcpy(&value, payload, sizeof value);
        cps.push_back(cp);
        payloads.push_back(value);
        *stop = index == 2;
    });
    // The callback set stop at index 2, so the entry at 50 is not visited.
    EXPECT_EQ(cps, (std::vector<int32_t>{0, 10, 10}));
    EXPECT_EQ(payloads, (std::vector<uint32_t>{1000, 1011, 1012}));

    auto bare = KLArrayCP::create(0, 0, 30, 0);
    bare->insertEntry(nullptr, 0, 5);
    int calls = 0;
    bare->enumerateEntriesAndCPs([&](int32_t cp, void* payload, int64_t, bool*) {
        EXPECT_EQ(cp, 5);
        EXPECT_EQ(payload, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
}

TEST(KLArrayCP, ReplacingTouchesOnlyEntriesInRange) {
    auto array = MakeRuns(0);
    const uint32_t payload = 5;
    array->replaceEntryAtIndex(4, &payload);  // the sentinel keeps its zeroes
    uint32_t sentinelPayload = 1;
    // An entry is stored as its 4-byte position followed by the payload, and lastEntry() is the
    // sentinel here.
    std::memcpy(&sentinelPayload, static_cast<uint8_t*>(array->lastEntry()) + 4, sizeof sentinelPayload);
    EXPECT_EQ(sentinelPayload, 0u);
    array->replaceEntryAtIndex(1, &payload);
    EXPECT_EQ(PayloadAt(*array, 1), 5u);
    EXPECT_EQ(array->cpAtIndex(1), 10);
    // The position comes first, then the index. Index 4 is the sentinel, whose position may be
    // replaced, which moves the end to 120; index 5 is outside and ignored.
    array->replaceCp(120, 4);
    array->replaceCp(130, 5);
    EXPECT_EQ(Cps(*array), (std::vector<int32_t>{0, 10, 10, 50, 120}));
}

}  // namespace
