#pragma once

#include "foundation/collections/kl_array.h"

#include <cstdint>
#include <cstring>
#include <memory>

// A run array: entries keyed by a character position (cp), kept in ascending
// order by their owner, closed by a sentinel entry whose cp is the end of the
// covered range (maxCp). Each real entry is a run from its cp to the next
// entry's cp. Stored entries are a 32-bit cp followed by the payload; cps
// compare as signed 32-bit numbers.
//
// Index terms: count() is the number of real entries, index count() is the
// sentinel. The answers at the edges (before the first entry, at maxCp, past
// it, on equal cps) are relied on by the text engine.
class KLArrayCP final : public KLArray {
  public:
    // Lookups that meet several entries at one cp answer the first of them.
    static constexpr uint64_t kFirstOfEqualCps = 1;
    // Shifting after an edit also moves entries that start at the edit point.
    static constexpr uint64_t kShiftEntriesAtEditPoint = 2;
    // The cp answered where there is none (0xFFFFFFFF).
    static constexpr int32_t kNoCp = -1;

    // Starts with only the sentinel (maxCp, zero payload). Null when the
    // payload size is odd or memory runs out.
    static std::unique_ptr<KLArrayCP> create(uint64_t payloadSize, uint64_t initialAllocation, int32_t maxCp,
                                             uint64_t options);

    std::unique_ptr<KLArrayCP> copy() const { return std::unique_ptr<KLArrayCP>(copyCpArray()); }

    uint64_t options() const { return options_; }
    int32_t maxCp() const { return storedCp(usedCount_ - 1); }
    void setMaxCp(int32_t cp) { setStoredCp(usedCount_ - 1, cp); }

    // The entry whose run holds the position: the last entry with cp <= p;
    // maxCp gives the sentinel, a position past it the last real entry, one
    // before the first entry 0.
    int64_t indexOfCp(int32_t cp) const { return static_cast<int64_t>(indexOfCpCore(cp)); }
    int64_t indexOfCp(int32_t cp, int32_t* actualCp) const;
    // indexOfCp only strictly between the first entry's cp and maxCp; the
    // first entry's own cp gives 0; anything else kNotFound.
    int64_t indexOfCpSafe(int32_t cp) const;
    // The first entry with cp at or after the position, possibly the
    // sentinel; kNotFound past maxCp.
    int64_t indexOfCpAfter(int32_t cp) const;
    // The cp of indexOfCpAfter; kNoCp and index kNotFound when that is the
    // sentinel or nothing.
    int32_t cpAfterCp(int32_t cp, int64_t* index = nullptr) const;
    // maxCp at index count(); kNoCp past it.
    int32_t cpAtIndex(int64_t index) const {
        return index >= 0 && static_cast<uint64_t>(index) < usedCount_
                   ? storedCp(static_cast<uint64_t>(index))
                   : kNoCp;
    }
    // Copies the payload and answers the cp; zero bytes and cp 0 at or past
    // count().
    int32_t cpGetEntry(void* buffer, int64_t index) const;

    // callback(int32_t cp, void* payload, int64_t index, bool* stop) for the
    // real entries; payload is null when its size is 0. It must not insert.
    template <class Callback>
    void enumerateEntriesAndCPs(Callback&& callback) {
        enumerateStored([&](uint8_t* stored, void* payload, int64_t index, bool* stop) {
            int32_t cp;
            std::memcpy(&cp, stored, sizeof cp);
            callback(cp, payload, index, stop);
        });
    }

    // Inserts before the stored entry at the index (up to count(), before the
    // sentinel); a null payload inserts zero bytes. False past count() or when
    // memory runs out.
    bool insertEntry(const void* entry, int64_t index, int32_t cp);
    // Opens n slots at the index; slots that had an entry keep a copy of its
    // bytes for the caller to fill, the others are zero.
    bool insertEntries(int64_t n, int64_t index);
    // Sets the cp of a real entry or of the sentinel.
    void replaceCp(int32_t cp, int64_t index);
    void deleteAllEntries() override;
    // Entry n becomes the sentinel with the cp; ignored when n > count().
    void setCount(int64_t n, int32_t maxCp);
    void setCount(int64_t n) override { setCount(n, maxCp()); }
    // Adds delta to the cps of the entries after the edit position, walking
    // down from the sentinel to the start index (kNotFound: found here).
    void adjustCpsAfter(int32_t editCp, int32_t delta, int64_t startIndex = kNotFound);
    // n counts the sentinel: false for n < 1.
    bool copyEntries(const void* entries, int64_t n) override;

    // A run array keeps its entries keyed: plain insertion is refused.
    bool insertEntry(const void* entry, int64_t index) override { return false; }

  private:
    static constexpr uint64_t kCpLength = sizeof(int32_t);

    KLArrayCP(uint64_t payloadSize, uint64_t options)
        : KLArray(payloadSize + kCpLength, kCpLength, 1), options_(options) {}

    KLArray* copyArray() const override { return copyCpArray(); }
    KLArrayCP* copyCpArray() const;

    int32_t storedCp(uint64_t index) const {
        int32_t cp;
        std::memcpy(&cp, storedEntry(index), sizeof cp);
        return cp;
    }
    void setStoredCp(uint64_t index, int32_t cp) { std::memcpy(storedEntry(index), &cp, sizeof cp); }
    void makeSentinel(uint64_t index, int32_t cp);
    uint64_t indexOfCpCore(int32_t cp) const;

    const uint64_t options_;
};
