#include "register/model/text_storage_map.h"
#include "register/model/transaction.h"
#include "register/model/transaction_order_rules.h"

#include "foundation/process/parallel_work.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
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

// Each text in lower case where it is plain ASCII: two such compare as the
// texts do ignoring case, byte by byte and then by length, without folding
// every character at every comparison.
std::vector<std::optional<std::string>> FoldedAscii(const std::vector<QStringView>& texts) {
    std::vector<std::optional<std::string>> folded(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string lower;
        lower.reserve(size_t(texts[i].size()));
        bool ascii = true;
        for (const QChar c : texts[i]) {
            const char16_t unit = c.unicode();
            if (unit >= 0x80) {
                ascii = false;
                break;
            }
            lower.push_back(char(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit));
        }
        if (ascii) {
            folded[i] = std::move(lower);
        }
    }
    return folded;
}

// Ranks of texts in the order CompareTexts gives them: texts equal ignoring
// case share a rank, a missing text ranks last. Rows of one file share their
// texts' storage, so most texts are recognised by it without hashing. The
// texts are seen in the rows' own storage, not copied: every chunk's copies
// of the same texts counted their shared storage up and down, from every
// thread at once.
class TextRanks {
  public:
    // The number standing for the text until ranks() is called.
    int32_t enter(const std::optional<QString>& text) { return text ? enter(*text) : kMissingRank; }

    // The text's storage is kept: it must outlive the ranks.
    int32_t enter(QString&&) = delete;
    int32_t enter(std::optional<QString>&&) = delete;
    int32_t enter(const QString& text) { return enter(text.constData(), QStringView(text)); }

    // A text seen in storage (its constData(), which a view of a null text
    // lacks).
    int32_t enter(const QChar* storage, QStringView text) {
        if (const int32_t* found = byStorage_.find(storage, text.size())) {
            return *found;
        }
        auto place = byText_.find(text);
        if (place == byText_.end()) {
            place = byText_.insert(text, int32_t(texts_.size()));
            texts_.push_back(text);
            storages_.push_back(storage);
        }
        byStorage_.insert(storage, text.size(), place.value());
        return place.value();
    }

    // The texts entered, each once, by the number enter() gave, and their
    // storage.
    const std::vector<QStringView>& texts() const { return texts_; }
    const std::vector<const QChar*>& storages() const { return storages_; }

    // For each number enter() gave, its rank.
    std::vector<int32_t> ranks() const {
        std::vector<int32_t> order(texts_.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = int32_t(i);
        }
        const std::vector<std::optional<std::string>> folded = FoldedAscii(texts_);
        const auto compare = [this, &folded](int32_t a, int32_t b) {
            const std::optional<std::string>& x = folded[size_t(a)];
            const std::optional<std::string>& y = folded[size_t(b)];
            if (x && y) {
                return x->compare(*y);
            }
            return texts_[size_t(a)].compare(texts_[size_t(b)], Qt::CaseInsensitive);
        };
        std::sort(order.begin(), order.end(), [&compare](int32_t a, int32_t b) { return compare(a, b) < 0; });
        std::vector<int32_t> ranks(texts_.size());
        int32_t rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && compare(order[i - 1], order[i]) != 0) {
                ++rank;
            }
            ranks[size_t(order[i])] = rank;
        }
        return ranks;
    }

  private:
    TextStorageMap byStorage_;
    QHash<QStringView, int32_t> byText_;
    std::vector<QStringView> texts_;
    std::vector<const QChar*> storages_;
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

uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - uint64_t(value) : uint64_t(value);
}

// An array of plain values left unset until written: the sort's arrays are
// written whole, each part by the thread of its chunk, and setting them all
// to zero first was a pass over fresh memory on one thread.
template <class T>
class UnsetArray {
    static_assert(std::is_trivially_default_constructible_v<T>);

  public:
    UnsetArray() = default;
    explicit UnsetArray(size_t size) : values_(new T[size]), size_(size) {}

    T* data() const { return values_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) const { return values_[i]; }
    T* begin() const { return data(); }
    T* end() const { return data() + size_; }
    void swap(UnsetArray& other) noexcept {
        values_.swap(other.values_);
        std::swap(size_, other.size_);
    }

  private:
    std::unique_ptr<T[]> values_;
    size_t size_ = 0;
};

