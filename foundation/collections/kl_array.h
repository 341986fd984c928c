#pragma once

#include "foundation/logging/log_entry.h"
#include "platform/base/platform_types.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// A growable array of fixed-size plain entries held in one block. Entries are
// copied in and out as bytes and never looked into, except by a sort's
// comparator. A pointer to an entry stays valid until the next insertion,
// deletion or sort. Entries are aligned no further than their size allows
// (keyed entries often only to 2 bytes): read wide fields with memcpy.
//
// Out-of-range indexes are never an error: reads clamp or give zero bytes,
// writes and deletions are ignored, insertions answer false.
class KLArray {
  public:
    // Null when the size is 0 or odd, when all entries are to be used and the
    // allocation is 0, or when the block cannot be had. Without useAllEntries
    // the array starts empty with room for at least 10 entries; with it the
    // count equals the allocation at once and the entries are zero.
    static std::unique_ptr<KLArray> create(uint64_t entrySize, uint64_t initialAllocation = 0,
                                           bool useAllEntries = false);
    virtual ~KLArray();
    KLArray(const KLArray&) = delete;
    KLArray& operator=(const KLArray&) = delete;

    // A copy of the same class with the same entries and room; null when
    // memory runs out.
    std::unique_ptr<KLArray> copy() const { return std::unique_ptr<KLArray>(copyArray()); }

    int64_t count() const { return static_cast<int64_t>(usedCount_ - sentinelCount_); }
    uint64_t entryLength() const { return storedLength_ - payloadOffset_; }
    int64_t allocatedCount() const { return static_cast<int64_t>(allocatedCount_); }

    // The first or last stored entry; null when nothing is stored.
    void* firstEntry() const { return usedCount_ ? entries_ : nullptr; }
    void* lastEntry() const { return usedCount_ ? storedEntry(usedCount_ - 1) : nullptr; }

    // The entry at the index clamped to the last one; an empty array gives its
    // first slot.
    void* entryAtIndex(int64_t index) const {
        if (nullWithoutPayload_ && entryLength() == 0) {
            return nullptr;
        }
        const uint64_t last = count() > 0 ? static_cast<uint64_t>(count()) - 1 : 0;
        return storedEntry(std::min(static_cast<uint64_t>(index), last)) + payloadOffset_;
    }

    // Copies the entry into the buffer; zero bytes at or past the count.
    void getEntry(void* buffer, int64_t index) const {
        if (isIndexInUse(index)) {
            std::memcpy(buffer, storedEntry(static_cast<uint64_t>(index)) + payloadOffset_, entryLength());
        } else {
            std::memset(buffer, 0, entryLength());
        }
    }

    // callback(void* entry, int64_t index, bool* stop) for the entries from 0
    // up while the index is below the count, read again before each call. It
    // must not insert entries. Arrays with keyed entries offer their own walk.
    template <class Callback>
    void enumerateEntries(Callback&& callback) {
        if (payloadOffset_ == 0) {
            enumerateStored([&](uint8_t* stored, void*, int64_t index, bool* stop) {
                callback(static_cast<void*>(stored), index, stop);
            });
        }
    }

    // Appends a copy of the entry; its index, or kNotFound when it failed.
    int64_t addEntry(const void* entry) { return insertEntry(entry, count()) ? count() - 1 : kNotFound; }

    // False when the index is past the count or the block cannot grow. A null
    // entry inserts zero bytes.
    virtual bool insertEntry(const void* entry, int64_t index);

    // Copies the entry over the one at the index; nothing at or past the count.
    void replaceEntryAtIndex(int64_t index, const void* entry) {
        if (isIndexInUse(index)) {
            std::memcpy(storedEntry(static_cast<uint64_t>(index)) + payloadOffset_, entry, entryLength());
        }
    }

    void deleteEntryAtIndex(int64_t index) { deleteEntries(1, index); }
    // Deletes up to n entries from the index; nothing at or past the count.
    virtual void deleteEntries(int64_t n, int64_t index);
    // The count becomes 0; the block stays for reuse.
    virtual void deleteAllEntries();
    // The count becomes the smaller of n and the allocation; slots this
    // exposes are zero.
    virtual void setCount(int64_t n);
    // The count becomes n and n entries are copied in from the pointer; the
    // block grows when it is too small. False, with nothing changed, when it
    // cannot.
    virtual bool copyEntries(const void* entries, int64_t n);

    // Shell sort in place. comparator(const void* first, const void* second,
    // void* context) answers a KLOrdering; a pair is swapped only when it
    // answers Descending. Nothing happens for arrays with keyed entries.
    template <class Comparator>
    void sortEntries(void* context, Comparator&& comparator) {
        if (payloadOffset_ != 0) {
            return;
        }
        shellSort([&](const uint8_t* first, const uint8_t* second) {
            return comparator(static_cast<const void*>(first), static_cast<const void*>(second), context) ==
                   KLOrdering::Descending;
        });
    }

