#include "register/model/text_storage_map.h"
#include "register/model/transaction.h"
#include "register/model/transaction_order_rules.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kMissingRank = std::numeric_limits<int32_t>::max();

// The values of one row that its order depends on, with its texts replaced by
// their ranks, so that sorting a long list compares numbers only.
struct SortKey {
    int64_t amount_;
    uint64_t entryTime_;
    uint64_t modificationTime_;
    uint64_t checkNumber_;
    DayIndex date_;
    TransactionType type_;
    ClearState clearState_;
    int32_t nameRank;
    int32_t memoRank;
    int32_t typeRank;
    uint32_t index;
    bool tax_;
    bool voided_;

    int64_t amount() const { return amount_; }
    uint64_t entryTime() const { return entryTime_; }
    uint64_t modificationTime() const { return modificationTime_; }
    uint64_t checkNumber() const { return checkNumber_; }
    DayIndex date() const { return date_; }
    TransactionType type() const { return type_; }
    ClearState clearState() const { return clearState_; }
    bool tax() const { return tax_; }
    bool voided() const { return voided_; }
};

KLOrdering NameOrder(const SortKey& a, const SortKey& b) {
    return OrderingOf(a.nameRank, b.nameRank);
}

KLOrdering MemoOrder(const SortKey& a, const SortKey& b) {
    return OrderingOf(a.memoRank, b.memoRank);
}

KLOrdering TypeNameOrder(const SortKey& a, const SortKey& b) {
    return OrderingOf(a.typeRank, b.typeRank);
}

// Ranks of texts in the order CompareTexts gives them: texts equal ignoring
// case share a rank, a missing text ranks last. Rows of one file share their
// texts' storage, so most texts are recognised by it without hashing.
class TextRanks {
  public:
    // The number standing for the text until ranks() is called.
    int32_t enter(const std::optional<QString>& text) {
        if (!text) {
            return kMissingRank;
        }
        if (const int32_t* found = byStorage_.find(*text)) {
            return *found;
        }
        auto place = byText_.find(*text);
        if (place == byText_.end()) {
            place = byText_.insert(*text, int32_t(texts_.size()));
            texts_.push_back(*text);
        }
        byStorage_.insert(*text, place.value());
        return place.value();
    }

    // For each number enter() gave, its rank.
    std::vector<int32_t> ranks() const {
        std::vector<int32_t> order(texts_.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = int32_t(i);
        }
        std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
            return QString::compare(texts_[size_t(a)], texts_[size_t(b)], Qt::CaseInsensitive) < 0;
        });
        std::vector<int32_t> ranks(texts_.size());
        int32_t rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && QString::compare(texts_[size_t(order[i - 1])], texts_[size_t(order[i])],
                                          Qt::CaseInsensitive) != 0) {
                ++rank;
            }
            ranks[size_t(order[i])] = rank;
        }
        return ranks;
    }

  private:
    TextStorageMap byStorage_;
    QHash<QString, int32_t> byText_;
    std::vector<QString> texts_;
};

// The ranks of the fifteen type names.
std::vector<int32_t> TypeRanks() {
    TextRanks texts;
    std::vector<int32_t> entered;
    for (const std::optional<QString>& name : g_typeNames) {
        entered.push_back(texts.enter(name));
    }
    const std::vector<int32_t> ranks = texts.ranks();
    for (int32_t& rank : entered) {
        rank = rank == kMissingRank ? kMissingRank : ranks[size_t(rank)];
    }
    return entered;
}

void ApplyRanks(std::vector<SortKey>& keys, const TextRanks& texts, int32_t SortKey::*field) {
    const std::vector<int32_t> ranks = texts.ranks();
    for (SortKey& key : keys) {
        if (key.*field != kMissingRank) {
            key.*field = ranks[size_t(key.*field)];
        }
    }
}

