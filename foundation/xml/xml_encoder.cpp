/*
 * Builds indented XML directly as UTF-8 in one growing buffer, of which the first used_ bytes are
 * the text. Attributes go into a queue that the next start tag copies out and empties, so they
 * have to be added before their tag. Start tags and one-line elements pass through the writeTag
 * template, which reserves the worst case with room(), writes through a raw pointer and lets
 * finish() record the end. level_ carries the indentation from tag to tag, and an insertion moves
 * it and the end of the text back for a while.
 */
#include "foundation/xml/xml_encoder.h"

#include "foundation/process/large_pages.h"
#include "foundation/strings/decimal_writer.h"
#include "foundation/xml/xml_escape.h"
#include "platform/base/platform_types.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr QByteArrayView kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr QByteArrayView kSvgNamespace = " xmlns=\"http://www.w3.org/2000/svg\"";

// "%d" of the low 32 bits, as numbers of this width are written.
int32_t Low32Bits(int64_t number) {
    // Bits 32 and up are dropped and bit 31 becomes the sign: 4294967295 gives -1.
    return static_cast<int32_t>(number);
}

// Room kept after the text, so short pieces may be written in whole words.
constexpr qsizetype kSlack = 16;

// The longest a number is written.
constexpr qsizetype kNumberRoom = 20;

char* WriteBytes(char* out, QByteArrayView bytes) {
    std::memcpy(out, bytes.data(), size_t(bytes.size()));
    return out + bytes.size();
}

// Names are short: a few overlapping word moves beat a call to memcpy.
[[gnu::always_inline]] inline char* WriteShortBytes(char* out, QByteArrayView bytes) {
    const char* in = bytes.data();
    const size_t n = size_t(bytes.size());
    if (n > 16) {
        std::memcpy(out, in, n);
    } else if (n >= 8) {
        // For 11 bytes the two words cover bytes 0 to 7 and 3 to 10, so neither source nor target
        // is touched past its n bytes.
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, in, 4);
        std::memcpy(&b, in + n - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) {
            out[i] = in[i];
        }
    }
    return out + n;
}

char* WriteName(char* out, const KLXmlName& name) {
    return name.isUtf8() ? WriteShortBytes(out, name.utf8()) : WriteXmlUtf8(name.utf16(), out, false);
}

// May write up to seven tabs past the end, into the slack.
[[gnu::always_inline]] inline char* WriteTabs(char* out, uint64_t count) {
    constexpr uint64_t kEightTabs = 0x0909090909090909ull;
    // A count of 3 writes eight tabs but advances three; what is written next covers the other
    // five.
    for (uint64_t i = 0; i < count; i += 8) {
        std::memcpy(out + i, &kEightTabs, 8);
    }
    return out + count;
}

}  // namespace

KLXmlEncoder::KLXmlEncoder(uint64_t capacity) : KLXmlEncoder(capacity, false, true) {}

KLXmlEncoder::KLXmlEncoder(uint64_t capacity, bool svg, bool declaration)
    : svg_(svg), savedLevel_(uint64_t(kNotFound)) {
    if (capacity > 0) {
        xml_.reserve(qsizetype(capacity));
        AdviseLargePages(xml_.data(), qsizetype(capacity));
    }
    if (declaration) {
        append(kDeclaration);
    }
}

KLXmlEncoder KLXmlEncoder::fragment(uint64_t level, uint64_t capacity) {
    KLXmlEncoder encoder(capacity, false, false);
    encoder.level_ = level;
    return encoder;
}

const QByteArray& KLXmlEncoder::utf8() const {
    // Only the size is trimmed, to hide the room after the text, and the next write grows it
    // again. The reference is to the live buffer, so it shows finished text only until then.
    if (xml_.size() != used_) {
        xml_.resize(used_);
    }
    return xml_;
}

QByteArray KLXmlEncoder::takeUtf8() {
    // Trimming has to come before used_ is reset. The level, the queued attributes and empty_ stay
    // as they are.
    utf8();
    used_ = 0;
    return std::exchange(xml_, QByteArray());
}

void KLXmlEncoder::append(QByteArrayView bytes) {
    finish(WriteBytes(room(bytes.size()), bytes));
}

