/*
 * Stores named entries as raw slots, each holding a pointer to a heap QString followed by the
 * payload bytes. The slot owns its string, so every path that drops or overwrites a slot has to
 * delete the name as well, and a new name is copied before anything is changed. Searching by
 * halves works only while the entries are in case-insensitive name order, which sorted insertion
 * and sorting by name provide; the linear search needs no order.
 */
#include "foundation/collections/kl_array_string.h"

#include "foundation/strings/string_helpers.h"

#include <limits>
#include <new>

namespace {

KLOrdering CompareIgnoringCase(const QString& first, const QString& second) {
    const int order = QString::compare(first, second, Qt::CaseInsensitive);
    return order < 0 ? KLOrdering::Ascending : (order > 0 ? KLOrdering::Descending : KLOrdering::Same);
}

// A heap copy of the name (null for nil); false when memory runs out.
bool CopyName(const std::optional<QString>& string, QString** copy) {
    *copy = string ? new (std::nothrow) QString(*string) : nullptr;
    // A nil name succeeds with a null copy, so false means only that the allocation failed.
    return !string || *copy;
}

}  // namespace

std::unique_ptr<KLArrayString> KLArrayString::create(uint64_t payloadSize, uint64_t initialAllocation) {
    // The upper bound keeps payloadSize + kNameLength, computed in the constructor, from wrapping
    // around to a tiny slot.
    if (payloadSize % 2 != 0 || payloadSize > std::numeric_limits<uint64_t>::max() - kNameLength) {
        return nullptr;
    }
    std::unique_ptr<KLArrayString> array(new (std::nothrow) KLArrayString(payloadSize));
    if (!array || !array->allocateBlock(std::max(initialAllocation, kMinimumAllocation), false)) {
        return nullptr;
    }
    return array;
}

KLArrayString::~KLArrayString() {
    releaseNames(0, usedCount_);
}

KLArrayString* KLArrayString::copyStringArray() const {
    // Asks for as much room as this array has allocated, not just used; a copy that fails halfway
    // is freed by the unique_ptr along with the names it already holds.
    std::unique_ptr<KLArrayString> copy = create(entryLength(), allocatedCount_);
    if (!copy || !copy->copyEntries(entries_, static_cast<int64_t>(usedCount_))) {
        return nullptr;
    }
    return copy.release();
}

const QString& KLArrayString::nameOrEmpty(const uint8_t* stored) {
    static const QString empty;
    const QString* name = nameIn(stored);
    return name ? *name : empty;
}

void KLArrayString::releaseNames(uint64_t index, uint64_t n) {
    for (uint64_t i = index; i < index + n; ++i) {
        delete nameAt(i);
    }
}

std::optional<QString> KLArrayString::stringAtIndex(int64_t index) const {
    const QString* name = isIndexInUse(index) ? nameAt(static_cast<uint64_t>(index)) : nullptr;
    return name ? std::optional<QString>(*name) : std::nullopt;
}

std::optional<QString> KLArrayString::stringAndEntry(void* buffer, int64_t index) const {
    if (buffer) {
        getEntry(buffer, index);
    }
    return stringAtIndex(index);
}

bool KLArrayString::findString(const QString& string, bool isSorted, int64_t* index) const {
    int64_t place = kNotFound;
    bool found = false;
    if (string.isEmpty()) {
        // Nothing to look for.
    } else if (isSorted) {
        uint64_t low = 0;
        uint64_t high = usedCount_;
        // With "a", "c", "e" and a search for "d": mid 1 is "c", so low becomes 2; mid 2 is "e",
        // so high becomes 2, and the insertion place is 2. Among equal names the answer is
        // whichever the halving meets, not necessarily the first.
        while (low < high && !found) {
            const uint64_t mid = (low + high) / 2;
            const QString* name = nameAt(mid);
            // A nil name sorts before every other name.
            const int order = name ? QString::compare(string, *name, Qt::CaseInsensitive) : 1;
            found = order == 0;
            if (order < 0) {
                high = mid;
            } else {
                low = found ? mid : mid + 1;
            }
        }
        place = static_cast<int64_t>(low);
    } else {
        place = count();
        for (uint64_t i = 0; i < usedCount_ && !found; ++i) {
            const QString* name = nameAt(i);
            // Nil names are passed over here, so they match nothing.
            found = name && isFuzzyEqualToString(string, *name);
            place = found ? static_cast<int64_t>(i) : place;
        }
    }
    if (index) {
        *index = place;
    }
    return found;
}