// The least and largest values of some keys.
struct Extremes {
    explicit Extremes(const SortKey& key)
        : firstDate(key.date_),
          lastDate(key.date_),
          firstEntry(key.entryTime_),
          lastEntry(key.entryTime_),
          firstChange(key.modificationTime_),
          lastChange(key.modificationTime_),
          firstType(key.type_),
          lastType(key.type_),
          check(key.type_ == kTypeCheck && int64_t(key.checkNumber_) > 0 ? key.checkNumber_ : 0),
          amount(Magnitude(key.amount_)),
          names(0),
          memos(0) {}

    void widen(const Extremes& other) {
        firstDate = std::min(firstDate, other.firstDate);
        lastDate = std::max(lastDate, other.lastDate);
        firstEntry = std::min(firstEntry, other.firstEntry);
        lastEntry = std::max(lastEntry, other.lastEntry);
        firstChange = std::min(firstChange, other.firstChange);
        lastChange = std::max(lastChange, other.lastChange);
        firstType = std::min(firstType, other.firstType);
        lastType = std::max(lastType, other.lastType);
        check = std::max(check, other.check);
        amount = std::max(amount, other.amount);
        names = std::max(names, other.names);
        memos = std::max(memos, other.memos);
    }

    int32_t firstDate;
    int32_t lastDate;
    uint64_t firstEntry;
    uint64_t lastEntry;
    uint64_t firstChange;
    uint64_t lastChange;
    int32_t firstType;
    int32_t lastType;
    uint64_t check;
    uint64_t amount;
    // How many ranks the texts take, counted once they are ranked.
    int32_t names;
    int32_t memos;
};

// Lists this long are sorted in chunks on several threads, and the chunks
// merged: building the keys waits on rows scattered in memory.
constexpr int64_t kRowsPerChunk = 8192;

// The texts the chunks entered on their own, ranked together: for each
// chunk, the rank of each number its enter() gave. A text's rank depends on
// the texts entered alone, so it is the rank one pass over all would give.
std::vector<std::vector<int32_t>> RanksOfChunks(const std::vector<TextRanks>& chunks) {
    TextRanks all;
    std::vector<std::vector<int32_t>> ranks(chunks.size());
    for (size_t c = 0; c < chunks.size(); ++c) {
        const std::vector<QStringView>& texts = chunks[c].texts();
        for (size_t t = 0; t < texts.size(); ++t) {
            ranks[c].push_back(all.enter(chunks[c].storages()[t], texts[t]));
        }
    }
    const std::vector<int32_t> merged = all.ranks();
    for (std::vector<int32_t>& chunk : ranks) {
        for (int32_t& rank : chunk) {
            rank = merged[size_t(rank)];
        }
    }
    return ranks;
}

// The keys of a list's rows with the ranges of their values, their texts
// still numbered by the chunk that read them: each chunk's numbers with
// their ranks.
struct ListKeys {
    UnsetArray<SortKey> keys;
    // Each chunk's texts, let go by the chunk's thread in the next step:
    // freeing them all on one thread took as long as a step.
    std::vector<TextRanks> names;
    std::vector<TextRanks> memos;
    std::vector<std::vector<int32_t>> nameRanks;
    std::vector<std::vector<int32_t>> memoRanks;
    std::optional<Extremes> extremes;
};

