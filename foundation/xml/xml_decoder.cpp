/*
 * Steps through XML held as UTF-8 bytes, one tag (or one run of text while coalescing) per
 * getNextTag. A step leaves its name, key, attributes, value, start and end flags and level in
 * members, which the reading methods look at until the next step replaces them. stepPlainTag reads
 * the common shapes at once; the rest goes through stepGeneral, readTag, readStartTag,
 * readAttributes and readText. Tag names live in cached slots with their keys, made stale when the
 * key table changes. Positions are bytes inside, but UTF-16 units in errors and bookmarks.
 */
#include "foundation/xml/xml_decoder.h"

#include "foundation/files/whole_file_reading.h"
#include "foundation/strings/string_helpers.h"
#include "foundation/strings/text_encodings.h"
#include "foundation/xml/xml_escape.h"
#include "foundation/xml/xml_scan.h"
#include "platform/base/lenient_number.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

using namespace xml_scan;

namespace {

// Must stay a power of two: findName wraps its index with kNameSlots - 1 as a mask.
constexpr qsizetype kNameSlots = 256;
// Must stay below kNameSlots, so that findName's search meets an unused slot and ends.
constexpr int kMaxCachedNames = 192;
// The key of a run of text, which has no tag name to look up.
constexpr int32_t kTextRunKey = 55555;
// Read text goes back to the system a few megabytes at a time.
constexpr qsizetype kReleaseStep = qsizetype(4) << 20;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// A text given as a string loses one byte-order mark; a file or data loses
// one more, and the UTF-8 decoding under it another.
constexpr int kTextMarks = 1;
constexpr int kDataMarks = 3;

QString NotValidXml(qsizetype position) {
    // The offset is written in hexadecimal: 26 shows as 0x1a. The callers give it in UTF-16 units.
    return QStringLiteral("this is not a valid XML file (offset 0x%1)").arg(uint32_t(position), 0, 16);
}

KLError NotXmlError() {
    KLError error;
    error.domain = QStringLiteral("NSOSStatusErrorDomain");
    error.code = 0;
    error.failureReason = QStringLiteral("I don't understand the file format");
    return error;
}

KLError NotUtf8Error(const QString& path) {
    KLError error;
    error.domain = QString::fromLatin1(kCocoaErrorDomain);
    error.code = 261;  // the platform's "inapplicable string encoding" reading error
    error.failureReason = QStringLiteral("The file isn't valid UTF-8 text.");
    // The message shows just the last part of the path: "/tmp/a.xml" gives "a.xml".
    error.description =
        QStringLiteral("The file \u201C%1\u201D couldn't be opened using text encoding Unicode (UTF-8).")
            .arg(path.section(u'/', -1));
    return error;
}

// The widened text of at most room plain ASCII bytes; false for longer
// texts and any other byte. With readable bytes to spare, and room for them,
// sixteen at a time.
[[gnu::always_inline]] inline bool WidenShortAscii(const char* bytes, qsizetype size, qsizetype readable,
                                                   char16_t* out, qsizetype room) {
    if (size > room) {
        return false;
    }
#if defined(__SSE2__)
    // Rounded up, so the last chunk may reach past the text: 20 bytes take two chunks, 32 bytes,
    // which must be both readable and within room.
    const qsizetype chunks = (size + 15) / 16;
    if (chunks * 16 <= readable && chunks * 16 <= room) {
        const __m128i zero = _mm_setzero_si128();
        for (qsizetype i = 0; i < size; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            // The bytes past the text do not count: with 4 left the mask is 0xF, so a non-ASCII
            // byte after them is no obstacle.
            const unsigned wanted = size - i >= 16 ? 0xFFFFu : (1u << (size - i)) - 1;
            if (unsigned(_mm_movemask_epi8(chunk)) & wanted) {
                // Unlike in WidenAscii, earlier chunks may already be written to out, so its
                // contents mean nothing after false.
                return false;
            }
            // Interleaving with zero bytes makes sixteen 16-bit units, the lower eight here and
            // the upper eight on the next line.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
        }
        return true;
    }
#endif
    for (qsizetype i = 0; i < size; ++i) {
        const uint8_t byte = uint8_t(bytes[i]);
        if (byte >= 0x80) {
            return false;
        }
        out[i] = byte;
    }
    return true;
}

// The widened text of plain ASCII bytes; false, with nothing written, for
// any other byte.
bool WidenAscii(const char* bytes, qsizetype size, QString& out) {
    // A pass of its own before any writing, so that out is untouched when a byte does not fit.
    for (qsizetype i = 0; i < size; ++i) {
        if (uint8_t(bytes[i]) >= 0x80) {
            return false;
        }
    }
    out.resize(size);
    char16_t* target = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) {
        target[i] = char16_t(uint8_t(bytes[i]));
    }
    return true;
}

// Whether the bytes at text hold the pattern in the bits that count; sixteen
// bytes must be readable there.
[[gnu::always_inline]] inline bool MatchesPattern(const char* text, const char* pattern, uint32_t bits) {
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // This load needs the pattern on a 16-byte boundary, while the text may start anywhere.
    const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    // One bit per equal byte, and bytes outside bits may differ: the pattern "id>" uses bits 0 to
    // 2, so what follows the name is ignored.
    return (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))) & bits) == bits;
#else
    for (int i = 0; i < 16; ++i) {
        if ((bits >> i & 1) && text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
#endif
}

// Constant-initialised, so reading it costs no guard.
KLXmlKeyTablePtr g_classKeyTable;

KLXmlKeyTablePtr& ClassTable() {
    return g_classKeyTable;
}

}  // namespace

// ---- Creating

