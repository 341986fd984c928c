/*
 * Keeps entries that each start with a 32-bit cp, closed by a sentinel entry whose cp is the upper
 * limit of the array. The sentinel is stored like the others and counted in usedCount_, so an
 * empty array has one stored entry. Searches are binary and rely on ascending cps; insertions and
 * replaceCp do not check that order, so callers must keep it.
 */
#include "foundation/collections/kl_array_cp.h"

#include <algorithm>
#include <limits>
#include <new>

std::unique_ptr<KLArrayCP> KLArrayCP::create(uint64_t payloadSize, uint64_t initialAllocation, int32_t maxCp,
                                             uint64_t options) {
    constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
    // These limits keep the stored entry length and the extra slot for the sentinel from
    // overflowing. A payload size of 0 is allowed and stores cps alone.
    if (payloadSize % 2 != 0 || payloadSize > kLargest - kCpLength || initialAllocation == kLargest) {
        return nullptr;
    }
    std::unique_ptr<KLArrayCP> array(new (std::nothrow) KLArrayCP(payloadSize, options));
    if (!array || !array->allocateBlock(std::max(initialAllocation + 1, kMinimumAllocation), false)) {
        return nullptr;
    }
    array->usedCount_ = 1;
    array->makeSentinel(0, maxCp);
    return array;
}

KLArrayCP* KLArrayCP::copyCpArray() const {
    // One is taken off because create adds a slot for the sentinel; usedCount_ below then copies
    // the sentinel along with the entries.
    std::unique_ptr<KLArrayCP> copy = create(entryLength(), allocatedCount_ - 1, maxCp(), options_);
    if (!copy || !copy->copyEntries(entries_, static_cast<int64_t>(usedCount_))) {
        return nullptr;
    }
    return copy.release();
}

void KLArrayCP::makeSentinel(uint64_t index, int32_t cp) {
    setStoredCp(index, cp);
    std::memset(storedEntry(index) + kCpLength, 0, entryLength());
}

// Finds the last entry whose cp is not above the given one. With cps 0, 5, 9 and a sentinel at 12,
// cp 7 probes 9, then 5, and gives 1; cp 12 gives the sentinel's index 3, and cp 13 the last real
// entry, 2.
uint64_t KLArrayCP::indexOfCpCore(int32_t cp) const {
    const uint64_t realCount = usedCount_ - 1;
    if (realCount == 0) {
        return 0;
    }
    if (maxCp() < cp) {
        return realCount - 1;
    }
    uint64_t low = 0;
    uint64_t high = usedCount_;
    uint64_t found = 0;
    bool exact = false;
    while (low < high && !exact) {
        const uint64_t mid = (low + high) / 2;
        const int32_t midCp = storedCp(mid);
        exact = midCp == cp;
        found = mid;
        if (midCp < cp) {
            low = mid + 1;
        } else if (midCp > cp) {
            high = mid;
        }
    }
    if (!exact) {
        // A position before the first entry belongs to no run: answer the
        // first one rather than an index below 0.
        found = low > 0 ? low - 1 : 0;
    }
    // The search may land anywhere among equal cps, so step back to the first of them.
    if (options_ & kFirstOfEqualCps) {
        const int32_t foundCp = storedCp(found);
        while (found > 0 && storedCp(found - 1) == foundCp) {
            --found;
        }
    }
    return found;
}

int64_t KLArrayCP::indexOfCp(int32_t cp, int32_t* actualCp) const {
    const int64_t index = indexOfCp(cp);
    if (actualCp) {
        *actualCp = cpAtIndex(index);
    }
    return index;
}

int64_t KLArrayCP::indexOfCpSafe(int32_t cp) const {
    const int32_t firstCp = storedCp(0);
    if (cp == firstCp) {
        return 0;
    }
    // The sentinel's own cp is excluded here, as it lies past the last run.
    return firstCp < cp && cp < maxCp() ? indexOfCp(cp) : kNotFound;
}

int64_t KLArrayCP::indexOfCpAfter(int32_t cp) const {
    if (cp < storedCp(0)) {
        return 0;
    }
    if (cp > maxCp()) {
        return kNotFound;
    }
    if (count() == 0) {
        return 0;
    }
    // The sentinel's cp is at least cp, so the walk ends there at the latest.
    uint64_t index = indexOfCpCore(cp);
    // The search gives the entry at or before cp, so step forward to the first one not below it:
    // with cps 0, 5, 9, cp 7 moves from index 1 to 2.
    while (storedCp(index) < cp) {
        ++index;
    }
    return static_cast<int64_t>(index);
}