KLXmlEncoder KLXmlEncoder::forSvg() {
    return KLXmlEncoder(0, true, false);
}

void KLXmlEncoder::addAttribute(const KLXmlName& name, const std::optional<QString>& string) {
    if (!string || string->isEmpty()) {
        return;
    }
    const qsizetype start = attributes_.size();
    // The 4 is for the space, the equals sign and two quotes. This is the worst case, cut back
    // below to the bytes really written.
    attributes_.resize(start + 4 + name.room() + kMaxXmlUtf8BytesPerUnit * string->size());
    char* out = attributes_.data() + start;
    *out++ = ' ';
    out = WriteName(out, name);
    *out++ = '=';
    *out++ = '"';
    out = WriteXmlUtf8(*string, out, true);
    *out++ = '"';
    attributes_.resize(out - attributes_.constData());
}

void KLXmlEncoder::addAttribute(const KLXmlName& name, int64_t number) {
    const qsizetype start = attributes_.size();
    attributes_.resize(start + 4 + name.room() + kNumberRoom);
    char* out = attributes_.data() + start;
    *out++ = ' ';
    out = WriteName(out, name);
    *out++ = '=';
    *out++ = '"';
    out = WriteDecimal(out, Low32Bits(number));
    *out++ = '"';
    attributes_.resize(out - attributes_.constData());
}

void KLXmlEncoder::openTag(const KLXmlName& name) {
    writeTag(name, nullptr, false);
    // Set after writeTag, which clears the flag, so it holds only until another tag is written.
    pendingChild_ = true;
}

void KLXmlEncoder::closeTag(const KLXmlName& name) {
    const bool onOneLine = pendingChild_ && used_ > 0 && xml_.at(used_ - 1) == '\n';
    if (onOneLine) {
        // Stepping back over the newline lets the end tag directly follow its start tag.
        --used_;
    }
    pendingChild_ = false;
    // A close without an open element must not wrap the level around.
    level_ = level_ > 0 ? level_ - 1 : 0;
    writeEndTag(name, !onOneLine);
}

void KLXmlEncoder::addTag(const KLXmlName& name, const std::optional<QString>& string) {
    if (name.isNull() || !string) {
        return;
    }
    const QStringView value(*string);
    writeTag(name, &value, true);
}

void KLXmlEncoder::addTextTag(const KLXmlName& name, QStringView text) {
    if (!name.isNull()) {
        writeTag(name, &text, true);
    }
}

void KLXmlEncoder::addTag(const KLXmlName& name, int64_t number) {
    writeNumberTag(name, Low32Bits(number));
}

void KLXmlEncoder::addTagWithLongNumber(const KLXmlName& name, int64_t number) {
    writeNumberTag(name, number);
}

void KLXmlEncoder::openAndCloseTag(const KLXmlName& name) {
    const QStringView empty(u"");
    writeTag(name, &empty, false);
}

void KLXmlEncoder::openTag(const KLXmlName& name, const std::optional<QString>& value, bool safeValue) {
    if (!value) {
        writeTag(name, nullptr, false);
        return;
    }
    const QStringView view(*value);
    writeTag(name, &view, !safeValue);
}

char* KLXmlEncoder::room(qsizetype count) {
    const qsizetype needed = used_ + count + kSlack;
    if (needed > xml_.size()) {
        // At least doubling keeps many small writes from reallocating each time, and counting the
        // capacity takes up a reserved block at once. With nothing reserved, the 39-byte
        // declaration needs 55 bytes and gets 4096.
        xml_.resize(std::max({needed, 2 * xml_.size(), xml_.capacity(), qsizetype(4096)}));
    }
    // Growing may move the buffer, so a pointer from an earlier call must not be used after this
    // one.
    return xml_.data() + used_;
}