KLXmlDecoder::KLXmlDecoder(QByteArray source, qsizetype start, qsizetype size)
    : source_(std::move(source)),
      text_(source_.constData() + start),
      size_(size < 0 ? source_.size() - start : size) {
    // The last character is never read as the start of anything.
    length_ = size_ - 1;
    // Steps back over UTF-8 continuation bytes to the first byte of the last character. With ten
    // bytes ending in a two-byte character, length_ goes from 9 to 8. An empty text leaves it at
    // -1, so no loop bounded by it runs.
    while (length_ > 0 && (uint8_t(text_[length_]) & 0xC0) == 0x80) {
        --length_;
    }
}

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::createWithUtf8(QByteArray utf8, int boms) {
    qsizetype bom = 0;
    // Takes off at most boms marks, three bytes each, and stops at the first place that holds
    // none.
    while (boms-- > 0 && QByteArrayView(utf8).sliced(bom).startsWith(kByteOrderMark)) {
        bom += 3;
    }
    // A first decoder, used just to pass over white space and comments before the first tag.
    std::unique_ptr<KLXmlDecoder> decoder(new KLXmlDecoder(utf8, bom));
    // Between::Tag is also the answer at the end of the text, so the position has to be tested as
    // well.
    if (decoder->skipBetweenTags() != Between::Tag || decoder->pos_ >= decoder->size_) {
        return nullptr;
    }
    const qsizetype first = decoder->pos_;
    const QByteArrayView rest(decoder->text_ + first, decoder->size_ - first);
    const bool svg = rest.startsWith("<svg");
    if (!svg && !rest.startsWith("<?xml")) {
        return nullptr;
    }
    // The decoder that is returned starts exactly at that tag, so its offsets count from there.
    decoder.reset(new KLXmlDecoder(std::move(utf8), bom + first));
    if (svg) {
        // A text starting with "<svg" has no declaration to pass over; stepGeneral skips its
        // search for "?>" when this is set.
        decoder->svg_ = true;
        decoder->setTagName(QStringLiteral("svg"));
    }
    return decoder;
}

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::create(const QString& text) {
    return createWithUtf8(text.toUtf8(), kTextMarks);
}

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::createWithData(const QByteArray& utf8) {
    return IsValidUtf8(utf8) ? createWithUtf8(utf8, kDataMarks) : nullptr;
}

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::createWithFile(const QString& path, KLError* error) {
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error)) {
        return nullptr;
    }
    if (!IsValidUtf8(bytes)) {
        if (error) {
            *error = NotUtf8Error(path);
        }
        return nullptr;
    }
    std::unique_ptr<KLXmlDecoder> decoder = createWithUtf8(std::move(bytes), kDataMarks);
    // An error whose domain or code is already set is left as it is; just a blank one gets the
    // general message.
    if (!decoder && error && error->domain.isEmpty() && error->code == 0) {
        *error = NotXmlError();
    }
    return decoder;
}

// ---- Fragments

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::fragment(qsizetype from, qsizetype to, int64_t level) const {
    // from and to count from text_, which may itself begin inside source_, so that distance is
    // added. The bytes are shared with the fragment, not copied.
    const qsizetype start = qsizetype(text_ - source_.constData()) + from;
    std::unique_ptr<KLXmlDecoder> part(new KLXmlDecoder(source_, start, to - from));
    // A fragment has no declaration to look for, and its first tag must not decide on SVG mode,
    // which is taken over from this decoder.
    part->started_ = true;
    part->haveRoot_ = true;
    part->svg_ = svg_;
    part->level_ = level;
    part->keyDecoder_ = keyDecoder_;
    part->allowNumericTags_ = allowNumericTags_;
    part->allowSpaceInAttr_ = allowSpaceInAttr_;
    part->releasesReadText_ = releasesReadText_;
    return part;
}

void KLXmlDecoder::continueAt(qsizetype position, qsizetype units) {
    if (releasesReadText_) {
        // units must be the UTF-16 length of the bytes from pos_ to position. The sum is made
        // before the pages are given back, as unitsBefore reads the text.
        const qsizetype unitsThere = unitsBefore(pos_) + units;
        const auto pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        // The start is rounded up and the end down to whole pages, so no byte outside the range is
        // lost. With 4096-byte pages, 5000 to 20000 gives back 8192 to 16384.
        const auto start = (reinterpret_cast<uintptr_t>(text_ + released_) + pageSize - 1) & ~(pageSize - 1);
        const auto end = reinterpret_cast<uintptr_t>(text_ + position) & ~(pageSize - 1);
        if (end > start) {
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        }
        released_ = position;
        releasedUnits_ = unitsThere;
    }
    pos_ = position;
}

// ---- Stepping

qsizetype KLXmlDecoder::find(const char* needle, qsizetype from) const {
    // The needle must end with a nul byte. A start at or past the end gives -1, which callers also
    // get when nothing is found.
    return from >= size_ ? -1 : QByteArrayView(text_, size_).indexOf(QByteArrayView(needle), from);
}

qsizetype KLXmlDecoder::unitsBefore(qsizetype position) const {
    // Counting starts at released_, because the bytes before it may be gone; releasedUnits_ stands
    // for them.
    const qsizetype from = qMin(released_, position);
    // A position past the end counts one unit per byte beyond it: with 100 bytes of ASCII, 103
    // gives 103. unskipTag reverses this.
    return releasedUnits_ + Utf16Units(text_, from, qBound<qsizetype>(0, position, size_)) +
           qMax<qsizetype>(0, position - size_);
}

QString KLXmlDecoder::xml() const {
    // What was released cannot be read any more, so the text returned begins at the first
    // character still held.
    const qsizetype first = firstKept();
    return Utf8Text(QByteArrayView(text_ + first, size_ - first));
}

qsizetype KLXmlDecoder::firstKept() const {
    qsizetype first = released_;
    // released_ may be a page boundary inside a character; its remaining continuation bytes are
    // passed over.
    while (first < size_ && (uint8_t(text_[first]) & 0xC0) == 0x80) {
        ++first;
    }
    return first;
}

// Gives back the whole pages before the position.
[[gnu::noinline]] void KLXmlDecoder::releaseReadText() {
    // Waiting for 4 MB (4,194,304 bytes) of read text keeps the system calls and the counting of
    // units rare.
    if (pos_ - released_ < kReleaseStep) {
        return;
    }
    const auto pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<uintptr_t>(text_ + released_) + pageSize - 1) & ~(pageSize - 1);
    const auto end = reinterpret_cast<uintptr_t>(text_ + pos_) & ~(pageSize - 1);
    if (end <= start) {
        return;
    }
    const qsizetype until = qsizetype(end - reinterpret_cast<uintptr_t>(text_));
    // Must come before the madvise call below: afterwards the bytes can no longer be counted.
    releasedUnits_ += Utf16Units(text_, released_, until);
    released_ = until;
    // The bytes read as zeros from now on; none of them is read again.
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