ListKeys KeysOf(const PRTransactionList& rows, bool withMemos, int chunks) {
    const std::vector<int32_t> typeRanks = TypeRanks();
    ListKeys list;
    std::vector<TextRanks>& names = list.names;
    std::vector<TextRanks>& memos = list.memos;
    names.resize(size_t(chunks));
    memos.resize(size_t(chunks));
    std::vector<std::optional<Extremes>> extremes(static_cast<size_t>(chunks));
    list.keys = UnsetArray<SortKey>(size_t(rows.size()));
    RunOnPieces(chunks, rows.size(), [&](int chunk, int64_t begin, int64_t end) {
        TextRanks& chunkNames = names[size_t(chunk)];
        TextRanks& chunkMemos = memos[size_t(chunk)];
        // Kept apart from the other chunks' until the end: neighbours in one
        // array share cache lines, and each row widens them.
        std::optional<Extremes> chunkExtremes;
        constexpr qsizetype kAhead = 12;
        for (qsizetype i = begin; i < end; ++i) {
            // The rows lie scattered in memory once the list was sorted
            // otherwise; a row's fields span three cache lines.
            if (i + kAhead < end) {
                const char* ahead = reinterpret_cast<const char*>(rows[i + kAhead].get());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + sizeof(PRTransaction) - 1);
            }
            const PRTransaction& row = *rows[i];
            const TransactionType type = row.type();
            SortKey& key = list.keys[size_t(i)];
            key = {row.amount(),
                   row.entryTime(),
                   row.modificationTime(),
                   row.checkNumber(),
                   row.date(),
                   type,
                   row.clearState(),
                   chunkNames.enter(row.name()),
                   withMemos ? chunkMemos.enter(row.memo()) : 0,
                   type >= 0 && type < kTypeCount ? typeRanks[size_t(type)] : kMissingRank,
                   uint32_t(i),
                   row.tax(),
                   row.voided()};
            if (chunkExtremes) {
                chunkExtremes->widen(Extremes(key));
            } else {
                chunkExtremes.emplace(key);
            }
        }
        extremes[size_t(chunk)] = chunkExtremes;
    });
    list.nameRanks = RanksOfChunks(names);
    if (withMemos) {
        list.memoRanks = RanksOfChunks(memos);
    }
    for (const std::optional<Extremes>& part : extremes) {
        if (part) {
            list.extremes ? list.extremes->widen(*part) : void(list.extremes.emplace(*part));
        }
    }
    if (list.extremes) {
        // Every text entered stands in a row: the count of ranks is the
        // largest rank and one.
        const auto rankCount = [](const std::vector<std::vector<int32_t>>& ranks) {
            int32_t count = 0;
            for (const std::vector<int32_t>& chunk : ranks) {
                for (const int32_t rank : chunk) {
                    count = std::max(count, rank + 1);
                }
            }
            return count;
        };
        list.extremes->names = rankCount(list.nameRanks);
        list.extremes->memos = rankCount(list.memoRanks);
    }
    return list;
}

using Head = unsigned __int128;

// The leading steps of a row's order packed into 128 bits, high bits first:
// rows whose heads differ are ordered by their heads alone; rows with equal
// heads agree in every step packed and go through the whole comparison. A
// step that no longer fits in the room ends the head. Every row of a list
// takes the same bits for each step, so a packer with all 128 bits finds
// once for the list what fits, and each row's packer is given just that room.
class HeadPacker {
  public:
    explicit HeadPacker(int room = 128) : room_(room) {}

    // False once the head is full; every later step is left out. The value
    // must lie below 2 to the bits.
    [[gnu::always_inline]] bool add(uint64_t value, int bits) {
        if (bits == 0) {
            return !full_;
        }
        if (full_ || bits > room_ - used_) {
            full_ = true;
            return false;
        }
        head_ = (head_ << bits) | value;
        used_ += bits;
        return true;
    }
    // The steps in the top bits.
    Head head() const { return used_ == 0 ? 0 : head_ << (128 - used_); }
    uint64_t high() const { return uint64_t(head() >> 64); }
    uint64_t low() const { return uint64_t(head()); }
    // Every step went in: the head alone gives the order.
    bool complete() const { return !full_; }
    int usedBits() const { return used_; }

  private:
    Head head_ = 0;
    int room_;
    int used_ = 0;
    bool full_ = false;
};

// Bits enough for every value from 0 to largest.
int BitsFor(uint64_t largest) {
    return largest == 0 ? 0 : 64 - __builtin_clzll(largest);
}

