/*
 * Builds indented XML text in one growing character buffer. Start tags and whole elements end up
 * in writeTag, which works out the exact length, claims that room through grow and then fills it
 * piece by piece. Attributes wait in a queue for the next such tag, so they must be added before
 * it. A depth counter sets the indentation and moves with the open and close calls. An insertion
 * cuts off the text behind a saved point, lets new elements be written there and then puts the cut
 * part back.
 */
#include "foundation/xml_encoder.h"

#include "foundation/decimal_writer.h"
#include "foundation/string_helpers.h"
#include "foundation/xml_escape.h"
#include "platform/platform_types.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QStringView kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr QStringView kSvgNamespace = u" xmlns=\"http://www.w3.org/2000/svg\"";

// "%d" of the low 32 bits, as numbers of this width are written.
int32_t Low32Bits(int64_t number) {
    // Drops the upper half, so 4294967295 becomes -1 and 4294967296 becomes 0.
    return static_cast<int32_t>(number);
}

// Room kept after the text, so short pieces may be written in whole words.
constexpr qsizetype kSlack = 8;

// Names and numbers are short: a few overlapping word moves beat a call to memcpy.
[[gnu::always_inline]] inline QChar* Write(QChar* out, QStringView text) {
    const char* in = reinterpret_cast<const char*>(text.data());
    char* to = reinterpret_cast<char*>(out);
    const size_t bytes = size_t(text.size()) * sizeof(QChar);
    uint64_t a;
    uint64_t b;
    if (bytes > 32) {
        std::memcpy(to, in, bytes);
    } else if (bytes > 16) {
        uint64_t c;
        uint64_t d;
        // Two words from the front and two from the back cover 18 to 32 bytes. For 10 characters
        // (20 bytes) they span bytes 0-8, 8-16, 4-12 and 12-20; the overlap rewrites equal bytes
        // and nothing lands past the end.
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + 8, 8);
        std::memcpy(&c, in + bytes - 16, 8);
        std::memcpy(&d, in + bytes - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + 8, &b, 8);
        std::memcpy(to + bytes - 16, &c, 8);
        std::memcpy(to + bytes - 8, &d, 8);
    } else if (bytes >= 8) {
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + bytes - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + bytes - 8, &b, 8);
    } else if (bytes >= 4) {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, in, 4);
        std::memcpy(&y, in + bytes - 4, 4);
        std::memcpy(to, &x, 4);
        std::memcpy(to + bytes - 4, &y, 4);
    } else if (bytes == 2) {
        // A character is two bytes, so lengths are even and a single character is the last case;
        // an empty text copies nothing.
        std::memcpy(to, in, 2);
    }
    return out + text.size();
}

// May write up to three tabs past the end, into the slack.
[[gnu::always_inline]] inline QChar* WriteTabs(QChar* out, uint64_t count) {
    constexpr uint64_t kFourTabs = 0x0009000900090009ull;
    char* to = reinterpret_cast<char*>(out);
    // Five tabs take two rounds and write eight, but the result points after the fifth, so what
    // follows overwrites the surplus or it stays in the slack.
    for (uint64_t i = 0; i < count; i += 4, to += 8) {
        std::memcpy(to, &kFourTabs, 8);
    }
    return out + count;
}

}  // namespace

KLXmlEncoder::KLXmlEncoder(uint64_t capacity) : KLXmlEncoder(capacity, false) {}

KLXmlEncoder::KLXmlEncoder(uint64_t capacity, bool svg) : svg_(svg), savedLevel_(uint64_t(kNotFound)) {
    if (capacity > 0) {
        xml_.reserve(qsizetype(capacity));
    }
    if (!svg) {
        // Leaves empty_ true, because that flag is about elements: isEmpty() still holds after the
        // declaration.
        append(kDeclaration);
    }
}

// The reference is to the live buffer. After further writes it shows spare room behind the text as
// well, so ask again instead of keeping it.
const QString& KLXmlEncoder::xml() const {
    if (xml_.size() != used_) {
        xml_.resize(used_);
    }
    return xml_;
}