std::vector<SortKey> KeysOf(const PRTransactionList& rows, bool withMemos) {
    const std::vector<int32_t> typeRanks = TypeRanks();
    TextRanks names;
    TextRanks memos;
    std::vector<SortKey> keys;
    keys.reserve(size_t(rows.size()));
    constexpr qsizetype kAhead = 12;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The rows lie scattered in memory once the list was sorted otherwise.
        if (i + kAhead < rows.size()) {
            const char* ahead = reinterpret_cast<const char*>(rows[i + kAhead].get());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const PRTransaction& row = *rows[i];
        const TransactionType type = row.type();
        keys.push_back({row.amount(), row.entryTime(), row.modificationTime(), row.checkNumber(), row.date(),
                        type, row.clearState(), names.enter(row.name()),
                        withMemos ? memos.enter(row.memo()) : 0,
                        type >= 0 && type < kTypeCount ? typeRanks[size_t(type)] : kMissingRank, uint32_t(i),
                        row.tax(), row.voided()});
    }
    ApplyRanks(keys, names, &SortKey::nameRank);
    if (withMemos) {
        ApplyRanks(keys, memos, &SortKey::memoRank);
    }
    return keys;
}

// The leading steps of a row's order packed into 128 bits, high bits first:
// rows whose heads differ are ordered by their heads alone; rows with equal
// heads agree in every step packed and go through the whole comparison. A
// step that no longer fits ends the head.
class HeadPacker {
  public:
    // False once the head is full; every later step is left out. The value
    // must lie below 2 to the bits.
    [[gnu::always_inline]] bool add(uint64_t value, int bits) {
        if (bits == 0) {
            return !full_;
        }
        if (full_ || bits > free_) {
            full_ = true;
            return false;
        }
        const int inFirst = std::max(0, free_ - 64);
        if (bits <= inFirst) {
            high_ |= value << (inFirst - bits);
        } else {
            const int low = bits - inFirst;
            if (inFirst > 0) {
                high_ |= value >> low;
            }
            low_ |= low == 64 ? value : (value & ((uint64_t(1) << low) - 1)) << (std::min(64, free_) - low);
        }
        free_ -= bits;
        return true;
    }
    uint64_t high() const { return high_; }
    uint64_t low() const { return low_; }
    // Every step went in: the head alone gives the order.
    bool complete() const { return !full_; }
    int usedBits() const { return 128 - free_; }

  private:
    uint64_t high_ = 0;
    uint64_t low_ = 0;
    int free_ = 128;
    bool full_ = false;
};

// Bits enough for every value from 0 to largest.
int BitsFor(uint64_t largest) {
    return largest == 0 ? 0 : 64 - __builtin_clzll(largest);
}

uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - uint64_t(value) : uint64_t(value);
}

// The ranges the values of one list take, so that each step of the head
// takes only the bits its values need there.
struct Ranges {
    explicit Ranges(const std::vector<SortKey>& keys) {
        if (keys.empty()) {
            return;
        }
        int32_t lastDate = keys.front().date_;
        uint64_t lastEntry = keys.front().entryTime_;
        uint64_t lastChange = keys.front().modificationTime_;
        int32_t lastType = keys.front().type_;
        firstDate = lastDate;
        firstEntry = lastEntry;
        firstChange = lastChange;
        firstType = lastType;
        uint64_t check = 0;
        uint64_t amount = 0;
        for (const SortKey& key : keys) {
            firstDate = std::min(firstDate, key.date_);
            lastDate = std::max(lastDate, key.date_);
            firstEntry = std::min(firstEntry, key.entryTime_);
            lastEntry = std::max(lastEntry, key.entryTime_);
            firstChange = std::min(firstChange, key.modificationTime_);
            lastChange = std::max(lastChange, key.modificationTime_);
            firstType = std::min(firstType, key.type_);
            lastType = std::max(lastType, key.type_);
            if (key.type_ == kTypeCheck && int64_t(key.checkNumber_) > 0) {
                check = std::max(check, key.checkNumber_);
            }
            amount = std::max(amount, Magnitude(key.amount_));
            if (key.nameRank != kMissingRank) {
                names = std::max(names, key.nameRank + 1);
            }
            if (key.memoRank != kMissingRank) {
                memos = std::max(memos, key.memoRank + 1);
            }
        }
        dateBits = BitsFor(uint64_t(int64_t(lastDate) - firstDate));
        entryBits = BitsFor(lastEntry - firstEntry);
        changeBits = BitsFor(lastChange - firstChange);
        typeBits = BitsFor(uint64_t(int64_t(lastType) - firstType));
        checkBits = BitsFor(check);
        amountBits = BitsFor(amount);
        nameBits = BitsFor(uint64_t(names));
        memoBits = BitsFor(uint64_t(memos));
    }