bool KLXmlDecoder::fail(qsizetype position) {
    pos_ = position;
    // The first error stands. Once it is set, getNextTag returns false for good.
    if (!error_) {
        error_ = NotValidXml(unitsBefore(position));
    }
    return false;
}

bool KLXmlDecoder::failCdata(qsizetype position) {
    pos_ = position;
    if (!error_) {
        error_ = QStringLiteral("malformed CDATA at offset 0x%1").arg(uint32_t(unitsBefore(position)), 0, 16);
    }
    return false;
}

// Passes over white space, comments, declarations and stray references. Tag means a "<" or the end
// of the text, so callers test pos_ themselves.
[[gnu::always_inline]] inline KLXmlDecoder::Between KLXmlDecoder::skipBetweenTags() {
    // Characters between tags are a text run while coalescing and an error otherwise.
    const Between text = coalescing_ ? Between::Text : Between::Bad;
    for (;;) {
        pos_ = SkipSpace(text_, pos_, size_);
        if (pos_ >= size_) {
            return Between::Tag;
        }
        const char c = text_[pos_];
        if (c == '<') {
            // The shortest comment, "<!---->", has seven characters; with fewer left, the "<" is
            // handed on as a tag.
            if (at(pos_ + 1) != '!' || FewerUnitsThan(text_, pos_, size_, 7)) {
                return Between::Tag;
            }
            if (at(pos_ + 2) == '-' && at(pos_ + 3) == '-') {
                // The search starts after the opening dashes, so that "<!-->" does not close
                // itself.
                const qsizetype end = find("-->", pos_ + 4);
                if (end < 0) {
                    return Between::Bad;
                }
                pos_ = end + 3;
            } else {
                // A declaration, up to its matching ">".
                int depth = 0;
                // Counts nested brackets: in "<!DOCTYPE a [<!ELEMENT b ANY>]>" the depth goes 1,
                // 2, 1, 0. A declaration that is never closed runs to the end of the text.
                do {
                    const char d = text_[pos_++];
                    depth += d == '<' ? 1 : d == '>' ? -1 : 0;
                } while (depth > 0 && pos_ < size_);
            }
        } else if (c == '&' && !coalescing_) {
            // A stray reference between tags is passed over; while coalescing it is text.
            int length = 1;
            const bool spaceNext = pos_ + 1 < size_ && (FlagsAt(text_, pos_ + 1, size_, &length) & kSpace);
            // "&" before a space, before "<" or as the last character cannot begin a reference, so
            // it is treated as stray text.
            if (at(pos_ + 1) == '<' || spaceNext || pos_ == size_ - 1) {
                return text;
            }
            const qsizetype semicolon = QByteArrayView(text_, size_).indexOf(';', pos_ + 1);
            pos_ = semicolon < 0 ? size_ : semicolon + 1;
        } else {
            return text;
        }
    }
}

[[gnu::always_inline]] inline qsizetype KLXmlDecoder::nameEnd(qsizetype from) const {
    if (from >= size_) {
        return from;
    }
    int length = 1;
    const uint8_t flags = FlagsAt(text_, from, size_, &length);
    // A result equal to from means that no name starts here. Names starting with a digit pass just
    // when allowNumericTags_ is set.
    if (!(flags & kNameStart) && !(allowNumericTags_ && (flags & kDigit))) {
        return from;
    }
    const char* text = text_;
    const qsizetype size = size_;
    qsizetype i = from + length;
    while (i < size && (FlagsAt(text, i, size, &length) & kNameChar)) {
        i += length;
    }
    return i;
}

[[gnu::always_inline]] inline void KLXmlDecoder::clearValue() {
    hasValue_ = false;
    valueOwned_ = false;
    valueLength_ = 0;
    valueStore_.clear();
    valueTextMade_ = false;
}

[[gnu::always_inline]] inline void KLXmlDecoder::resetStep() {
    hasValue_ = false;
    valueOwned_ = false;
    valueLength_ = 0;
    valueTextMade_ = false;
    // valueStore_ is null unless a value had to be put together, so a step after a plain one skips
    // the costlier clean-up. clearValue keeps this true, as QString::clear makes a null string.
    if (!valueStore_.isNull() || !attributes_.isEmpty()) {
        resetStepFully();
    }
}

[[gnu::noinline]] void KLXmlDecoder::resetStepFully() {
    clearValue();
    attributes_.clear();
}

bool KLXmlDecoder::getNextTag() {
    if (started_ && !error_ && pos_ < length_) {
        if (releasesReadText_ && pos_ - released_ >= kReleaseStep) {
            releaseReadText();
        }
        // Set before white space is skipped: extractTag returns the text from here, so it includes
        // whatever lies between the previous step and the tag.
        tagStartIndex_ = pos_;
        if (stepPlainTag()) {
            return true;
        }
    }
    return stepGeneral();
}

// Any step, the first one and those while releasing the read text included.
[[gnu::noinline]] bool KLXmlDecoder::stepGeneral() {
    if (error_) {
        return false;
    }
    if (!started_) {
        started_ = true;
        if (!svg_) {
            // The first step passes over the XML declaration and goes on to read the first tag
            // after it.
            const qsizetype declarationEnd = find("?>", 0);
            if (declarationEnd < 0) {
                return fail(0);
            }
            pos_ = declarationEnd + 2;
        }
    } else if (pos_ >= length_) {
        // The normal end: false with no error set.
        return false;
    }
    if (releasesReadText_) {
        releaseReadText();
    }
    tagStartIndex_ = pos_;
    const Between between = skipBetweenTags();
    resetStep();
    if (between == Between::Bad) {
        return fail(pos_);
    }
    if (between == Between::Text) {
        // tagName_ and tagBytes_ are pointers, so the name of a text run needs objects that
        // outlive the step.
        static const QString kTextRunName = QStringLiteral("?");
        static const QByteArray kTextRunBytes = QByteArrayLiteral("?");
        tagName_ = &kTextRunName;
        tagBytes_ = &kTextRunBytes;
        key_ = kTextRunKey;
        startTag_ = endTag_ = false;
        return readText(true);
    }
    return readTag();
}