void KLXmlEncoder::append(QStringView text) {
    Write(grow(text.size()), text);
}

KLXmlEncoder KLXmlEncoder::forSvg() {
    return KLXmlEncoder(0, true);
}

void KLXmlEncoder::addAttribute(const QString& name, const std::optional<QString>& string) {
    if (!string || string->isEmpty()) {
        return;
    }
    attributes_.append(name);
    // Escaped here, so writeTag can count and copy the stored value as it is. Names and values
    // alternate in the list, so both must be appended together.
    attributes_.append(EscapeXmlText(*string));
}

void KLXmlEncoder::addAttribute(const QString& name, int64_t number) {
    attributes_.append(name);
    attributes_.append(initWithNumber(Low32Bits(number)));
}

void KLXmlEncoder::openTag(const QString& name) {
    writeTag(name, nullptr, false);
    // Must follow writeTag, which clears the flag.
    pendingChild_ = true;
}

void KLXmlEncoder::closeTag(const QString& name) {
    const bool onOneLine = pendingChild_ && used_ > 0 && xml_.at(used_ - 1) == QLatin1Char('\n');
    if (onOneLine) {
        // Takes back the line break after the start tag, so openTag and closeTag of "g" give
        // "<g></g>" on one line; the end tag is then written without tabs.
        --used_;
    }
    pendingChild_ = false;
    // A close without an open element must not wrap the level around.
    level_ = level_ > 0 ? level_ - 1 : 0;
    writeEndTag(name, !onOneLine);
}

void KLXmlEncoder::addTag(const QString& name, const std::optional<QString>& string) {
    // Returning before writeTag keeps queued attributes waiting for the next tag that is written.
    if (name.isNull() || !string) {
        return;
    }
    const QStringView value(*string);
    writeTag(name, &value, true);
}

void KLXmlEncoder::addTextTag(const QString& name, QStringView text) {
    if (!name.isNull()) {
        writeTag(name, &text, true);
    }
}

void KLXmlEncoder::addTag(const QString& name, int64_t number) {
    writeNumberTag(name, Low32Bits(number));
}

void KLXmlEncoder::addTagWithLongNumber(const QString& name, int64_t number) {
    writeNumberTag(name, number);
}

void KLXmlEncoder::openAndCloseTag(const QString& name) {
    const QStringView empty(u"");
    writeTag(name, &empty, false);
}

void KLXmlEncoder::openTag(const QString& name, const std::optional<QString>& value, bool safeValue) {
    if (!value) {
        writeTag(name, nullptr, false);
        return;
    }
    const QStringView view(*value);
    writeTag(name, &view, !safeValue);
}

void KLXmlEncoder::writeNumberTag(const QString& name, int64_t number) {
    // Written in place, without a string of its own.
    char16_t digits[20];
    // The longest value, -9223372036854775808, fills all 20 places. No terminator is needed, as
    // the length comes from the returned end.
    const char16_t* end = WriteDecimal(digits, number);
    const QStringView value(digits, end - digits);
    writeTag(name, &value, false);
}

// Room for count more characters at the end of the text.
QChar* KLXmlEncoder::grow(qsizetype count) {
    // Claims the characters at once, so the caller must fill exactly count of them. The pointer
    // holds only until the next call, which may move the buffer.
    const qsizetype needed = used_ + count;
    if (needed + kSlack > xml_.size()) {
        // Doubling keeps repeated small writes from reallocating each time, and taking in the
        // capacity puts reserved room to use.
        xml_.resize(std::max({needed + kSlack, 2 * xml_.size(), xml_.capacity(), qsizetype(4096)}));
    }
    QChar* out = xml_.data() + used_;
    used_ = needed;
    return out;
}