template <typename WriteValue>
void KLXmlEncoder::writeTag(const KLXmlName& name, qsizetype valueRoom, WriteValue writeValue) {
    pendingChild_ = false;
    const bool withNamespace = svg_ && empty_;
    const bool hasValue = valueRoom >= 0;
    // An upper bound, as the writing below checks nothing: whatever is added there has to be
    // counted here first.
    qsizetype count = qsizetype(level_) + 1 + name.room() + 1 + 1 + attributes_.size();
    count += withNamespace ? kSvgNamespace.size() : 0;
    if (hasValue) {
        count += 1 + valueRoom + 2 + name.room() + 1;
    }

    char* out = WriteTabs(room(count), level_);
    *out++ = '<';
    // The name is converted once; the end tag copies these bytes from the buffer, which stays in
    // place because room() is not called again.
    char* const nameStart = out;
    out = WriteName(out, name);
    const size_t nameBytes = size_t(out - nameStart);
    if (withNamespace) {
        out = WriteBytes(out, kSvgNamespace);
    }
    if (!attributes_.isEmpty()) {
        out = WriteBytes(out, attributes_);
        attributes_.clear();
    }
    char* const close = out;
    *out++ = '>';
    if (hasValue) {
        char* const valueStart = out;
        out = writeValue(out);
        if (out == valueStart) {
            // An empty value gives an empty-element tag.
            *close = '/';
            *out++ = '>';
        } else {
            *out++ = '<';
            *out++ = '/';
            out = WriteShortBytes(out, QByteArrayView(nameStart, qsizetype(nameBytes)));
            *out++ = '>';
        }
    }
    *out++ = '\n';
    finish(out);

    // Raised only after the start tag has used the old level for its own tabs.
    if (!hasValue) {
        ++level_;
    }
    empty_ = false;
}

void KLXmlEncoder::writeTag(const KLXmlName& name, const QStringView* value, bool escape) {
    if (!value) {
        // The -1 marks an open element; a value without characters gives 0 and still counts as a
        // value.
        writeTag(name, -1, [](char* out) { return out; });
        return;
    }
    const qsizetype valueRoom = value->size() * (escape ? kMaxXmlUtf8BytesPerUnit : 3);
    writeTag(name, valueRoom, [value, escape](char* out) { return WriteXmlUtf8(*value, out, escape); });
}

void KLXmlEncoder::writeNumberTag(const KLXmlName& name, int64_t number) {
    writeTag(name, kNumberRoom, [number](char* out) { return WriteDecimal(out, number); });
}

void KLXmlEncoder::writeEndTag(const KLXmlName& name, bool indent) {
    const uint64_t tabs = indent ? level_ : 0;
    char* out = WriteTabs(room(qsizetype(tabs) + name.room() + 4), tabs);
    *out++ = '<';
    *out++ = '/';
    out = WriteName(out, name);
    *out++ = '>';
    *out++ = '\n';
    finish(out);
}

void KLXmlEncoder::saveInsertionPoint() {
    // Kept as a length, not a pointer, so it still fits when the buffer moves.
    insertionStack_.push_back({level_, uint64_t(used_)});
}

void KLXmlEncoder::beginInsertion() {
    // One insertion at a time: while savedLevel_ holds a level, a further call does nothing.
    if (savedLevel_ != uint64_t(kNotFound) || insertionStack_.empty()) {
        return;
    }
    const InsertionPoint& point = insertionStack_.back();
    if (uint64_t(used_) > point.length) {
        // The tail is copied out before used_ moves back, because inserted text overwrites those
        // bytes. With the point at 40 and used_ at 100, 60 bytes are saved and writing goes on at
        // 40.
        savedTail_ = QString::fromUtf8(
            QByteArrayView(xml_).sliced(qsizetype(point.length), used_ - qsizetype(point.length)));
        used_ = qsizetype(point.length);
    }
    savedLevel_ = level_;
    level_ = point.level;
}

void KLXmlEncoder::endInsertion() {
    if (savedLevel_ == uint64_t(kNotFound)) {
        return;
    }
    level_ = savedLevel_;
    savedLevel_ = uint64_t(kNotFound);
    cancelInsertion();
    // The tail goes back behind the inserted text as it was, without being escaped again.
    if (savedTail_) {
        append(savedTail_->toUtf8());
        savedTail_.reset();
    }
}

void KLXmlEncoder::cancelInsertion() {
    if (!insertionStack_.empty()) {
        insertionStack_.pop_back();
    }
}