    // A missing text ranks after every text.
    static uint64_t Rank(int32_t rank, int32_t count) {
        return uint64_t(rank == kMissingRank ? count : rank);
    }

    int32_t firstDate = 0;
    uint64_t firstEntry = 0;
    uint64_t firstChange = 0;
    int32_t firstType = 0;
    int32_t names = 0;
    int32_t memos = 0;
    int dateBits = 0;
    int entryBits = 0;
    int changeBits = 0;
    int typeBits = 0;
    int checkBits = 0;
    int amountBits = 0;
    int nameBits = 0;
    int memoBits = 0;
};

// The # column as CompareNumberColumn orders it: checks by number (positive
// numbers by size, then the others), debits, deposits, then the named types
// by the rank of their names. Only for types of the table.
bool AddNumberColumn(HeadPacker& head, const SortKey& key, const Ranges& ranges) {
    const TransactionType type = key.type_;
    if (type == kTypeCheck) {
        const int64_t number = int64_t(key.checkNumber_);
        return head.add(number > 0   ? 0
                        : number < 0 ? 1
                                     : 2,
                        5) &&
               head.add(number > 0 ? uint64_t(number) : 0, ranges.checkBits);
    }
    const uint64_t group =
        type >= kTypeCheck ? uint64_t(type - kTypeCheck) + 2 : 5 + Ranges::Rank(key.typeRank, kTypeCount);
    return head.add(group, 5) && head.add(0, ranges.checkBits);
}

// Amounts as CompareAmounts orders them: in deposit order deposits by size,
// then payments, then 0; in payment order payments from the smallest, then
// deposits, then 0.
bool AddAmount(HeadPacker& head, int64_t amount, bool depositOrder, const Ranges& ranges) {
    if (amount == 0) {
        return head.add(2, 2) && head.add(0, ranges.amountBits);
    }
    if ((amount > 0) == depositOrder) {
        return head.add(0, 2) && head.add(Magnitude(amount), ranges.amountBits);
    }
    return head.add(1, 2) && head.add(0, ranges.amountBits);
}

// Payment order, then deposit order, in one step: payments from the
// smallest, deposits from the smallest, then 0.
bool AddAmounts(HeadPacker& head, int64_t amount, const Ranges& ranges) {
    const uint64_t group = amount < 0 ? 0 : amount > 0 ? 1 : 2;
    return head.add(group, 2) && head.add(Magnitude(amount), ranges.amountBits);
}