bool KLArrayString::insertEntry(const void* entry, const std::optional<QString>& string, int64_t index) {
    QString* name = nullptr;
    if (index < 0 || index > count() || !CopyName(string, &name)) {
        return false;
    }
    // The slot takes over the pointer only when the insertion succeeds; otherwise the copy is
    // still ours to delete.
    if (!insertKeyed(index, &name, entry)) {
        delete name;
        return false;
    }
    return true;
}

bool KLArrayString::insertEntryWithSortedString(const void* entry, const QString& string) {
    int64_t index = 0;
    findString(string, true, &index);
    // An empty name leaves index at kNotFound, and the test on the left keeps it from reaching
    // insertEntry.
    return !string.isEmpty() && insertEntry(entry, string, index);
}

bool KLArrayString::replaceEntry(const void* entry, const std::optional<QString>& string, int64_t index) {
    if (!string) {
        deleteEntryAtIndex(index);
        return true;
    }
    if (index == count()) {
        return insertEntry(entry, string, index);
    }
    QString* name = nullptr;
    // The copy is made before the old name is deleted, so a failed allocation leaves the entry as
    // it was.
    if (!isIndexInUse(index) || !CopyName(string, &name)) {
        return false;
    }
    const auto at = static_cast<uint64_t>(index);
    delete nameAt(at);
    setNameAt(at, name);
    if (entry) {
        replaceEntryAtIndex(index, entry);
    }
    return true;
}

void KLArrayString::deleteEntries(int64_t n, int64_t index) {
    if (const uint64_t deleted = deletableCount(n, index)) {
        // Names go first, while the slots still hold their pointers; closing the gap moves later
        // entries over them.
        releaseNames(static_cast<uint64_t>(index), deleted);
        closeSlots(static_cast<uint64_t>(index), deleted);
    }
}

void KLArrayString::deleteAllEntries() {
    releaseNames(0, usedCount_);
    // Without the zero count the destructor would delete the same names a second time.
    usedCount_ = 0;
}

bool KLArrayString::copyEntries(const void* entries, int64_t n) {
    if (n < 0) {
        return false;
    }
    const auto wanted = static_cast<uint64_t>(n);
    // Grows only when needed, and the entries in use are passed along because their names are
    // still owned and are released slot by slot later.
    if (wanted > allocatedCount_ && !reserve(wanted, usedCount_)) {
        return false;
    }
    return copyEntriesInPlace(static_cast<const uint8_t*>(entries), wanted);
}

// Slot by slot, so that a source inside this very block is read before its
// names are released.
bool KLArrayString::copyEntriesInPlace(const uint8_t* entries, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* source = entries + i * storedLength_;
        QString* name = nullptr;
        // On failure the slots before i already hold new entries and stay; the old names from i on
        // are released and the count is cut to i, so no slot in use has a dangling name.
        if (const QString* sourceName = nameIn(source); sourceName && !CopyName(*sourceName, &name)) {
            releaseNames(i, usedCount_ > i ? usedCount_ - i : 0);
            usedCount_ = i;
            return false;
        }
        // Slots at or past the old count hold no owned name, so whatever bytes lie there must not
        // be deleted. The old name goes last, after the source has been read, and memmove allows
        // source and target to be the same slot.
        QString* old = i < usedCount_ ? nameAt(i) : nullptr;
        std::memmove(storedEntry(i) + kNameLength, source + kNameLength, entryLength());
        setNameAt(i, name);
        delete old;
    }
    // Copying 2 entries over 5 leaves slots 2 to 4 with names that nothing else would free.
    if (usedCount_ > n) {
        releaseNames(n, usedCount_ - n);
    }
    usedCount_ = n;
    return true;
}

void KLArrayString::sortStringEntries() {
    sortStringEntries(nullptr, [](const QString& first, const void*, const QString& second, const void*,
                                  void*) { return CompareIgnoringCase(first, second); });
}