// Nearly every step of a file this program wrote is white space, then
// "</name>", or "<name>" with plain text and its own "</name>", or "<name>"
// opening an element, with a name met before. Such a step is read here at
// once, with exactly the result of the general steps; anything else (other
// markup, references, other names, the end of the text near) is left to
// them, and nothing changes before the step is known to be one of these.
[[gnu::always_inline]] inline bool KLXmlDecoder::stepPlainTag() {
    // SVG needs ordered attributes and its own white space rules, coalescing needs text runs, and
    // the first tag decides on SVG mode; the general steps do all three.
    if (svg_ || coalescing_ || !haveRoot_) {
        return false;
    }
    const char* text = text_;
    // The compares below read sixteen bytes at a time: near the end of the
    // text the general steps read.
    const qsizetype last = size_ - 16;
    const qsizetype lt = SkipAsciiBlanks(text, pos_, length_);
    // The name starts at lt + 1 or lt + 2, so this leaves sixteen readable bytes from there.
    if (lt + 2 > last || text[lt] != '<') {
        return false;
    }
    const bool isEnd = text[lt + 1] == '/';
    qsizetype nameEnd = 0;
    NameSlot* slot = plainNameAt(lt + (isEnd ? 2 : 1), &nameEnd);
    if (!slot) {
        return false;
    }
    // plainNameAt accepts a name just when ">" follows it, so the text begins one byte after its
    // end.
    const qsizetype textStart = nameEnd + 1;
    if (isEnd) {
        resetStep();
        takeName(slot, true);
        pos_ = textStart;
        --level_;
        return true;
    }
    bool references = false;
    const qsizetype textEnd = FindTextEnd(text, textStart, size_, references);
    // Rejects a "<" too near the end for the compare below, text with references to decode, and
    // "<!", which may start a comment or CDATA.
    if (textEnd > last || references || text[textEnd + 1] == '!') {
        return false;
    }
    qsizetype next = textEnd;
    const bool closed = text[textEnd + 1] == '/';
    if (closed) {
        // closingBits is 0 for names too long for a pattern; those go to the general steps.
        if (!slot->closingBits || !MatchesPattern(text + textEnd, slot->closing, slot->closingBits)) {
            return false;
        }
        // The name and three more bytes: "</id>" is 2 + 3 = 5.
        next = textEnd + slot->bytes.size() + 3;
    }
    resetStep();
    takeName(slot, false);
    // "<a></a>" leaves hasValue_ false, so value() gives nullopt and not an empty text. Otherwise
    // just the range is noted; no text is made until it is asked for.
    if (textEnd > textStart) {
        hasValue_ = true;
        valueStart_ = textStart;
        valueLength_ = textEnd - textStart;
    }
    endTag_ = closed;
    pos_ = next;
    level_ += closed ? 0 : 1;
    return true;
}

// The name at nameStart (at least sixteen bytes before the end of the text)
// when it is ASCII, ends with ">" and has a slot: one of the two predicted,
// else the one its bytes find.
[[gnu::always_inline]] inline KLXmlDecoder::NameSlot* KLXmlDecoder::plainNameAt(qsizetype nameStart,
                                                                                qsizetype* end) {
    refreshNames();
    const auto fits = [this, nameStart](const NameSlot* guess) {
        // openingBits is 0 for names too long for a pattern, so those are never guessed here.
        return guess && guess->openingBits && (allowNumericTags_ || !guess->numeric) &&
               MatchesPattern(text_ + nameStart, guess->opening, guess->openingBits);
    };
    if (lastName_) {
        // Both guesses depend on the last name and on whether its step was a closing tag, as "<a>"
        // and "</a>" are usually followed by different names.
        for (NameSlot* guess : {lastName_->next[lastWasEnd_], lastName_->other[lastWasEnd_]}) {
            if (fits(guess)) {
                *end = nameStart + guess->bytes.size();
                return guess;
            }
        }
    }
    return lookUpPlainName(nameStart, end);
}

[[gnu::noinline]] KLXmlDecoder::NameSlot* KLXmlDecoder::lookUpPlainName(qsizetype nameStart, qsizetype* end) {
    const char* text = text_;
    const auto asciiFlags = [text](qsizetype i) {
        const uint8_t byte = uint8_t(text[i]);
        // Non-ASCII bytes have no flags: they end the name, the test for ">" then fails and the
        // general steps read it.
        return byte < 0x80 ? kCharFlags[byte] : uint8_t(0);
    };
    if (nameStart >= length_ || !(asciiFlags(nameStart) & kNameStart)) {
        return nullptr;
    }
    qsizetype i = nameStart + 1;
    while (i < length_ && (asciiFlags(i) & kNameChar)) {
        ++i;
    }
    // "<a b=\"1\">" stops at the space and is refused, so tags with attributes go to the general
    // steps.
    if (i >= length_ || text[i] != '>') {
        return nullptr;
    }
    NameSlot* slot = findName(text + nameStart, i - nameStart, HashName(text + nameStart, i - nameStart));
    *end = i;
    return slot;
}

// The slot's name as the current one, and as the next guess after the last.
[[gnu::always_inline]] inline void KLXmlDecoder::takeName(NameSlot* slot, bool isEnd) {
    // Keeps the two latest successors: if "b" followed last time and "c" follows now, next becomes
    // "c" and other becomes "b".
    if (lastName_ && lastName_->next[lastWasEnd_] != slot) {
        lastName_->other[lastWasEnd_] = lastName_->next[lastWasEnd_];
        lastName_->next[lastWasEnd_] = slot;
    }
    tagName_ = &slot->name;
    tagBytes_ = &slot->bytes;
    // Asked through keyOfSlot, since the slot may hold a key from before a change of the table.
    key_ = keyOfSlot(*slot);
    lastName_ = slot;
    lastWasEnd_ = isEnd;
    startTag_ = !isEnd;
    endTag_ = isEnd;
}

