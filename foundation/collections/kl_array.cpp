/*
 * Manages the single block behind an array of fixed-size entries: allocation, growth, shifting and
 * bulk copying. Insertions open a gap through openSlots, which may move everything to a larger
 * block, and then fill it; deletions close the gap and keep the block's size. usedCount_ includes
 * any sentinel while count() leaves it out, so range checks against count() protect the sentinel.
 */
#include "foundation/collections/kl_array.h"

#include "foundation/logging/log_entry.h"

#include <new>

namespace {

// A block of `entries` entries; null, logged like any failed allocation, when
// its size does not fit 64 bits.
uint8_t* AllocateEntries(uint64_t entries, uint64_t entryLength, bool clear = false) {
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(entries, entryLength, &bytes)) {
        LogString(
            QStringLiteral("Allocation failed for %1 entries of %2 bytes.").arg(entries).arg(entryLength));
        return nullptr;
    }
    return static_cast<uint8_t*>(clear ? AllocateAndClearMemory(bytes) : AllocateMemory(bytes));
}

// Room for at least `needed` entries: the shortfall or a quarter of the old
// room, at least 10 more. False on overflow.
bool GrownAllocation(uint64_t allocation, uint64_t needed, uint64_t* grown) {
    // Needed must exceed the allocation, or the subtraction wraps. Room for 10 with 11 needed
    // grows to 20; room for 100 with 101 needed grows by a quarter to 125.
    const uint64_t step = std::max(needed - allocation, std::max<uint64_t>(allocation / 4, 10));
    return !__builtin_add_overflow(allocation, step, grown);
}

}  // namespace

std::unique_ptr<KLArray> KLArray::create(uint64_t entrySize, uint64_t initialAllocation, bool useAllEntries) {
    if (entrySize == 0 || entrySize % 2 != 0 || (useAllEntries && initialAllocation == 0)) {
        return nullptr;
    }
    std::unique_ptr<KLArray> array(new (std::nothrow) KLArray(entrySize, 0, 0));
    const uint64_t allocation =
        useAllEntries ? initialAllocation : std::max(initialAllocation, kMinimumAllocation);
    if (!array || !array->allocateBlock(allocation, useAllEntries)) {
        return nullptr;
    }
    if (useAllEntries) {
        array->usedCount_ = allocation;
    }
    return array;
}

KLArray::~KLArray() {
    std::free(entries_);
}

KLArray* KLArray::copyArray() const {
    std::unique_ptr<KLArray> copy = create(storedLength_, allocatedCount_);
    if (!copy || !copy->copyEntries(entries_, static_cast<int64_t>(usedCount_))) {
        return nullptr;
    }
    return copy.release();
}

bool KLArray::allocateBlock(uint64_t allocation, bool clear) {
    // Overwrites entries_ without freeing it, so this is for an array that has no block yet.
    entries_ = AllocateEntries(allocation, storedLength_, clear);
    allocatedCount_ = entries_ ? allocation : 0;
    return entries_ != nullptr;
}

bool KLArray::reserve(uint64_t allocation, uint64_t keptEntries) {
    // The new block is obtained before the old one is touched, so a failure leaves the array as it
    // was.
    uint8_t* block = AllocateEntries(allocation, storedLength_);
    if (!block) {
        return false;
    }
    std::memcpy(block, entries_, keptEntries * storedLength_);
    std::free(entries_);
    entries_ = block;
    allocatedCount_ = allocation;
    return true;
}

uint8_t* KLArray::openSlots(uint64_t index, uint64_t n) {
    uint64_t needed = 0;
    if (__builtin_add_overflow(usedCount_, n, &needed)) {
        return nullptr;
    }
    // With 5 entries used, opening 1 slot at index 3 moves 2 entries and leaves 1 slot with its
    // old bytes. An index beyond usedCount_ would make this subtraction wrap.
    const uint64_t moved = usedCount_ - index;
    const uint64_t kept = std::min(n, moved);
    if (needed <= allocatedCount_) {
        if (moved > 0) {
            std::memmove(storedEntry(index + n), storedEntry(index), moved * storedLength_);
        }
    } else {
        // Copy straight into the grown block, each part to its final place.
        uint64_t allocation = 0;
        if (!GrownAllocation(allocatedCount_, needed, &allocation)) {
            return nullptr;
        }
        uint8_t* block = AllocateEntries(allocation, storedLength_);
        if (!block) {
            return nullptr;
        }
        std::memcpy(block, entries_, index * storedLength_);
        std::memcpy(block + (index + n) * storedLength_, storedEntry(index), moved * storedLength_);
        // Repeats what the in-place move leaves behind, so opened slots hold the same old bytes on
        // both paths. The old block must live until here because storedEntry still reads from it.
        std::memcpy(block + index * storedLength_, storedEntry(index), kept * storedLength_);
        std::free(entries_);
        entries_ = block;
        allocatedCount_ = allocation;
    }
    usedCount_ = needed;
    return storedEntry(index);
}

void KLArray::closeSlots(uint64_t index, uint64_t n) {
    // The tail that moves down includes a sentinel, if there is one. The caller ensures that index
    // + n does not exceed usedCount_.
    std::memmove(storedEntry(index), storedEntry(index + n), (usedCount_ - index - n) * storedLength_);
    usedCount_ -= n;
}

uint64_t KLArray::deletableCount(int64_t n, int64_t index) const {
    if (n <= 0 || !isIndexInUse(index)) {
        return 0;
    }
    // Asking for 10 deletions at index 3 of 5 entries gives 2.
    return static_cast<uint64_t>(std::min(n, count() - index));
}

bool KLArray::insertKeyed(int64_t index, const void* key, const void* payload) {
    if (index < 0 || index > count()) {
        return false;
    }
    // An index equal to count() opens the slot in front of a sentinel, which moves up by one.
    uint8_t* slot = openSlots(static_cast<uint64_t>(index), 1);
    if (!slot) {
        return false;
    }
    if (payloadOffset_ > 0) {
        std::memcpy(slot, key, payloadOffset_);
    }
    if (payload) {
        std::memcpy(slot + payloadOffset_, payload, entryLength());
    } else {
        std::memset(slot + payloadOffset_, 0, entryLength());
    }
    return true;
}

bool KLArray::insertEntry(const void* entry, int64_t index) {
    return insertKeyed(index, nullptr, entry);
}

void KLArray::deleteEntries(int64_t n, int64_t index) {
    if (const uint64_t deleted = deletableCount(n, index)) {
        closeSlots(static_cast<uint64_t>(index), deleted);
    }
}

void KLArray::deleteAllEntries() {
    usedCount_ = 0;
}

void KLArray::setCount(int64_t n) {
    // Negative counts are raised to 0 before the cast, which would otherwise turn them into huge
    // values.
    const uint64_t target = std::min(static_cast<uint64_t>(std::max<int64_t>(n, 0)), allocatedCount_);
    if (target > usedCount_) {
        // Deleted entries leave their bytes in the block, so newly exposed slots must be cleared.
        std::memset(storedEntry(usedCount_), 0, (target - usedCount_) * storedLength_);
    }
    usedCount_ = target;
}

bool KLArray::copyEntries(const void* entries, int64_t n) {
    if (n < 0) {
        return false;
    }
    const auto wanted = static_cast<uint64_t>(n);
    // No old entries are kept because all of them are about to be replaced.
    if (wanted > allocatedCount_ && !reserve(wanted, 0)) {
        return false;
    }
    if (wanted > 0) {
        std::memmove(entries_, entries, wanted * storedLength_);
    }
    usedCount_ = wanted;
    return true;
}