int32_t KLArrayCP::cpAfterCp(int32_t cp, int64_t* index) const {
    int64_t found = indexOfCpAfter(cp);
    // An answer equal to count() is the sentinel, which is no real entry.
    if (found == count()) {
        found = kNotFound;
    }
    if (index) {
        *index = found;
    }
    return found == kNotFound ? kNoCp : storedCp(static_cast<uint64_t>(found));
}

int32_t KLArrayCP::cpGetEntry(void* buffer, int64_t index) const {
    getEntry(buffer, index);
    return isIndexInUse(index) ? storedCp(static_cast<uint64_t>(index)) : 0;
}

bool KLArrayCP::insertEntry(const void* entry, int64_t index, int32_t cp) {
    return insertKeyed(index, &cp, entry);
}

bool KLArrayCP::insertEntries(int64_t n, int64_t index) {
    if (n < 0 || index < 0 || index > count()) {
        return false;
    }
    const auto at = static_cast<uint64_t>(index);
    const auto opened = static_cast<uint64_t>(n);
    // Taken before openSlots changes usedCount_. The sentinel counts as kept: with 2 real entries,
    // opening 4 slots at index 1 leaves old bytes in slots 1 and 2 and clears 3 and 4. The caller
    // must then set cps and payloads.
    const uint64_t kept = std::min(opened, usedCount_ - at);
    if (n > 0 && !openSlots(at, opened)) {
        return false;
    }
    // Slots past the old end held no entry.
    std::memset(storedEntry(at + kept), 0, (opened - kept) * storedLength_);
    return true;
}

void KLArrayCP::replaceCp(int32_t cp, int64_t index) {
    // The bound is usedCount_, so index count() is valid and changes the sentinel's cp.
    if (index >= 0 && static_cast<uint64_t>(index) < usedCount_) {
        setStoredCp(static_cast<uint64_t>(index), cp);
    }
}

void KLArrayCP::deleteAllEntries() {
    if (count() > 0) {
        // maxCp() is read before slot 0 is overwritten, so the limit survives.
        makeSentinel(0, maxCp());
        usedCount_ = 1;
    }
}

void KLArrayCP::setCount(int64_t n, int32_t cp) {
    if (n < 0 || n > count()) {
        return;
    }
    // This only shortens: the entry at n is overwritten by the new sentinel, and n equal to
    // count() just renews the existing one.
    makeSentinel(static_cast<uint64_t>(n), cp);
    usedCount_ = static_cast<uint64_t>(n) + 1;
}

void KLArrayCP::adjustCpsAfter(int32_t editCp, int32_t delta, int64_t startIndex) {
    if (delta == 0) {
        return;
    }
    // Widened to 64 bits so that adding 1 to the largest cp cannot overflow.
    const int64_t threshold = (options_ & kShiftEntriesAtEditPoint) ? editCp : int64_t{editCp} + 1;
    if (startIndex == kNotFound) {
        startIndex = threshold > std::numeric_limits<int32_t>::max()
                         ? kNotFound
                         : indexOfCpAfter(static_cast<int32_t>(threshold));
        if (startIndex == kNotFound) {
            return;
        }
    }
    // Walks back from the sentinel, comparing each predecessor before it is shifted. With cps 0,
    // 5, 9, 12, an edit at 5 and delta 3, the result is 0, 5, 12, 15, or 0, 8, 12, 15 with
    // kShiftEntriesAtEditPoint.
    for (uint64_t index = usedCount_ - 1;; --index) {
        // Wrap like the 32-bit positions do rather than overflow.
        setStoredCp(index, static_cast<int32_t>(static_cast<uint32_t>(storedCp(index)) +
                                                static_cast<uint32_t>(delta)));
        if (index == 0 || static_cast<int64_t>(index) <= startIndex || storedCp(index - 1) < threshold) {
            return;
        }
    }
}

bool KLArrayCP::copyEntries(const void* entries, int64_t n) {
    // Here n includes the sentinel, so it is at least 1 and the last entry copied in becomes the
    // new sentinel.
    return n >= 1 && KLArray::copyEntries(entries, n);
}