// The ranges the values of one list take, so that each step of the head
// takes only the bits its values need there.
struct Ranges {
    explicit Ranges(const Extremes& whole) {
        firstDate = whole.firstDate;
        firstEntry = whole.firstEntry;
        firstChange = whole.firstChange;
        firstType = whole.firstType;
        names = whole.names;
        memos = whole.memos;
        dateBits = BitsFor(uint64_t(int64_t(whole.lastDate) - firstDate));
        entryBits = BitsFor(whole.lastEntry - firstEntry);
        changeBits = BitsFor(whole.lastChange - firstChange);
        typeBits = BitsFor(uint64_t(int64_t(whole.lastType) - firstType));
        checkBits = BitsFor(whole.check);
        amountBits = BitsFor(whole.amount);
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
[[gnu::always_inline]] inline bool AddNumberColumn(HeadPacker& head, const SortKey& key,
                                                   const Ranges& ranges) {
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
[[gnu::always_inline]] inline bool AddAmount(HeadPacker& head, int64_t amount, bool depositOrder,
                                             const Ranges& ranges) {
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
[[gnu::always_inline]] inline bool AddAmounts(HeadPacker& head, int64_t amount, const Ranges& ranges) {
    const uint64_t group = amount < 0 ? 0 : amount > 0 ? 1 : 2;
    return head.add(group, 2) && head.add(Magnitude(amount), ranges.amountBits);
}

// The steps of CompareRows for the column, as far as they fit.
[[gnu::always_inline]] inline void PackHead(HeadPacker& head, const SortKey& key,
                                            const TransactionOrder& order, const Ranges& ranges) {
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

constexpr int kDigitBits = 11;
constexpr size_t kBuckets = size_t(1) << kDigitBits;
// Buckets this small are sorted by comparison.
constexpr size_t kCompared = 256;

// Sorts distinct heads from the digit at shift down: a most-significant-digit
// radix sort, each bucket sorted on by the next digit, small ones by
// comparison. Most buckets are small after a digit or two, where sorting by
// every digit from the lowest passed over all heads once per digit. Heads
// differ, so they have one order, whichever way it is reached.
void SortHeadsFrom(Head* heads, Head* spare, size_t count, int shift) {
    const auto digitOf = [](Head head, int at) { return size_t(head >> at) & (kBuckets - 1); };
    std::array<uint32_t, kBuckets> counts;
    while (count > kCompared && shift >= 0) {
        counts.fill(0);
        for (size_t i = 0; i < count; ++i) {
            ++counts[digitOf(heads[i], shift)];
        }
        if (counts[digitOf(heads[0], shift)] != count) {
            break;
        }
        shift -= kDigitBits;
    }
    if (count <= kCompared || shift < 0) {
        std::sort(heads, heads + count);
        return;
    }
    std::array<uint32_t, kBuckets> next;
    uint32_t start = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
        next[b] = start;
        start += counts[b];
    }
    for (size_t i = 0; i < count; ++i) {
        spare[next[digitOf(heads[i], shift)]++] = heads[i];
    }
    std::copy(spare, spare + count, heads);
    start = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
        if (counts[b] > 1) {
            SortHeadsFrom(heads + start, spare + start, counts[b], shift - kDigitBits);
        }
        start += counts[b];
    }
}

// Sorts distinct heads; the spare is as long as they are.
void SortHeads(Head* heads, Head* spare, size_t count) {
    Head varying = 0;
    for (size_t i = 1; i < count; ++i) {
        varying |= heads[i] ^ heads[0];
    }
    if (varying == 0) {
        return;
    }
    const uint64_t high = uint64_t(varying >> 64);
    const int top = high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(uint64_t(varying));
    SortHeadsFrom(heads, spare, count, std::max(0, top - (kDigitBits - 1)));
}

// How many of the run a's first heads come among the first k heads of a and
// b merged (all heads differ).
size_t MergeSplit(const Head* a, size_t aCount, const Head* b, size_t bCount, size_t k) {
    size_t low = k > bCount ? k - bCount : 0;
    size_t high = std::min(k, aCount);
    while (low < high) {
        const size_t i = low + (high - low) / 2;
        if (a[i] < b[k - i - 1]) {
            low = i + 1;
        } else {
            high = i;
        }
    }
    return low;
}

// The runs of heads the chunks sorted, merged in pairs until one is left,
// each merge split into parts of equal length for the threads. The heads all
// differ, so they have one order, whichever way it is reached.
void MergeSortedRuns(UnsetArray<Head>& heads, UnsetArray<Head>& spare, int chunks) {
    const size_t count = heads.size();
    std::vector<size_t> runs;
    for (int chunk = 0; chunk <= chunks; ++chunk) {
        runs.push_back(size_t(PieceBegin(chunk, chunks, int64_t(count))));
    }
    while (runs.size() > 2) {
        struct Part {
            size_t a, aEnd, b, bEnd, out;
        };
        std::vector<Part> parts;
        std::vector<size_t> merged{0};
        const size_t pairs = (runs.size() - 1) / 2;
        const size_t partsPerPair = std::max<size_t>(1, size_t(chunks) / std::max<size_t>(pairs, 1));
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const size_t a = runs[r];
            const size_t b = runs[r + 1];
            const size_t end = r + 2 < runs.size() ? runs[r + 2] : b;
            const size_t aCount = b - a;
            const size_t bCount = end - b;
            size_t aAt = a;
            size_t bAt = b;
            const size_t pieces = bCount == 0 ? 1 : partsPerPair;
            for (size_t p = 1; p <= pieces; ++p) {
                const size_t k = (aCount + bCount) * p / pieces;
                const size_t i =
                    bCount == 0 ? aCount : MergeSplit(heads.data() + a, aCount, heads.data() + b, bCount, k);
                parts.push_back({aAt, a + i, bAt, b + (k - i), aAt + bAt - b});
                aAt = a + i;
                bAt = b + (k - i);
            }
            merged.push_back(end);
        }
        // No more threads than the chunks had.
        const int workers = std::min(int(parts.size()), chunks);
        RunOnPieces(workers, int64_t(parts.size()), [&](int, int64_t begin, int64_t end) {
            for (int64_t p = begin; p < end; ++p) {
                const Part& part = parts[size_t(p)];
                std::merge(heads.data() + part.a, heads.data() + part.aEnd, heads.data() + part.b,
                           heads.data() + part.bEnd, spare.data() + part.out);
            }
        });
        heads.swap(spare);
        runs = std::move(merged);
    }
}

// The order of a list's rows: the sorted heads with each row's index in
// their low bits, or the sorted slots, or, with neither, the order they had.
struct SortedOrder {
    UnsetArray<Head> heads;
    Head indexMask = 0;
    UnsetArray<SortSlot> slots;

    uint32_t index(size_t place) const {
        if (!heads.empty()) {
            return uint32_t(heads[place] & indexMask);
        }
        return slots.empty() ? uint32_t(place) : slots[place].index;
    }
};

// The whole comparison, reached only where heads are equal, with the column
// fixed at compile time: one inlined chain of tests.
template <RegisterColumn kColumn>
SortedOrder SortedByComparison(const ListKeys& list, const TransactionOrder& fixed, bool packable) {
    const UnsetArray<SortKey>& keys = list.keys;
    const Ranges ranges(*list.extremes);
    SortedOrder sorted;
    sorted.slots = UnsetArray<SortSlot>(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        HeadPacker head;
        if (packable) {
            PackHead(head, keys[i], fixed, ranges);
        }
        sorted.slots[i] = {head.high(), head.low(), uint32_t(i)};
    }
    std::sort(
        sorted.slots.begin(), sorted.slots.end(), [&fixed, &keys](const SortSlot& a, const SortSlot& b) {
            if (a.high != b.high) {
                return fixed.ascending ? a.high < b.high : a.high > b.high;
            }
            if (a.low != b.low) {
                return fixed.ascending ? a.low < b.low : a.low > b.low;
            }
            const KLOrdering result = transaction_order::CompareRows(keys[a.index], keys[b.index], fixed);
            return result == KLOrdering::Same ? a.index < b.index : result == KLOrdering::Ascending;
        });
    return sorted;
}

// Numbers the texts of the chunk's keys [begin, end) by their ranks and
// hands each key to visit(index, key), once the chunk's texts are let go.
template <class Visit>
[[gnu::always_inline]] inline void ForRankedKeys(ListKeys& list, int chunk, int64_t begin, int64_t end,
                                                 const Visit& visit) {
    list.names[size_t(chunk)] = TextRanks();
    list.memos[size_t(chunk)] = TextRanks();
    const std::vector<int32_t>& nameRanks = list.nameRanks[size_t(chunk)];
    const std::vector<int32_t>* memoRanks = list.memoRanks.empty() ? nullptr : &list.memoRanks[size_t(chunk)];
    SortKey* const keys = list.keys.data();
    for (int64_t i = begin; i < end; ++i) {
        SortKey& key = keys[i];
        if (key.nameRank != kMissingRank) {
            key.nameRank = nameRanks[size_t(key.nameRank)];
        }
        if (memoRanks && key.memoRank != kMissingRank) {
            key.memoRank = (*memoRanks)[size_t(key.memoRank)];
        }
        visit(i, key);
    }
}

// The texts of every chunk's keys numbered by their ranks.
void ApplyAllRanks(ListKeys& list, int chunks) {
    RunOnPieces(chunks, int64_t(list.keys.size()), [&list](int chunk, int64_t begin, int64_t end) {
        ForRankedKeys(list, chunk, begin, end, [](int64_t, const SortKey&) {});
    });
}

// Sorts with the column fixed at compile time. Rows equal in the whole order
// keep their order, as in a stable sort. Each chunk ranks its texts, packs
// its heads and sorts them with the row's index in their free low bits; the
// sorted runs are merged. Where the steps do not all fit in a head beside the
// index, the heads only go first and the whole comparison decides the rest.
template <RegisterColumn kColumn>
SortedOrder SortedSlots(ListKeys& list, const TransactionOrder& order, int chunks) {
    const TransactionOrder fixed{kColumn, order.ascending, order.sortWithEntry};
    const UnsetArray<SortKey>& keys = list.keys;
    if (keys.empty()) {
        return {};
    }
    const Ranges ranges(*list.extremes);
    // The # column's packing knows only the types of the table.
    const bool packable = list.extremes->firstType >= 0 && list.extremes->lastType < kTypeCount;
    const int indexBits = BitsFor(uint64_t(keys.size() - 1));
    // Every head of a list takes the same bits: the ranges fix them, so any
    // row shows what fits.
    HeadPacker trial;
    PackHead(trial, keys[0], fixed, ranges);
    const int used = trial.usedBits();
    SortedOrder sorted;
    // Equal heads are rows equal in the whole order: with no bits used every
    // row is equal to every other and keeps its place.
    if (packable && trial.complete() && used == 0) {
        return sorted;
    }
    if (!packable || !trial.complete() || used + indexBits > 128) {
        ApplyAllRanks(list, chunks);
        return SortedByComparison<kColumn>(list, fixed, packable);
    }
    sorted.indexMask = (static_cast<Head>(1) << indexBits) - 1;
    UnsetArray<Head> heads(keys.size());
    UnsetArray<Head> spare(keys.size());
    RunOnPieces(chunks, int64_t(keys.size()), [&](int chunk, int64_t begin, int64_t end) {
        const Head flip = fixed.ascending ? 0 : ~static_cast<Head>(0);
        const Head headMask = ~((static_cast<Head>(1) << (128 - used)) - 1);
        ForRankedKeys(list, chunk, begin, end, [&](int64_t i, const SortKey& key) {
            HeadPacker head(used);
            PackHead(head, key, fixed, ranges);
            heads[size_t(i)] = ((head.head() ^ flip) & headMask) | Head(i);
        });
        // A run sorted by its heads alone keeps equal ones in the order of
        // their indexes.
        SortHeads(heads.data() + begin, spare.data() + begin, size_t(end - begin));
    });
    MergeSortedRuns(heads, spare, chunks);
    sorted.heads = std::move(heads);
    return sorted;
}

// Room for one row reference, left unset until a reference is made in it.
struct RowStorage {
    alignas(PRTransactionRef) std::byte bytes[sizeof(PRTransactionRef)];
};

template <RegisterColumn... kColumns>
SortedOrder SortedSlotsByColumn(ListKeys& list, const TransactionOrder& order, int chunks,
                                std::integer_sequence<RegisterColumn, kColumns...>) {
    SortedOrder sorted;
    ((order.column == kColumns ? void(sorted = SortedSlots<kColumns>(list, order, chunks)) : void()), ...);
    return sorted;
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
    const int chunks = ParallelWorkerCount(rows.size(), kRowsPerChunk);
    ListKeys list = KeysOf(rows, order.column == kColumnMemo, chunks);
    const SortedOrder sortedOrder =
        order.column >= 0 && order.column < kColumnCount
            ? SortedSlotsByColumn(list, order, chunks,
                                  std::make_integer_sequence<RegisterColumn, kColumnCount>())
            : SortedSlots<kColumnCount>(list, order, chunks);
    // The rows are moved into raw storage in their new order and back, each
    // part on its own thread: a second list would be filled with empty
    // pointers and the first emptied one by one, on one thread.
    PRTransactionRef* place = rows.data();
    const std::unique_ptr<RowStorage[]> moved(new RowStorage[size_t(rows.size())]);
    RunOnPieces(chunks, rows.size(), [&](int, int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            new (moved[size_t(i)].bytes) PRTransactionRef(std::move(place[sortedOrder.index(size_t(i))]));
        }
    });
    RunOnPieces(chunks, rows.size(), [&](int, int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            PRTransactionRef& row =
                *std::launder(reinterpret_cast<PRTransactionRef*>(moved[size_t(i)].bytes));
            place[i] = std::move(row);
            row.~PRTransactionRef();
        }
    });
}