[[gnu::always_inline]] inline bool KLXmlDecoder::readTag() {
    if (pos_ >= size_) {
        return false;
    }
    const bool isEnd = at(pos_ + 1) == '/';
    const qsizetype nameStart = pos_ + (isEnd ? 2 : 1);
    refreshNames();
    NameSlot* slot = predictName(nameStart);
    // A predicted slot already fixes the name's end; otherwise the characters are walked.
    qsizetype end = slot ? nameStart + slot->bytes.size() : nameEnd(nameStart);
    if (end == nameStart) {
        return fail(nameStart);
    }
    if (!slot) {
        const char* name = text_ + nameStart;
        const qsizetype size = end - nameStart;
        const uint32_t hash = HashName(name, size);
        slot = findName(name, size, hash);
        if (!slot) {
            // Reached when the cache is full. The name is then held by the decoder itself, as
            // there is no slot to point at.
            ownTagBytes_ = QByteArray(name, size);
            setTagName(QString::fromUtf8(ownTagBytes_));
            key_ = keyOfName(name, size, hash);
        }
    }
    if (slot) {
        takeName(slot, isEnd);
    } else {
        // Without a slot there is nothing to hang a guess on, so the next name is looked up in
        // full.
        lastName_ = nullptr;
        lastWasEnd_ = isEnd;
        startTag_ = !isEnd;
        endTag_ = isEnd;
    }
    if (!haveRoot_) {
        haveRoot_ = true;
        // The first tag of the text switches SVG mode on, which holds for the later steps and for
        // fragments.
        svg_ = svg_ || xmlTag() == QLatin1String("svg");
    }
    if (svg_) {
        // A fresh, empty list for each tag in SVG mode; readAttributes fills it in the order of
        // the text.
        orderedAttributes_.emplace();
    }
    pos_ = end;
    // A name that runs up to the last character ends the step without a ">".
    if (pos_ >= length_) {
        level_ -= isEnd ? 1 : 0;
        return true;
    }
    if (isEnd) {
        if (text_[pos_] != '>') {
            return fail(pos_);
        }
        ++pos_;
        --level_;
        return true;
    }
    return readStartTag();
}

[[gnu::always_inline]] inline bool KLXmlDecoder::readStartTag() {
    pos_ = qMin(SkipSpace(text_, pos_, length_), length_);
    if (pos_ >= length_) {
        return fail(pos_);
    }
    const char c = text_[pos_];
    int length = 1;
    bool hasText = false;
    if (c == '/') {
        if (at(pos_ + 1) != '>') {
            return fail(pos_);
        }
        pos_ += 2;
    } else if (c == '>') {
        ++pos_;
        hasText = true;
    } else if (FlagsAt(text_, pos_, size_, &length) & kLetter) {
        if (!readAttributes()) {
            return false;
        }
        // readAttributes sets endTag_ when it met "/>"; such an element has no text to read.
        hasText = !endTag_;
    } else {
        return fail(pos_);
    }
    if (!hasText) {
        endTag_ = true;
        return true;
    }
    if (!readText(false)) {
        return false;
    }
    // The level rises for an element left open; one closed within the step leaves it as it was.
    level_ += endTag_ ? 0 : 1;
    return true;
}

bool KLXmlDecoder::readAttributes() {
    for (;;) {
        pos_ = SkipSpace(text_, pos_, size_);
        if (pos_ >= size_) {
            return fail(pos_);
        }
        const qsizetype nameStart = pos_;
        if (allowSpaceInAttr_) {
            // With allowSpaceInAttr_ a name runs up to "/", "=" or ">", so spaces inside it become
            // part of it.
            while (pos_ < size_ && text_[pos_] != '/' && text_[pos_] != '=' && text_[pos_] != '>') {
                ++pos_;
            }
        } else {
            int length = 1;
            while (pos_ < size_ && (FlagsAt(text_, pos_, size_, &length) & kAttrChar)) {
                pos_ += length;
            }
        }
        // No name here means that the list is over; "/>" or ">" must follow.
        if (pos_ == nameStart) {
            break;
        }
        const qsizetype equals = pos_;
        const char quote = at(equals + 1);
        if (at(equals) != '=' || FewerUnitsThan(text_, equals, length_, 5) ||
            (quote != '"' && quote != '\'')) {
            return fail(equals);
        }
        const qsizetype valueStart = equals + 2;
        // The value ends at the same kind of quote that opened it, so a='say "hi"' keeps its inner
        // quotes.
        const qsizetype valueEnd = QByteArrayView(text_, size_).indexOf(quote, valueStart);
        if (valueEnd < 0) {
            return fail(size_);
        }
        const QString name = QString::fromUtf8(text_ + nameStart, equals - nameStart);
        const qsizetype rawLength = valueEnd - valueStart;
        const QString value =
            rawLength == 0 ? QStringLiteral("") : DecodeXmlReferences(textOf(valueStart, rawLength));
        // A repeated name replaces the earlier value here, while the ordered list keeps both.
        attributes_.insert(name, value);
        if (orderedAttributes_) {
            // Names and values alternate: name, value, name, value.
            orderedAttributes_->append(name);
            orderedAttributes_->append(value);
        }
        pos_ = valueEnd + 1;
    }
    if (at(pos_) == '/' && at(pos_ + 1) == '>') {
        pos_ += 2;
        endTag_ = true;
        return true;
    }
    if (at(pos_) == '>') {
        ++pos_;
        return true;
    }
    return fail(pos_);
}

// Only the whole text's first mark is a byte-order mark: a text that begins
// with U+FEFF keeps it.
QString KLXmlDecoder::textOf(qsizetype start, qsizetype length) const {
    QString text;
    if (!WidenAscii(text_ + start, length, text)) {
        text = Utf8Text(QByteArrayView(text_ + start, length));
    }
    return text;
}

[[gnu::always_inline]] inline void KLXmlDecoder::appendText(qsizetype start, qsizetype length, bool decode) {
    const bool plain = !decode;
    // A first piece without references is noted as a range of bytes, with no copy made.
    if (!hasValue_ && plain) {
        hasValue_ = true;
        valueStart_ = start;
        valueLength_ = length;
        return;
    }
    // A second piece ends that: the noted range becomes text and the new piece is added.
    // "a<![CDATA[b]]>c" goes from the range "a" to "ab" and then "abc".
    if (hasValue_ && !valueOwned_) {
        valueStore_ = textOf(valueStart_, valueLength_);
    }
    const QString piece = textOf(start, length);
    if (plain) {
        valueStore_.append(piece);
    } else {
        // Decoded piece by piece, so that "&amp;" in ordinary text becomes "&" while the same
        // characters in CDATA stay as written.
        valueStore_.append(DecodeXmlReferences(piece));
    }
    hasValue_ = true;
    valueOwned_ = true;
    valueTextMade_ = false;
}