// The steps of CompareRows for the column, as far as they fit.
void PackHead(HeadPacker& head, const SortKey& key, const TransactionOrder& order, const Ranges& ranges) {
    const RegisterColumn c = order.column;
    const uint64_t date = uint64_t(int64_t(key.date_) - ranges.firstDate);
    const uint64_t name = Ranges::Rank(key.nameRank, ranges.names);
    switch (c) {
        case kColumnEntryDate:
            head.add(key.entryTime_ - ranges.firstEntry, ranges.entryBits);
            break;
        case kColumnChangeDate:
            head.add(key.modificationTime_ - ranges.firstChange, ranges.changeBits);
            break;
        case kColumnDate:
            head.add(date, ranges.dateBits);
            break;
        case kColumnNumber:
            AddNumberColumn(head, key, ranges);
            break;
        case kColumnDescription:
            head.add(name, ranges.nameBits);
            break;
        case kColumnCleared:
            head.add(uint64_t(int64_t(std::numeric_limits<int32_t>::max()) - key.clearState_), 32);
            break;
        case kColumnPayment:
        case kColumnDeposit:
            AddAmount(head, key.amount_, c == kColumnDeposit, ranges);
            break;
        case kColumnTax:
            head.add(key.tax_, 1);
            break;
        case kColumnVoid:
            head.add(key.voided_, 1);
            break;
        case kColumnMemo:
            head.add(Ranges::Rank(key.memoRank, ranges.memos), ranges.memoBits);
            break;
        default:
            break;
    }
    if (c != kColumnDate && !head.add(date, ranges.dateBits)) {
        return;
    }
    if (order.sortWithEntry && c != kColumnEntryDate &&
        !head.add(key.entryTime_ - ranges.firstEntry, ranges.entryBits)) {
        return;
    }
    if (c != kColumnNumber && !AddNumberColumn(head, key, ranges)) {
        return;
    }
    if (c != kColumnDescription && !head.add(name, ranges.nameBits)) {
        return;
    }
    if (c == kColumnPayment || c == kColumnDeposit) {
        if (!AddAmount(head, key.amount_, c == kColumnPayment, ranges)) {
            return;
        }
    } else if (!AddAmounts(head, key.amount_, ranges)) {
        return;
    }
    head.add(uint64_t(int64_t(key.type_) - ranges.firstType), ranges.typeBits);
}

// A row's place in the sort: its head and its key.
struct SortSlot {
    uint64_t high;
    uint64_t low;
    uint32_t index;
};

// Sorts the slots by their heads, of which the top bits are used, keeping
// the order of equal heads: a least-significant-digit radix sort, which
// skips the digits all heads share.
void RadixSortByHead(std::vector<unsigned __int128>& heads, int usedBits) {
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    const int first = 128 - usedBits;
    const int digits = (usedBits + kDigitBits - 1) / kDigitBits;
    const auto digitOf = [](unsigned __int128 head, int shift) {
        return size_t(head >> shift) & (kBuckets - 1);
    };
    // Every digit's counts in one pass.
    std::vector<uint32_t> counts(kBuckets * size_t(digits));
    for (const unsigned __int128 head : heads) {
        for (int d = 0; d < digits; ++d) {
            ++counts[size_t(d) * kBuckets + digitOf(head, first + d * kDigitBits)];
        }
    }
    std::vector<unsigned __int128> other(heads.size());
    for (int d = 0; d < digits; ++d) {
        const int shift = first + d * kDigitBits;
        uint32_t* count = counts.data() + size_t(d) * kBuckets;
        if (count[digitOf(heads.front(), shift)] == heads.size()) {
            continue;
        }
        uint32_t start = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t n = count[b];
            count[b] = start;
            start += n;
        }
        for (const unsigned __int128 head : heads) {
            other[count[digitOf(head, shift)]++] = head;
        }
        heads.swap(other);
    }
}

// The slots in the order of their heads, rows equal in the whole order in
// their order before: each head with the row's index in its free low bits,
// radix-sorted. False when the index does not fit.
bool SortByWholeHeads(std::vector<SortSlot>& slots, int usedBits, bool ascending) {
    const int indexBits = BitsFor(uint64_t(slots.size() - 1));
    if (usedBits + indexBits > 128 || usedBits == 0) {
        return usedBits == 0;
    }
    std::vector<unsigned __int128> heads(slots.size());
    const unsigned __int128 indexMask = (static_cast<unsigned __int128>(1) << indexBits) - 1;
    const unsigned __int128 headMask = ~((static_cast<unsigned __int128>(1) << (128 - usedBits)) - 1);
    for (size_t i = 0; i < slots.size(); ++i) {
        unsigned __int128 head = (static_cast<unsigned __int128>(slots[i].high) << 64) | slots[i].low;
        if (!ascending) {
            head = ~head;
        }
        heads[i] = (head & headMask) | i;
    }
    RadixSortByHead(heads, usedBits);
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].index = uint32_t(heads[i] & indexMask);
    }
    return true;
}

