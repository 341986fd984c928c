/*
 * Exercises KLArrayString, which keeps an optional name beside the fixed-size payload of each
 * entry. The helpers build an array through sorted insertion and read its names and payloads back
 * by index, so the tests compare whole lists. Names compare without regard to case, nil names come
 * first, and payload bytes that a caller doesn't supply read as zero. Later tests cover the calls
 * inherited from KLArray, some of which are refused here, and check that copies hold names of
 * their own.
 */
#include "foundation/collections/kl_array_string.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <optional>

namespace {

// A nil name becomes "<nil>" so that it shows up in a list comparison; an entry really named
// "<nil>" would look the same.
QStringList Names(const KLArrayString& array) {
    QStringList names;
    for (int64_t i = 0; i < array.count(); ++i) {
        names.append(array.stringAtIndex(i).value_or(QStringLiteral("<nil>")));
    }
    return names;
}

// getEntry is told no length and fills as many bytes as the array's entry length, so this is only
// for arrays created with 4-byte entries.
uint32_t PayloadAt(const KLArrayString& array, int64_t index) {
    uint32_t payload;
    array.getEntry(&payload, index);
    return payload;
}

// Each payload is the name's position in the argument, not in the array. {"beta", "Alpha",
// "gamma"} gives beta 0, Alpha 1 and gamma 2, so the payloads read 1, 0, 2 in sorted order.
std::unique_ptr<KLArrayString> MakeSorted(const QStringList& names) {
    auto array = KLArrayString::create(4);
    uint32_t payload = 0;
    for (const QString& name : names) {
        EXPECT_TRUE(array->insertEntryWithSortedString(&payload, name));
        ++payload;
    }
    return array;
}

TEST(KLArrayString, SortedInsertionOrdersNamesIgnoringCase) {
    auto array = MakeSorted({"beta", "Alpha", "gamma"});
    EXPECT_EQ(Names(*array), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(PayloadAt(*array, 0), 1u);
    const uint32_t payload = 9;
    // A name equal to one already held, apart from case, goes in front of it: "ALPHA" lands at 0
    // and "Alpha" moves to 1.
    ASSERT_TRUE(array->insertEntryWithSortedString(&payload, QStringLiteral("ALPHA")));
    EXPECT_EQ(Names(*array), (QStringList{"ALPHA", "Alpha", "beta", "gamma"}));
    // A null and an empty QString are both refused as sort keys, which leaves the count at 4.
    EXPECT_FALSE(array->insertEntryWithSortedString(&payload, QString()));
    EXPECT_FALSE(array->insertEntryWithSortedString(&payload, QStringLiteral("")));
    EXPECT_EQ(array->count(), 4);
}

TEST(KLArrayString, FindStringSortedAndUnsorted) {
    // On a miss the index says where the name would go. Sorted, "delta" belongs between beta at 1
    // and gamma at 2, giving 2; unsorted, it gives the count, 3. Empty text has no place and gives
    // kNotFound in both modes.
    const struct {
        const char* name;
        bool sorted;
        bool found;
        int64_t index;
    } cases[] = {
        {"BETA", true, true, 1},    {"delta", true, false, 2},     {"aaa", true, false, 0},
        {"zeta", true, false, 3},   {"", true, false, kNotFound},  {"GAMMA", false, true, 2},
        {"delta", false, false, 3}, {"", false, false, kNotFound},
    };
    auto array = MakeSorted({"beta", "Alpha", "gamma"});
    for (const auto& c : cases) {
        // No numbered row expects -7, so a call that leaves the index unwritten on a miss fails
        // the test.
        int64_t index = -7;
        EXPECT_EQ(array->findString(QString::fromLatin1(c.name), c.sorted, &index), c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name << " " << c.sorted;
    }
    auto empty = KLArrayString::create(4);
    int64_t index = -7;
    EXPECT_FALSE(empty->findString(QStringLiteral("x"), true, &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(empty->findString(QStringLiteral("x"), false, &index));
    EXPECT_EQ(index, 0);
}

TEST(KLArrayString, NilNamesAreSkippedOrSortFirst) {
    auto array = KLArrayString::create(4);
    array->addEntry(nullptr);  // nil name
    array->addEntry(nullptr, QStringLiteral("mid"));
    int64_t index = -1;
    // The nil name is entry 0 and "mid" is entry 1. The sorted search has to rank nil before every
    // name, and the unsorted one has to step over it.
    EXPECT_TRUE(array->findString(QStringLiteral("MID"), true, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(array->findString(QStringLiteral("mid"), false, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(array->stringAtIndex(0), std::nullopt);
}

TEST(KLArrayString, ReplaceEntryDeletesAppendsOrReplaces) {
    auto array = MakeSorted({"a", "b", "c"});
    const uint32_t payload = 42;
    // A missing name deletes the entry, and the payload passed with it plays no part.
    EXPECT_TRUE(array->replaceEntry(&payload, std::nullopt, 1));
    EXPECT_EQ(Names(*array), (QStringList{"a", "c"}));
    // After the deletion the count is 2, so index 2 is one past the last entry and the call
    // appends.
    EXPECT_TRUE(array->replaceEntry(&payload, QStringLiteral("d"), 2));
    EXPECT_EQ(Names(*array), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(PayloadAt(*array, 2), 42u);
    // Entry 1 is "c" here, whose payload 2 comes from its position in the MakeSorted list. Only
    // the name is replaced.
    EXPECT_TRUE(array->replaceEntry(nullptr, QStringLiteral("x"), 1));
    EXPECT_EQ(Names(*array), (QStringList{"a", "x", "d"}));
    EXPECT_EQ(PayloadAt(*array, 1), 2u);  // unchanged without a payload
    // The count is 3, so 5 lies beyond even the appending position.
    EXPECT_FALSE(array->replaceEntry(&payload, QStringLiteral("y"), 5));
    EXPECT_FALSE(array->replaceEntry(&payload, QStringLiteral("y"), -1));
    EXPECT_EQ(Names(*array), (QStringList{"a", "x", "d"}));
}

TEST(KLArrayString, ReadsPastTheEndGiveNilAndZeroes) {
    auto array = MakeSorted({"a"});
    EXPECT_EQ(array->stringAtIndex(1), std::nullopt);
    EXPECT_EQ(array->stringAtIndex(-1), std::nullopt);
    uint32_t payload = 5;
    // Out of range, the caller's buffer is cleared rather than left at 5. The buffer may also be
    // null when only the name is wanted.
    EXPECT_EQ(array->stringAndEntry(&payload, 3), std::nullopt);
    EXPECT_EQ(payload, 0u);
    EXPECT_EQ(array->stringAndEntry(nullptr, 0), QStringLiteral("a"));

    // An entry length of 0 makes an array of names alone; with no payload bytes to point at,
    // entryAtIndex gives null.
    auto bare = KLArrayString::create(0);
    bare->addEntry(nullptr, QStringLiteral("n"));
    EXPECT_EQ(bare->entryAtIndex(0), nullptr);
    EXPECT_EQ(bare->entryLength(), 0u);
}

TEST(KLArrayString, InsertionWithoutPayloadGivesZeroes) {
    auto array = KLArrayString::create(4);
    const uint32_t values[] = {5, 6};
    array->addEntry(&values[0], QStringLiteral("a"));
    array->addEntry(&values[1], QStringLiteral("b"));
    array->deleteEntryAtIndex(1);  // leaves stale bytes past the count
    // Slot 1 still holds the 6 of the deleted entry, and the insertion at 0 below takes a slot
    // that held 5. Both must be cleared, or the old values would show through.
    ASSERT_TRUE(array->insertEntry(nullptr, QStringLiteral("y"), 1));
    ASSERT_TRUE(array->insertEntry(nullptr, QStringLiteral("z"), 0));
    EXPECT_EQ(Names(*array), (QStringList{"z", "a", "y"}));
    EXPECT_EQ(PayloadAt(*array, 0), 0u);
    EXPECT_EQ(PayloadAt(*array, 1), 5u);
    EXPECT_EQ(PayloadAt(*array, 2), 0u);
    EXPECT_FALSE(array->insertEntry(nullptr, QStringLiteral("z"), 4));
    // addEntry answers the index of the new entry, which is the count before the call.
    EXPECT_EQ(array->addEntry(nullptr, QStringLiteral("last")), 3);
}

TEST(KLArrayString, SortWithoutComparatorPutsNilFirst) {
    auto array = KLArrayString::create(4);
    // Comparing with case would put "Bravo" and "Charlie" before "alpha".
    const char* const names[] = {"delta", "Bravo", nullptr, "alpha", "Charlie"};
    for (const char* name : names) {
        array->addEntry(nullptr, name ? std::optional<QString>(QString::fromLatin1(name)) : std::nullopt);
    }
    array->sortStringEntries();
    EXPECT_EQ(Names(*array), (QStringList{"<nil>", "alpha", "Bravo", "Charlie", "delta"}));
}

TEST(KLArrayString, SortWithAComparatorSeesNamesAndPayloads) {
    auto array = KLArrayString::create(4);
    // Each payload is the letter's place in the alphabet, so the comparator can tell whether a
    // name still travels with its own payload: "c" goes with 3.
    const uint32_t values[] = {3, 1, 2};
    const char* names[] = {"c", "a", "b"};
    for (int i = 0; i < 3; ++i) {
        array->addEntry(&values[i], QString::fromLatin1(names[i]));
    }
    int calls = 0;
    // The lambda captures nothing; the call counter reaches it through the context pointer.
    array->sortStringEntries(&calls, [](const QString& firstName, const void* first,
                                        const QString& secondName, const void* second, void* context) {
        ++*static_cast<int*>(context);
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, first, sizeof a);
        std::memcpy(&b, second, sizeof b);
        EXPECT_EQ(firstName.toLatin1().at(0) - 'a' + 1, static_cast<int>(a));
        EXPECT_EQ(secondName.toLatin1().at(0) - 'a' + 1, static_cast<int>(b));
        return OrderingOf(b, a);  // largest payload first
    });
    EXPECT_EQ(Names(*array), (QStringList{"c", "b", "a"}));
    EXPECT_GT(calls, 0);
}

TEST(KLArrayString, PlainArrayOperationsAreRefused) {
    auto array = MakeSorted({"b", "a"});
    array->setCount(10);
    EXPECT_EQ(array->count(), 2);
    KLArray& plain = *array;
    // This comparator calls every pair out of order, so a sort that ran would have reason to move
    // entries.
    plain.sortEntries(nullptr, [](const void*, const void*, void*) { return KLOrdering::Descending; });
    int calls = 0;
    plain.enumerateEntries([&](void*, int64_t, bool*) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Names(*array), (QStringList{"a", "b"}));
    // A plain insertion gives a nil name.
    EXPECT_EQ(plain.addEntry(nullptr), 2);
    EXPECT_EQ(array->stringAtIndex(2), std::nullopt);
}

TEST(KLArrayString, CopyOwnsItsOwnNames) {
    auto array = MakeSorted({"one", "two", "three"});
    array->addEntry(nullptr);  // nil name
    std::unique_ptr<KLArrayString> copy = array->copy();
    ASSERT_TRUE(copy);
    // Renaming an entry and then destroying the original shows that the copy depends on neither
    // its names nor its storage.
    array->replaceEntry(nullptr, QStringLiteral("changed"), 0);
    array.reset();
    EXPECT_EQ(Names(*copy), (QStringList{"one", "three", "two", "<nil>"}));
    EXPECT_EQ(PayloadAt(*copy, 1), 2u);

    KLArray& plain = *copy;
    // Copying through the base class must still make a KLArrayString, or the names would be lost.
    std::unique_ptr<KLArray> again = plain.copy();
    ASSERT_NE(dynamic_cast<KLArrayString*>(again.get()), nullptr);
}

TEST(KLArrayString, CopyEntriesGrowsAndReplacesTheHeldNames) {
    auto source = KLArrayString::create(4);
    for (uint32_t i = 0; i < 25; ++i) {
        source->addEntry(&i, QString::number(i));
    }
    auto target = MakeSorted({"old"});
    // The entries are passed as a raw block, and the names come along with the payloads.
    // Destroying the source afterwards shows that the target holds its own strings.
    ASSERT_TRUE(target->copyEntries(source->firstEntry(), 25));
    ASSERT_EQ(target->count(), 25);
    EXPECT_EQ(target->stringAtIndex(24), QStringLiteral("24"));
    EXPECT_EQ(PayloadAt(*target, 24), 24u);
    source.reset();
    EXPECT_EQ(target->stringAtIndex(0), QStringLiteral("0"));
    // A null source is accepted with a count of 0 and empties the array.
    ASSERT_TRUE(target->copyEntries(nullptr, 0));
    EXPECT_EQ(target->count(), 0);
}

TEST(KLArrayString, DeletionDropsEntriesInRange) {
    auto array = MakeSorted({"a", "b", "c", "d"});
    array->deleteEntryAtIndex(9);
    // The two bounds are inclusive and may come in either order: 2 and 1 remove "b" and "c".
    array->deleteEntries(2, 1);
    EXPECT_EQ(Names(*array), (QStringList{"a", "d"}));
    array->deleteAllEntries();
    EXPECT_EQ(array->count(), 0);
    EXPECT_TRUE(array->insertEntryWithSortedString(nullptr, QStringLiteral("e")));
    EXPECT_EQ(Names(*array), (QStringList{"e"}));
}

TEST(KLArrayString, EnumerationGivesNamesAndPayloads) {
    auto array = MakeSorted({"b", "a"});
    array->addEntry(nullptr);
    QStringList names;
    std::vector<uint32_t> payloads;
    // The visitor gets a null pointer for a nil name, while the payload pointer stays readable and
    // gives zeroes.
    array->enumerateEntriesAndStrings([&](const QString* name, void* payload, int64_t, bool*) {
        names.append(name ? *name : QStringLiteral("<nil>"));
        uint32_t value;
        std::memcpy(&value, payload, sizeof value);
        payloads.push_back(value);
    });
    EXPECT_EQ(names, (QStringList{"a", "b", "<nil>"}));
    EXPECT_EQ(payloads, (std::vector<uint32_t>{1, 0, 0}));
}

}  // namespace