[[gnu::always_inline]] inline bool KLXmlDecoder::readText(bool textRun) {
    static constexpr QByteArrayView kCdataStart("<![CDATA[");
    bool whiteOnly = true;
    for (;;) {
        bool references = false;
        const qsizetype lt = FindTextEnd(text_, pos_, size_, references);
        // Text must be followed by a "<"; running into the end is an error.
        if (lt >= size_) {
            return fail(size_);
        }
        if (lt > pos_ && !svg_) {
            appendText(pos_, lt - pos_, references);
        } else if (lt > pos_) {
            // In SVG mode a first run of white space only is no text.
            const bool white = IsAllSpace(text_ + pos_, lt - pos_);
            if (!white || hasValue_) {
                appendText(pos_, lt - pos_, references);
            }
            whiteOnly = whiteOnly && white;
        }
        pos_ = lt;
        // The shortest section, "<![CDATA[]]>", has twelve characters, so thirteen mean that
        // something follows it.
        if (at(lt + 1) != '!' || FewerUnitsThan(text_, lt, size_, 13) ||
            !QByteArrayView(text_ + lt, kCdataStart.size()).startsWith(kCdataStart)) {
            break;
        }
        const qsizetype contentStart = lt + kCdataStart.size();
        const qsizetype end = find("]]>", contentStart);
        if (end < 0) {
            return failCdata(lt);
        }
        // An empty section still marks the value as present, so value() then gives an empty text
        // instead of nullopt.
        appendText(contentStart, end - contentStart, false);
        whiteOnly = whiteOnly && svg_ && IsAllSpace(text_ + contentStart, end - contentStart);
        pos_ = end + 3;
    }
    // A run of text belongs to no element of its own, so a closing tag after it is left for the
    // next step.
    if (textRun) {
        return true;
    }
    consumeClosingTag();
    // In SVG, white space that came from CDATA is dropped as well when the element is not closed
    // right after it.
    if (svg_ && !endTag_ && whiteOnly) {
        clearValue();
    }
    return true;
}

// The element's own closing tag right after its text ends the step with it.
[[gnu::always_inline]] inline void KLXmlDecoder::consumeClosingTag() {
    if (at(pos_ + 1) != '/') {
        return;
    }
    const qsizetype nameStart = pos_ + 2;
    const QByteArray& own = *tagBytes_;
    const qsizetype ownEnd = nameStart + own.size();
    int length = 1;
    // The character after the name must not continue it: for "a", the tag "</ab>" is no match.
    if (ownEnd <= size_ && SameBytes(text_ + nameStart, own.constData(), size_t(own.size())) &&
        (ownEnd >= size_ || !(FlagsAt(text_, ownEnd, size_, &length) & kNameChar))) {
        // Past the name and one more character, normally the ">".
        pos_ = ownEnd + (ownEnd < size_ ? length : 1);
        endTag_ = true;
        return;
    }
    const qsizetype end = nameEnd(nameStart);
    if (end == nameStart) {
        return;
    }
    const char* name = text_ + nameStart;
    // A closing tag spelled differently still ends the element when its key is the same, since the
    // table can give several names one key.
    if (keyOfName(name, end - nameStart, HashName(name, end - nameStart)) == key_) {
        pos_ = end + (end < size_ ? Utf8Length(uint8_t(text_[end])) : 1);
        endTag_ = true;
    }
}

// ---- Key look-up

[[gnu::always_inline]] inline const KLXmlKeyTable* KLXmlDecoder::activeTable() const {
    // A table set on this decoder goes before the one shared by the class.
    return keyDecoder_ ? keyDecoder_.get() : ClassTable().get();
}

void KLXmlDecoder::setTagName(const QString& name) {
    // tagName_ and tagBytes_ point either into a cached slot or at these copies, which stay valid
    // until another name is set.
    ownTagName_ = name;
    tagName_ = &ownTagName_;
    ownTagBytes_ = name.toUtf8();
    tagBytes_ = &ownTagBytes_;
}

// A new table, or a change to it, makes every cached key stale.
[[gnu::always_inline]] inline void KLXmlDecoder::refreshNames() {
    const KLXmlKeyTable* table = activeTable();
    const uint64_t generation = table ? table->generation() : 0;
    if (table != namesTable_ || generation != namesGeneration_) {
        namesTable_ = table;
        namesGeneration_ = generation;
        // Raising one number makes the keys in the slots stale without visiting them; keyOfSlot
        // looks a key up again when its slot is next used.
        ++epoch_;
    }
}

[[gnu::always_inline]] inline int32_t KLXmlDecoder::keyOfSlot(NameSlot& slot) const {
    if (slot.epoch != epoch_) {
        // Without a table the key is 0.
        slot.key = namesTable_ ? int32_t(namesTable_->key(slot.name)) : 0;
        slot.epoch = epoch_;
    }
    return slot.key;
}

// The name that followed the previous one last time, when the text at
// nameStart holds exactly it.
[[gnu::always_inline]] inline KLXmlDecoder::NameSlot* KLXmlDecoder::predictName(qsizetype nameStart) const {
    NameSlot* guess = lastName_ ? lastName_->next[lastWasEnd_] : nullptr;
    if (!guess) {
        return nullptr;
    }
    const qsizetype end = nameStart + guess->bytes.size();
    int length = 1;
    // The bytes must match and the name must end there, so a guess of "item" is refused for
    // "items". Unlike the patterns, this also serves long names and tags with attributes.
    if (end > size_ || !SameBytes(text_ + nameStart, guess->bytes.constData(), size_t(guess->bytes.size())) ||
        (end < size_ && (FlagsAt(text_, end, size_, &length) & kNameChar))) {
        return nullptr;
    }
    if (guess->numeric && !allowNumericTags_) {
        return nullptr;
    }
    return guess;
}

namespace {

// The slot's patterns; names too long for them have none.
template <typename Slot>
void MakePatterns(Slot& slot) {
    const qsizetype n = slot.bytes.size();
    // "</", the name and ">" must fit in sixteen bytes, so thirteen is the longest name with
    // patterns.
    if (n + 3 > 16) {
        return;
    }
    std::memcpy(slot.opening, slot.bytes.constData(), size_t(n));
    slot.opening[n] = '>';
    // For "id" the opening pattern "id>" uses 3 bits (7) and the closing one "</id>" 5 bits (31).
    slot.openingBits = (1u << (n + 1)) - 1;
    slot.closing[0] = '<';
    slot.closing[1] = '/';
    std::memcpy(slot.closing + 2, slot.bytes.constData(), size_t(n));
    slot.closing[n + 2] = '>';
    slot.closingBits = (1u << (n + 3)) - 1;
}

}  // namespace

