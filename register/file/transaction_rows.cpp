#include "register/file/transaction_rows.h"

#include "foundation/dates/day_index.h"
#include "foundation/process/parallel_work.h"
#include "foundation/xml/xml_decoder.h"
#include "register/file/register_xml.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transaction_rows {

namespace {

thread_local ParallelReading* g_activeReading = nullptr;
std::atomic<int64_t> g_regionsRead{0};
Limits g_limits;

// More parts than threads, so that a thread slowed by others on the machine
// holds up no one.
constexpr int kPartsPerThread = 4;
// The bytes a written row takes at least, for the first allocation of a
// part's list.
constexpr qsizetype kBytesPerRow = 160;
// The end of the rows is searched for in slices of this size.
constexpr qsizetype kSearchSlice = qsizetype(4) << 20;

// One part of a transactions element: the bytes from..to and what its rows
// gave.
struct Part {
    Part() = default;
    Part(qsizetype start, qsizetype end) : from(start), to(end) {}

    qsizetype from = 0;
    qsizetype to = 0;
    PRTransactionList rows;
    PRTransactionList selected;
    bool damaged = false;
    int64_t cutTexts = 0;
    qsizetype units = 0;
};

bool IsMarkupSpecial(char c) {
    return c == '!' || c == '?' || c == '&' || c == '"' || c == '\'';
}

// No comment, CDATA section, declaration, processing instruction, reference
// or attribute value can begin in the bytes: then every "<" in them starts a
// tag, and no construct of the reader reaches past a part's end.
bool IsPlainMarkup(const char* text, qsizetype size) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i question = _mm_set1_epi8('?');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, bang), _mm_cmpeq_epi8(chunk, question)),
            _mm_or_si128(_mm_cmpeq_epi8(chunk, amp),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, apostrophe))));
        if (_mm_movemask_epi8(hits) != 0) {
            return false;
        }
    }
#endif
    for (; i < size; ++i) {
        if (IsMarkupSpecial(text[i])) {
            return false;
        }
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A part may end at the position when white space comes before it and a
// tag's ">" before that: its last step is then a whole tag, read exactly as
// in the whole text.
bool EndsAfterTag(QByteArrayView text, qsizetype position, qsizetype from) {
    qsizetype i = position;
    while (i > from && IsBlank(text[i - 1])) {
        --i;
    }
    return i < position && i > from && text[i - 1] == '>';
}

// The first row start at or after the position where a part may end, or -1
// when there is none before end.
qsizetype NextRowStart(QByteArrayView text, QByteArrayView rowTag, qsizetype position, qsizetype from,
                       qsizetype end) {
    for (qsizetype at = text.indexOf(rowTag, position); at >= 0 && at < end;
         at = text.indexOf(rowTag, at + 1)) {
        if (EndsAfterTag(text, at, from)) {
            return at;
        }
    }
    return -1;
}

std::vector<Part> SplitAtRows(QByteArrayView text, qsizetype from, qsizetype end, int count) {
    const QByteArray rowTag = "<" + RegisterKeyName(kKeyTrans).toUtf8() + ">";
    std::vector<Part> parts;
    qsizetype start = from;
    for (int k = 1; k < count; ++k) {
        const qsizetype target = from + qsizetype((end - from) * int64_t(k) / count);
        if (target <= start) {
            continue;
        }
        const qsizetype split = NextRowStart(text, rowTag, target, from, end);
        if (split < 0) {
            break;
        }
        parts.push_back(Part(start, split));
        start = split;
    }
    parts.push_back(Part(start, end));
    return parts;
}

// Reads one part with its own decoder and nesting check; true when it read
// exactly as the whole text would: whole rows, closed elements, no error.
bool ReadPart(const KLXmlDecoder& decoder, Part& part, int64_t level, const PRRowTarget& shared) {
    if (!IsPlainMarkup(decoder.bytes().data() + part.from, part.to - part.from)) {
        return false;
    }
    const std::unique_ptr<KLXmlDecoder> fragment = decoder.fragment(part.from, part.to, level);
    register_xml::NestingCheck check(*fragment);
    const PRRowTarget target{shared.names, shared.memos, &part.selected, &part.damaged, shared.dates};
    part.rows.reserve((part.to - part.from) / kBytesPerRow);
    const bool closed = ReadInOrder(*fragment, target, part.rows);
    part.cutTexts = check.takeCutTexts();
    part.units = fragment->textUnits();
    const bool read = !closed && !fragment->error() && fragment->level() == level && check.isBalanced();
    if (read) {
        // Past the last row only white space is left, which EndsAfterTag
        // tells is ASCII. Its text goes back here, on this part's thread.
        const qsizetype size = part.to - part.from;
        fragment->continueAt(size, size - fragment->bytePosition());
    }
    return read;
}

// The first occurrence of the needle at or after from, or -1: slices of the
// text searched in order on several threads, none past a slice that holds it.
qsizetype FindOnThreads(QByteArrayView text, QByteArrayView needle, qsizetype from, int threads) {
    const qsizetype slices = (text.size() - from + kSearchSlice - 1) / kSearchSlice;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> found{std::numeric_limits<qsizetype>::max()};
    RunOnWorkers(int(std::min<qsizetype>(threads, slices)), [&](int) {
        for (qsizetype i = next++; i < slices; i = next++) {
            const qsizetype start = from + i * kSearchSlice;
            if (start > found) {
                return;
            }
            const qsizetype end = std::min(text.size(), start + kSearchSlice + needle.size() - 1);
            const qsizetype at = text.sliced(start, end - start).indexOf(needle);
            qsizetype best = found;
            while (at >= 0 && start + at < best && !found.compare_exchange_weak(best, start + at)) {
            }
        }
    });
    return found == std::numeric_limits<qsizetype>::max() ? -1 : qsizetype(found);
}

// Reads the parts on up to threads threads, this one among them; false when
// any part failed.
bool ReadParts(const KLXmlDecoder& decoder, std::vector<Part>& parts, int threads,
               const PRRowTarget& target) {
    const int64_t level = decoder.level();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (size_t i = next++; i < parts.size() && !failed; i = next++) {
            if (!ReadPart(decoder, parts[i], level, target)) {
                failed = true;
            }
        }
    };
    RunOnWorkers(std::min<int>(threads, int(parts.size())), [&](int) { work(); });
    return !failed;
}

