#pragma once

#include "foundation/collections/kl_array.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

// A small table keyed by name: each entry pairs a string (owned by the array,
// may be nil) with a fixed-size payload. Kept in insertion order, or in name
// order by callers that only insert sorted or sort. Names compare ignoring
// case; a nil name sorts before every other name in searches and counts as
// the empty string when sorting.
class KLArrayString final : public KLArray {
  public:
    static std::unique_ptr<KLArrayString> create(uint64_t payloadSize, uint64_t initialAllocation = 0);
    ~KLArrayString() override;

    // The copy holds its own strings; null when memory runs out.
    std::unique_ptr<KLArrayString> copy() const { return std::unique_ptr<KLArrayString>(copyStringArray()); }

    // nullopt for a nil name and at or past the count.
    std::optional<QString> stringAtIndex(int64_t index) const;
    // The name, and a copy of the payload when a buffer is given (zero bytes
    // at or past the count).
    std::optional<QString> stringAndEntry(void* buffer, int64_t index) const;

    // callback(const QString* name, void* payload, int64_t index, bool* stop);
    // the name is null when nil, the payload null when its size is 0. It must
    // not insert.
    template <class Callback>
    void enumerateEntriesAndStrings(Callback&& callback) {
        enumerateStored([&](uint8_t* stored, void* payload, int64_t index, bool* stop) {
            callback(static_cast<const QString*>(nameIn(stored)), payload, index, stop);
        });
    }

    // Case-insensitive lookup: binary when sorted, else linear. Not found
    // gives the insertion place (sorted) or count() (unsorted); an empty name
    // gives false and kNotFound.
    bool findString(const QString& string, bool isSorted, int64_t* index = nullptr) const;

    // The slot gets a copy of the name and of the payload (zero bytes for a
    // null payload). False past the count or when memory runs out.
    bool insertEntry(const void* entry, const std::optional<QString>& string, int64_t index);
    bool insertEntry(const void* entry, int64_t index) override {
        return insertEntry(entry, std::nullopt, index);
    }
    int64_t addEntry(const void* entry, const std::optional<QString>& string) {
        return insertEntry(entry, string, count()) ? count() - 1 : kNotFound;
    }
    using KLArray::addEntry;
    // Inserts before an equal name or before the first name sorting after it;
    // an empty name inserts nothing and answers false.
    bool insertEntryWithSortedString(const void* entry, const QString& string);
    // A nil name deletes the entry (true); index count() appends; otherwise the
    // name is replaced and the payload copied when given. False past the count.
    bool replaceEntry(const void* entry, const std::optional<QString>& string, int64_t index);

    void deleteEntries(int64_t n, int64_t index) override;
    void deleteAllEntries() override;
    // Copies the names and payloads of n stored entries (name, then payload);
    // when a name cannot be copied the count stops there and the answer is
    // false.
    bool copyEntries(const void* entries, int64_t n) override;
    // The count follows the entries only.
    void setCount(int64_t n) override {}

    // comparator(const QString& firstName, const void* firstPayload, const
    // QString& secondName, const void* secondPayload, void* context) answers
    // a KLOrdering; payload pointers are null when their size is 0.
    template <class Comparator>
    void sortStringEntries(void* context, Comparator&& comparator) {
        const bool hasPayload = entryLength() != 0;
        shellSort([&](const uint8_t* first, const uint8_t* second) {
            return comparator(nameOrEmpty(first), hasPayload ? first + kNameLength : nullptr,
                              nameOrEmpty(second), hasPayload ? second + kNameLength : nullptr,
                              context) == KLOrdering::Descending;
        });
    }
    // Sorts by name ignoring case.
    void sortStringEntries();

  private:
    static constexpr uint64_t kNameLength = sizeof(QString*);

    explicit KLArrayString(uint64_t payloadSize) : KLArray(payloadSize + kNameLength, kNameLength, 0) {
        nullWithoutPayload_ = true;
    }

    KLArray* copyArray() const override { return copyStringArray(); }
    KLArrayString* copyStringArray() const;

    static QString* nameIn(const uint8_t* stored) {
        QString* name;
        std::memcpy(&name, stored, sizeof name);
        return name;
    }
    static const QString& nameOrEmpty(const uint8_t* stored);
    QString* nameAt(uint64_t index) const { return nameIn(storedEntry(index)); }
    void setNameAt(uint64_t index, QString* name) { std::memcpy(storedEntry(index), &name, sizeof name); }
    void releaseNames(uint64_t index, uint64_t n);
    bool copyEntriesInPlace(const uint8_t* entries, uint64_t n);
};