// The slot of a name, made at its first use; null when the cache is full.
[[gnu::always_inline]] inline KLXmlDecoder::NameSlot* KLXmlDecoder::findName(const char* name, qsizetype size,
                                                                             uint32_t hash) {
    refreshNames();
    if (!names_) {
        names_.reset(new NameSlot[kNameSlots]);
    }
    // A taken slot with another name sends the search to the next one, wrapping round at the end.
    // Slots are not freed, so an unused slot proves that the name is not there.
    for (qsizetype i = hash & (kNameSlots - 1);; i = (i + 1) & (kNameSlots - 1)) {
        NameSlot& slot = names_[i];
        if (!slot.used) {
            // Names already cached are still found when the cache is full; just new ones get null.
            if (nameCount_ >= kMaxCachedNames) {
                return nullptr;
            }
            slot.bytes = QByteArray(name, size);
            slot.name = QString::fromUtf8(slot.bytes);
            int length = 1;
            // Noted once, so that a guess can be refused without looking at the characters again
            // when numeric tags are not allowed.
            slot.numeric = FlagsAt(name, 0, size, &length) & kDigit;
            slot.hash = hash;
            MakePatterns(slot);
            slot.used = true;
            ++nameCount_;
        } else if (slot.hash != hash || slot.bytes.size() != size ||
                   !SameBytes(slot.bytes.constData(), name, size_t(size))) {
            continue;
        }
        // Brings the key up to date before the slot is returned; keyOfName reads slot->key
        // directly and relies on it.
        keyOfSlot(slot);
        return &slot;
    }
}

int32_t KLXmlDecoder::keyOfName(const char* name, qsizetype size, uint32_t hash) {
    if (const NameSlot* slot = findName(name, size, hash)) {
        return slot->key;
    }
    // No slot was free, so the table is asked each time.
    return namesTable_ ? int32_t(namesTable_->key(QString::fromUtf8(name, size))) : 0;
}

// ---- Reading the current step

std::optional<QString> KLXmlDecoder::value() const {
    if (!hasValue_) {
        return std::nullopt;
    }
    if (valueOwned_) {
        return valueStore_;
    }
    // Uses the text valueView has already made, if there is one, and otherwise makes it without
    // keeping it.
    return valueTextMade_ ? valueTextView_.toString() : textOf(valueStart_, valueLength_);
}

QStringView KLXmlDecoder::valueView() const {
    if (!hasValue_) {
        return {};
    }
    if (valueOwned_) {
        return valueStore_;
    }
    if (!valueTextMade_) {
        // Short ASCII values are widened into a buffer of the decoder, without allocating. The
        // readable length reaches to the end of the whole text, so whole chunks may be read past
        // the value.
        if (!WidenShortAscii(text_ + valueStart_, valueLength_, size_ - valueStart_, shortValue_,
                             kShortValue)) {
            valueText_ = textOf(valueStart_, valueLength_);
            valueTextView_ = valueText_;
        } else {
            valueTextView_ = QStringView(shortValue_, valueLength_);
        }
        // Later calls reuse the view. It points into this decoder, so it must be used or copied
        // before the next step.
        valueTextMade_ = true;
    }
    return valueTextView_;
}

int64_t KLXmlDecoder::integerValue() const {
    // Plain digits with an optional minus sign, too short to overflow, are
    // read here; anything else goes to the platform's lenient reader.
    if (hasValue_ && !valueOwned_) {
        const char* text = text_ + valueStart_;
        const qsizetype size = valueLength_;
        const bool negative = size > 0 && text[0] == '-';
        // Eighteen digits reach at most 999,999,999,999,999,999, well below the limit of int64_t,
        // so the sum cannot overflow. A lone "-" has no digits and goes to the lenient reader.
        if (size > (negative ? 1 : 0) && size <= 18) {
            int64_t number = 0;
            qsizetype i = negative ? 1 : 0;
            for (; i < size; ++i) {
                // Characters below "0" wrap round to large unsigned numbers, so one comparison
                // catches both sides.
                const unsigned digit = unsigned(uint8_t(text[i])) - '0';
                if (digit > 9) {
                    break;
                }
                number = number * 10 + digit;
            }
            // "12a" stops the loop at 2 of 3 characters and is left to the lenient reader.
            if (i == size) {
                return negative ? -number : number;
            }
        }
    }
    return LenientInteger(valueView());
}