// Joins the parts' rows and what they found, in file order; answers the
// UTF-16 units of their text.
qsizetype JoinParts(std::vector<Part>& parts, KLXmlDecoder& decoder, const PRRowTarget& target,
                    PRTransactionList& rows) {
    qsizetype count = rows.size();
    for (const Part& part : parts) {
        count += part.rows.size();
    }
    rows.reserve(count);
    qsizetype units = 0;
    register_xml::NestingCheck* check = register_xml::NestingCheck::active(decoder);
    for (Part& part : parts) {
        rows.append(std::move(part.rows));
        if (target.selection) {
            target.selection->append(std::move(part.selected));
        }
        if (part.damaged && target.damaged) {
            *target.damaged = true;
        }
        if (check) {
            check->addCutTexts(part.cutTexts);
        }
        units += part.units;
        part = Part();
    }
    return units;
}

int ThreadCount() {
    return std::min(ParallelWorkerCount(std::numeric_limits<int64_t>::max(), 1), g_limits.threads);
}

}  // namespace

bool ReadInOrder(KLXmlDecoder& decoder, const PRRowTarget& target, PRTransactionList& rows) {
    while (register_xml::Next(decoder)) {
        if (register_xml::IsClosing(decoder, kKeyTransactions)) {
            return true;
        }
        if (decoder.key() != kKeyTrans || !decoder.startTag()) {
            continue;
        }
        rows.append(decoder.endTag() ? std::make_shared<PRTransaction>()
                                     : PRTransaction::initWithXml(decoder, target));
    }
    return false;
}

ParallelReading::ParallelReading(const KLXmlDecoder& decoder)
    : decoder_(decoder), previous_(g_activeReading) {
    g_activeReading = this;
}

ParallelReading::~ParallelReading() {
    g_activeReading = previous_;
}

ParallelReading* ParallelReading::active(const KLXmlDecoder& decoder) {
    return g_activeReading && &g_activeReading->decoder_ == &decoder ? g_activeReading : nullptr;
}

void ParallelReading::abandon(KLXmlDecoder& decoder) {
    abandoned_ = true;
    // Reading again counts the cut texts again.
    if (register_xml::NestingCheck* check = register_xml::NestingCheck::active(decoder)) {
        check->takeCutTexts();
    }
    decoder.setError(QStringLiteral("The rows are read again in order."));
    decoder.forceDone();
}

void ReadInParallel(KLXmlDecoder& decoder, const PRRowTarget& target, PRTransactionList& rows) {
    ParallelReading* reading = ParallelReading::active(decoder);
    const int threads = ThreadCount();
    if (!reading || decoder.error() || threads < 2) {
        return;
    }
    const QByteArrayView text = decoder.bytes();
    const qsizetype from = decoder.bytePosition();
    const QByteArray closing = "</" + RegisterKeyName(kKeyTransactions).toUtf8();
    const qsizetype end = FindOnThreads(text, closing, from, threads);
    if (end < 0 || end - from < g_limits.smallestRegion || !EndsAfterTag(text, end, from)) {
        return;
    }
    const int count = int(std::min<qsizetype>(threads * kPartsPerThread,
                                              (end - from) / std::max<qsizetype>(1, g_limits.smallestPart)));
    std::vector<Part> parts = SplitAtRows(text, from, end, std::max(count, 1));
    if (parts.size() < 2) {
        return;
    }
    // Read once here: the parts' threads read the date order it keeps.
    LocaleDateForm();
    if (!ReadParts(decoder, parts, threads, target)) {
        reading->abandon(decoder);
        return;
    }
    decoder.continueAt(end, JoinParts(parts, decoder, target, rows));
    ++g_regionsRead;
}

Limits SetLimits(const Limits& limits) {
    return std::exchange(g_limits, limits);
}

int64_t RegionsReadInParallel() {
    return g_regionsRead;
}

}  // namespace transaction_rows