// Sorts with the column fixed at compile time, so that the whole comparison,
// reached only when the heads are equal, is one inlined chain of tests. Rows
// equal in the whole order keep their order, as in a stable sort.
template <RegisterColumn kColumn>
std::vector<SortSlot> SortedSlots(const std::vector<SortKey>& keys, const TransactionOrder& order) {
    const TransactionOrder fixed{kColumn, order.ascending, order.sortWithEntry};
    // The # column's packing knows only the types of the table.
    const bool packable = std::all_of(keys.begin(), keys.end(), [](const SortKey& key) {
        return key.type_ >= 0 && key.type_ < kTypeCount;
    });
    const Ranges ranges(keys);
    std::vector<SortSlot> slots(keys.size());
    bool complete = packable;
    int usedBits = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        HeadPacker head;
        if (packable) {
            PackHead(head, keys[i], fixed, ranges);
            complete = complete && head.complete();
            usedBits = head.usedBits();
        }
        slots[i] = {head.high(), head.low(), uint32_t(i)};
    }
    // Equal heads are rows equal in the whole order: they keep their order.
    if (complete && SortByWholeHeads(slots, usedBits, fixed.ascending)) {
        return slots;
    }
    std::sort(slots.begin(), slots.end(), [&fixed, &keys](const SortSlot& a, const SortSlot& b) {
        if (a.high != b.high) {
            return fixed.ascending ? a.high < b.high : a.high > b.high;
        }
        if (a.low != b.low) {
            return fixed.ascending ? a.low < b.low : a.low > b.low;
        }
        const KLOrdering result = transaction_order::CompareRows(keys[a.index], keys[b.index], fixed);
        return result == KLOrdering::Same ? a.index < b.index : result == KLOrdering::Ascending;
    });
    return slots;
}

template <RegisterColumn... kColumns>
std::vector<SortSlot> SortedSlotsByColumn(const std::vector<SortKey>& keys, const TransactionOrder& order,
                                          std::integer_sequence<RegisterColumn, kColumns...>) {
    std::vector<SortSlot> slots;
    ((order.column == kColumns ? void(slots = SortedSlots<kColumns>(keys, order)) : void()), ...);
    return slots;
}

}  // namespace

void SortTransactionList(PRTransactionList& rows, const TransactionOrder& order) {
    if (rows.size() < 2) {
        return;
    }
    // A register read from its file is often in order already; the test stops
    // at the first pair out of order.
    const auto before = [&order](const PRTransactionRef& a, const PRTransactionRef& b) {
        return a->compare(*b, order) == KLOrdering::Ascending;
    };
    if (std::is_sorted(rows.begin(), rows.end(), before)) {
        return;
    }
    const std::vector<SortKey> keys = KeysOf(rows, order.column == kColumnMemo);
    const std::vector<SortSlot> slots =
        order.column >= 0 && order.column < kColumnCount
            ? SortedSlotsByColumn(keys, order, std::make_integer_sequence<RegisterColumn, kColumnCount>())
            : SortedSlots<kColumnCount>(keys, order);
    PRTransactionList sorted(rows.size());
    PRTransactionRef* source = rows.data();
    PRTransactionRef* target = sorted.data();
    for (const SortSlot& slot : slots) {
        *target++ = std::move(source[slot.index]);
    }
    rows = std::move(sorted);
}