std::optional<QString> KLXmlDecoder::stringAttributeForTag(const QString& name) const {
    const auto it = attributes_.constFind(name);
    return it == attributes_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

int64_t KLXmlDecoder::integerAttributeForTag(const QString& name) const {
    const auto it = attributes_.constFind(name);
    // A missing attribute reads as 0, the same as one that holds "0".
    return it == attributes_.constEnd() ? 0 : LenientInteger(*it);
}

int64_t KLXmlDecoder::decodeValue() const {
    const KLXmlKeyTable* table = activeTable();
    return table && hasValue_ ? table->key(valueView().toString()) : 0;
}

int64_t KLXmlDecoder::decodeValue(QStringView string, std::span<const QString> values) {
    if (string.isEmpty()) {
        return 0;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // The index of the first match: with "left" and "right", "RIGHT" gives 1. Index 0 is also
        // the answer for an empty or unknown string, so callers cannot tell those from the first
        // value.
        if (isFuzzyEqualToString(QStringView(values[i]), string)) {
            return int64_t(i);
        }
    }
    return 0;
}

int64_t KLXmlDecoder::decodeValueFromValues(std::span<const QString> values) const {
    return decodeValue(valueView(), values);
}

int64_t KLXmlDecoder::decodeAttribute(const QString& name, std::span<const QString> values) const {
    return decodeValue(attributes_.value(name), values);
}

// ---- Class operations

const KLXmlKeyTablePtr& KLXmlDecoder::classKeyDecoder() {
    return ClassTable();
}

void KLXmlDecoder::setClassKeyDecoder(KLXmlKeyTablePtr table) {
    ClassTable() = std::move(table);
}

void KLXmlDecoder::addDecoderKey(uint32_t key, const QString& tag) {
    // Without a class table the call does nothing, so setClassKeyDecoder has to come first.
    if (ClassTable()) {
        ClassTable()->insert(tag, key);
    }
}

QString KLXmlDecoder::decodeEscapes(const QString& text) {
    return DecodeXmlReferences(text);
}

// ---- Operations kept for the framework

QVariantMap KLXmlDecoder::skipTag() {
    // A bookmark must be able to go back.
    releasesReadText_ = false;
    // The bookmark counts UTF-16 units from the start of the text, which stays right whatever was
    // released before.
    const QVariantMap bookmark{{QStringLiteral("index"), qint64(unitsBefore(pos_))},
                               {QStringLiteral("level"), qint64(level_)}};
    const QByteArray closing = "</" + *tagBytes_ + ">";
    // Takes the last closing tag of this name in the whole text, not the nearest one after the
    // position.
    const qsizetype found = QByteArrayView(text_, size_).lastIndexOf(closing);
    // Also true for -1, when there is no such tag.
    if (found < pos_) {
        forceDone();
    } else {
        // The position is put on the closing tag itself, so the step that follows reads it and
        // lowers the level.
        pos_ = found;
        getNextTag();
    }
    return bookmark;
}

void KLXmlDecoder::unskipTag(const QVariantMap& bookmark) {
    // A missing or negative index counts as 0.
    const qsizetype units = std::max<qsizetype>(0, bookmark.value(QStringLiteral("index")).toLongLong());
    // Text given back is not read again: the walk starts after it.
    const qsizetype first = firstKept();
    // The bookmark counts from the start of the text, while the walk begins at the first character
    // still held, so the units released are taken off first.
    const qsizetype ahead = qMax<qsizetype>(0, units - releasedUnits_);
    const qsizetype inText = Utf16Units(text_, first, size_);
    pos_ = first + ByteOfUtf16Unit(text_ + first, size_ - first, ahead) + qMax<qsizetype>(0, ahead - inText);
    // Just the position and the level go back; the name, value and attributes stay those of the
    // current step until getNextTag.
    level_ = bookmark.value(QStringLiteral("level")).toLongLong();
}

bool KLXmlDecoder::skipToTag(const QString& name) {
    if (pos_ >= length_) {
        return false;
    }
    // The ">" is part of what is searched for, so a tag of this name with attributes is passed
    // over.
    const QByteArray opening = "<" + name.toUtf8() + ">";
    const qsizetype found = find(opening.constData(), pos_ + 1);
    if (found < 0) {
        return false;
    }
    pos_ = found + opening.size();
    // The level is set to 2 wherever the tag was found; it is not worked out from the text passed
    // over.
    level_ = 2;
    setTagName(name);
    // Comes after setTagName, which fills ownTagBytes_ but leaves the key alone.
    key_ = keyOfName(ownTagBytes_.constData(), ownTagBytes_.size(),
                     HashName(ownTagBytes_.constData(), ownTagBytes_.size()));
    clearValue();
    endTag_ = false;
    attributes_.clear();
    return true;
}

std::optional<QString> KLXmlDecoder::followingTagWithAttributes(QHash<QString, QString>* attributes,
                                                                std::optional<QString>* value) {
    const QString name = xmlTag();
    const QHash<QString, QString> savedAttributes = attributes_;
    // Copied as text, since the step below replaces the range or the stored text behind it.
    const std::optional<QString> savedValue = this->value();
    const int32_t savedKey = key_;
    const bool savedStart = startTag_;
    const bool savedEnd = endTag_;
    const qsizetype savedPos = pos_;
    const qsizetype savedTagStart = tagStartIndex_;
    const int64_t savedLevel = level_;

    std::optional<QString> following;
    if (getNextTag()) {
        following = xmlTag();
        if (attributes) {
            *attributes = attributes_;
        }
        if (value) {
            *value = this->value();
        }
    }
    // Undoes the step by hand. error_ is not put back, so a failure met while looking ahead stays
    // and stops later steps.
    setTagName(name);
    attributes_ = savedAttributes;
    clearValue();
    if (savedValue) {
        // The value comes back as the decoder's own text, not as a range of bytes.
        hasValue_ = valueOwned_ = true;
        valueStore_ = *savedValue;
    }
    key_ = savedKey;
    startTag_ = savedStart;
    endTag_ = savedEnd;
    pos_ = savedPos;
    tagStartIndex_ = savedTagStart;
    level_ = savedLevel;
    return following;
}

std::optional<QString> KLXmlDecoder::extractTag() {
    // The step already took in the end of the element, so there is nothing more to extract.
    if (endTag_) {
        return std::nullopt;
    }
    const QByteArray closing = "</" + *tagBytes_ + ">";
    // The nearest closing tag of this name ends the extract, so an inner element of the same name
    // would end it early.
    const qsizetype found = find(closing.constData(), pos_);
    if (found < 0) {
        return std::nullopt;
    }
    pos_ = found + closing.size();
    // The closing tag is passed over here and not by a step, so the level is lowered by hand.
    --level_;
    return QString::fromUtf8(text_ + tagStartIndex_, pos_ - tagStartIndex_);
}

void KLXmlDecoder::coalesceMixedContent() {
    if (endTag_) {
        return;
    }
    const QString name = xmlTag();
    const int32_t key = key_;
    const int64_t level = level_;
    const QHash<QString, QString> attributes = attributes_;
    QString collected = value().value_or(QString());
    // Turns off stepPlainTag and makes skipBetweenTags report text between tags as runs, so the
    // loop below sees it.
    coalescing_ = true;
    // The opening tag already raised level_, so its own closing tag brings it below level and ends
    // the loop; inner elements such as "<b>x</b>" do not.
    while (getNextTag() && level_ >= level) {
        const QStringView piece = valueView();
        if (piece.isEmpty()) {
            continue;
        }
        // White space before a run is skipped by the step, so a space is put back between pieces.
        // "<p>one <b>two</b> three</p>" collects "one ", "two" and "three" into "one two three".
        if (!collected.isEmpty() && !IsSpace(collected.back().unicode()) &&
            !IsSpace(piece.front().unicode())) {
            collected.append(QLatin1Char(' '));
        }
        collected.append(piece);
    }
    coalescing_ = false;
    setTagName(name);
    key_ = key;
    attributes_ = attributes;
    // The step now looks like one complete element, opened and closed, with its text as the value.
    startTag_ = endTag_ = true;
    clearValue();
    // The value counts as present even when no text was found.
    hasValue_ = valueOwned_ = true;
    valueStore_ = collected;
}
