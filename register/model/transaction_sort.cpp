#include "register/model/transaction.h"
#include "register/model/transaction_order_rules.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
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
        const StorageKey storage{text->constData(), text->size()};
        if (const auto found = byStorage_.find(storage); found != byStorage_.end()) {
            return found->second;
        }
        auto place = byText_.find(*text);
        if (place == byText_.end()) {
            place = byText_.insert(*text, int32_t(texts_.size()));
            texts_.push_back(*text);
        }
        byStorage_.emplace(storage, place.value());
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
    struct StorageKey {
        const QChar* data;
        qsizetype size;
        bool operator==(const StorageKey&) const = default;
    };
    struct StorageHash {
        size_t operator()(const StorageKey& key) const {
            return std::hash<const void*>()(key.data) ^ (size_t(key.size) * 0x9E3779B97F4A7C15ULL);
        }
    };

    std::unordered_map<StorageKey, int32_t, StorageHash> byStorage_;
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

// Sorts the keys with the column fixed at compile time, so that each
// comparison is one inlined chain of tests.
// The first step of the order for the columns where it is a plain number:
// rows whose numbers differ are ordered by them alone. 0 for the others.
uint64_t PrimaryOf(const SortKey& key, RegisterColumn column) {
    switch (column) {
        case kColumnEntryDate:
            return key.entryTime_;
        case kColumnChangeDate:
            return key.modificationTime_;
        case kColumnDate:
            return uint64_t(int64_t(key.date_) - std::numeric_limits<int32_t>::min());
        case kColumnDescription:
            return uint64_t(key.nameRank);
        case kColumnCleared:
            return uint64_t(int64_t(std::numeric_limits<int32_t>::max()) - key.clearState_);
        case kColumnTax:
            return key.tax_;
        case kColumnVoid:
            return key.voided_;
        case kColumnMemo:
            return uint64_t(key.memoRank);
        default:
            return 0;
    }
}

// A row's place in the sort: its first number and its key.
struct SortSlot {
    uint64_t primary;
    uint32_t index;
};

// Sorts with the column fixed at compile time, so that each comparison is
// one inlined chain of tests, reached only when the first numbers are equal.
template <RegisterColumn kColumn>
std::vector<SortSlot> SortedSlots(const std::vector<SortKey>& keys, const TransactionOrder& order) {
    const TransactionOrder fixed{kColumn, order.ascending, order.sortWithEntry};
    std::vector<SortSlot> slots(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        slots[i] = {PrimaryOf(keys[i], kColumn), uint32_t(i)};
    }
    std::stable_sort(slots.begin(), slots.end(), [&fixed, &keys](const SortSlot& a, const SortSlot& b) {
        if (a.primary != b.primary) {
            return fixed.ascending ? a.primary < b.primary : a.primary > b.primary;
        }
        return transaction_order::CompareRows(keys[a.index], keys[b.index], fixed) == KLOrdering::Ascending;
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