  protected:
    static constexpr uint64_t kMinimumAllocation = 10;

    KLArray(uint64_t storedLength, uint64_t payloadOffset, uint64_t sentinelCount)
        : storedLength_(storedLength), payloadOffset_(payloadOffset), sentinelCount_(sentinelCount) {}

    virtual KLArray* copyArray() const;

    bool allocateBlock(uint64_t allocation, bool clear);
    uint8_t* storedEntry(uint64_t index) const { return entries_ + index * storedLength_; }
    bool isIndexInUse(int64_t index) const { return index >= 0 && index < count(); }
    // callback(uint8_t* stored, void* payload, int64_t index, bool* stop) for
    // the entries in use, from the block as it was at the start; the payload
    // is null when its size is 0.
    template <class Callback>
    void enumerateStored(Callback&& callback) {
        uint8_t* const block = entries_;
        bool stop = false;
        for (int64_t i = 0; i < count() && !stop; ++i) {
            uint8_t* stored = block + static_cast<uint64_t>(i) * storedLength_;
            callback(stored, entryLength() ? static_cast<void*>(stored + payloadOffset_) : nullptr, i, &stop);
        }
    }
    // Opens n stored slots at the index (at most the stored count), growing
    // the block when needed; null when it cannot. Slots that had an entry keep
    // its bytes; the caller fills the others.
    uint8_t* openSlots(uint64_t index, uint64_t n);
    // Inserts one stored entry made of the key (payloadOffset_ bytes) and the
    // payload, zero bytes for a null payload; false for an index past the
    // count or when memory runs out.
    bool insertKeyed(int64_t index, const void* key, const void* payload);
    void closeSlots(uint64_t index, uint64_t n);
    // How many of n entries from the index can be deleted: 0 when the index
    // is out of range.
    uint64_t deletableCount(int64_t n, int64_t index) const;
    // Replaces the block by one of the given room that keeps the first
    // keptEntries stored entries.
    bool reserve(uint64_t allocation, uint64_t keptEntries);

    // Swaps the stored entries j - 1 and j - 1 + gap while isAfter(first,
    // second) holds, for gaps 2^k - 1 down to 1.
    template <class IsAfter>
    void shellSort(IsAfter&& isAfter) {
        if (usedCount_ < 2) {
            return;
        }
        void* buffer = AllocateMemory(storedLength_);
        if (!buffer) {
            return;
        }
        // Common entry sizes get swaps of a fixed size.
        switch (storedLength_) {
            case 4:
                shellSortPasses<4>(isAfter, buffer);
                break;
            case 8:
                shellSortPasses<8>(isAfter, buffer);
                break;
            case 12:
                shellSortPasses<12>(isAfter, buffer);
                break;
            default:
                shellSortPasses<0>(isAfter, buffer);
                break;
        }
        std::free(buffer);
    }

    uint64_t usedCount_ = 0;
    uint64_t allocatedCount_ = 0;
    const uint64_t storedLength_;
    uint8_t* entries_ = nullptr;
    // Keyed subclasses store a key before each payload and may keep a
    // sentinel entry after the real ones.
    const uint64_t payloadOffset_;
    const uint64_t sentinelCount_;
    bool nullWithoutPayload_ = false;

  private:
    // kLength is the stored entry length, or 0 for one known only at run time.
    template <uint64_t kLength, class IsAfter>
    void shellSortPasses(IsAfter& isAfter, void* buffer) {
        const uint64_t length = kLength ? kLength : storedLength_;
        for (uint64_t gap = std::bit_floor(usedCount_) - 1; gap > 0; gap /= 2) {
            for (uint64_t i = 1; i + gap <= usedCount_; ++i) {
                for (uint64_t j = i;; j -= gap) {
                    uint8_t* first = entries_ + (j - 1) * length;
                    uint8_t* second = first + gap * length;
                    if (!isAfter(static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second))) {
                        break;
                    }
                    std::memcpy(buffer, first, length);
                    std::memcpy(first, second, length);
                    std::memcpy(second, buffer, length);
                    if (j <= gap) {
                        break;
                    }
                }
            }
        }
    }
};

// Sorts with a plain function that answers whether the first entry sorts after
// the second.
inline void SortDynamicArray(KLArray& array,
                             bool (*isAfter)(const void* first, const void* second, void* context),
                             void* context) {
    array.sortEntries(context, [isAfter](const void* first, const void* second, void* sortContext) {
        return isAfter(first, second, sortContext) ? KLOrdering::Descending : KLOrdering::Ascending;
    });
}