// A null value means an open element, an empty one an empty-element tag, and other text a whole
// element.
void KLXmlEncoder::writeTag(QStringView name, const QStringView* value, bool escape) {
    pendingChild_ = false;
    const bool withNamespace = svg_ && empty_;
    // Text that needs no change is copied in bulk instead of character by character.
    escape = escape && value && !IsXmlSafe(*value);
    const qsizetype valueLength = !value ? 0 : escape ? XmlEscapedLength(*value) : value->size();
    // This sum must match the writes below exactly. At level 1, name "a" with value "b" counts 5
    // for the tab, "<a>" and line break, then 5 for "b</a>", 10 in all.
    qsizetype count = qsizetype(level_) + 1 + name.size() + 1 + 1;
    count += withNamespace ? kSvgNamespace.size() : 0;
    for (qsizetype i = 0; i + 1 < attributes_.size(); i += 2) {
        count += 1 + attributes_[i].size() + 2 + attributes_[i + 1].size() + 1;
    }
    if (value) {
        count += value->isEmpty() ? 1 : valueLength + 2 + name.size() + 1;
    }

    QChar* out = WriteTabs(grow(count), level_);
    *out++ = QLatin1Char('<');
    out = Write(out, name);
    if (withNamespace) {
        out = Write(out, kSvgNamespace);
    }
    for (qsizetype i = 0; i + 1 < attributes_.size(); i += 2) {
        *out++ = QLatin1Char(' ');
        out = Write(out, attributes_[i]);
        *out++ = QLatin1Char('=');
        *out++ = QLatin1Char('"');
        out = Write(out, attributes_[i + 1]);
        *out++ = QLatin1Char('"');
    }
    if (value && value->isEmpty()) {
        *out++ = QLatin1Char('/');
    }
    *out++ = QLatin1Char('>');
    if (value && !value->isEmpty()) {
        out = escape ? WriteXmlEscaped(*value, out) : Write(out, *value);
        *out++ = QLatin1Char('<');
        *out++ = QLatin1Char('/');
        out = Write(out, name);
        *out++ = QLatin1Char('>');
    }
    *out = QLatin1Char('\n');

    if (!value) {
        // Raised only after writing, so the start tag stands at its parent's depth and the
        // children one tab deeper.
        ++level_;
    }
    empty_ = false;
    if (!attributes_.isEmpty()) {
        // The queue belongs to one tag; left in place, it would be repeated on the next.
        attributes_.clear();
    }
}

void KLXmlEncoder::writeEndTag(QStringView name, bool indent) {
    const uint64_t tabs = indent ? level_ : 0;
    // The 4 covers "</", ">" and the line break. closeTag has already lowered the level, so the
    // tabs match those of the start tag.
    QChar* out = WriteTabs(grow(qsizetype(tabs) + name.size() + 4), tabs);
    *out++ = QLatin1Char('<');
    *out++ = QLatin1Char('/');
    out = Write(out, name);
    *out++ = QLatin1Char('>');
    *out = QLatin1Char('\n');
}

void KLXmlEncoder::saveInsertionPoint() {
    insertionStack_.push_back({level_, uint64_t(used_)});
}

void KLXmlEncoder::beginInsertion() {
    // Insertions do not nest: while savedLevel_ holds a level, another begin does nothing.
    if (savedLevel_ != uint64_t(kNotFound) || insertionStack_.empty()) {
        return;
    }
    const InsertionPoint& point = insertionStack_.back();
    if (uint64_t(used_) > point.length) {
        // Needs a copy of its own, since the new elements overwrite this part of the buffer. With
        // a point at length 4 and 10 characters used, the last 6 are set aside and writing resumes
        // at 4.
        savedTail_ =
            QStringView(xml_).sliced(qsizetype(point.length), used_ - qsizetype(point.length)).toString();
        used_ = qsizetype(point.length);
    }
    savedLevel_ = level_;
    // New elements are indented for the place where the point was saved.
    level_ = point.level;
}

void KLXmlEncoder::endInsertion() {
    if (savedLevel_ == uint64_t(kNotFound)) {
        return;
    }
    level_ = savedLevel_;
    savedLevel_ = uint64_t(kNotFound);
    // Drops the point just used, so the next insertion works on the one saved before it.
    cancelInsertion();
    if (savedTail_) {
        append(*savedTail_);
        savedTail_.reset();
    }
}

void KLXmlEncoder::cancelInsertion() {
    if (!insertionStack_.empty()) {
        insertionStack_.pop_back();
    }
}
