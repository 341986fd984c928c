#include "platform/ini_settings_reader.h"

#include "platform/settings_value_check.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <optional>

namespace ini_settings {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int OctalDigit(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One entry or header: its text, and where its first "=" outside quotes
// stands (-1 for none).
struct IniLine {
    QByteArrayView text;
    qsizetype equals = -1;
};

// The logical lines of the text. A line ends at a line break or a ";" outside
// quotes (the rest of that line is a comment); a backslash keeps the next
// character, a line break included, within the line.
class LineScanner {
  public:
    explicit LineScanner(QByteArrayView text) : text_(text) {
        if (text_.startsWith("\xef\xbb\xbf")) {
            at_ = 3;
        }
    }

    std::optional<IniLine> next() {
        while (true) {
            while (at_ < text_.size() && IsBlank(text_[at_])) {
                ++at_;
            }
            if (at_ == text_.size()) {
                return std::nullopt;
            }
            if (text_[at_] != ';') {
                return line();
            }
            while (at_ < text_.size() && !IsLineEnd(text_[at_])) {
                ++at_;
            }
        }
    }

  private:
    IniLine line() {
        const qsizetype start = at_;
        qsizetype equals = -1;
        bool quoted = false;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '\\') {
                skipEscaped();
            } else if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (IsLineEnd(c) || c == ';')) {
                break;
            } else if (!quoted && c == '=' && equals < 0) {
                equals = at_ - start;
            }
        }
        return {text_.sliced(start, at_ - start), equals};
    }

    // Steps over the character after a backslash, and over both halves of a
    // two-character line break.
    void skipEscaped() {
        if (at_ + 1 >= text_.size()) {
            return;
        }
        ++at_;
        const char escaped = text_[at_];
        if (at_ + 1 < text_.size() && IsLineEnd(escaped) && IsLineEnd(text_[at_ + 1]) &&
            text_[at_ + 1] != escaped) {
            ++at_;
        }
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
};

// A name as it stands in the file: "\" for "/", %XX and %UXXXX for other
// characters; a "%" without its digits stays as it is.
QString UnescapedName(QByteArrayView raw) {
    const QString text = QString::fromUtf8(raw);
    QString name;
    name.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (c == u'\\') {
            name += u'/';
            ++at;
            continue;
        }
        if (c == u'%') {
            const bool wide = at + 1 < text.size() && text[at + 1] == u'U';
            const qsizetype first = at + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            int code = 0;
            qsizetype read = 0;
            for (; first + read < text.size() && read < digits; ++read) {
                const int digit = HexDigit(text[first + read].unicode());
                if (digit < 0) {
                    break;
                }
                code = code * 16 + digit;
            }
            if (read == digits) {
                name += QChar(char16_t(code));
                at = first + digits;
                continue;
            }
        }
        name += c;
        ++at;
    }
    return name;
}

// The group a header opens, with its trailing slash; empty for the top
// level. A header without its "]" runs to the end of the line.
QString SectionOfHeader(QByteArrayView line) {
    const qsizetype close = line.indexOf(']');
    const QByteArrayView name = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0) {
        return {};
    }
    if (name.compare("%general", Qt::CaseInsensitive) == 0) {
        return QString::fromLatin1(name.sliced(1)) + u'/';
    }
    return UnescapedName(name) + u'/';
}

// Groups joined by single slashes, as lookups name them.
QString NormalizedKey(const QString& key) {
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// Unescapes a value's text into its parts: one text, or the elements of a
// comma-separated list. Blanks around an unquoted part are dropped, escaped
// ones kept; an escape code truncates to 16 bits.
class ValueUnescaper {
  public:
    explicit ValueUnescaper(QByteArrayView raw) : raw_(raw) {}

    // The parts, and whether the text is a list.
    std::pair<QStringList, bool> parts() {
        skipSpaces();
        while (at_ < raw_.size()) {
            const char c = raw_[at_];
            if (c == '\\') {
                ++at_;
                escape();
                kept_ = current_.size();
            } else if (c == '"') {
                ++at_;
                quotedPart_ = true;
                inQuotes_ = !inQuotes_;
                if (!inQuotes_) {
                    skipSpaces();
                    kept_ = current_.size();
                }
            } else if (c == ',' && !inQuotes_) {
                ++at_;
                endPart();
                isList_ = true;
                skipSpaces();
            } else {
                plainRun();
            }
        }
        endPart();
        return {parts_, isList_};
    }

  private:
    void skipSpaces() {
        while (at_ < raw_.size() && (raw_[at_] == ' ' || raw_[at_] == '\t')) {
            ++at_;
        }
    }

    void plainRun() {
        qsizetype end = at_ + 1;
        while (end < raw_.size() && raw_[end] != '\\' && raw_[end] != '"' && raw_[end] != ',') {
            ++end;
        }
        current_ += QString::fromUtf8(raw_.sliced(at_, end - at_));
        at_ = end;
    }

    void endPart() {
        if (!quotedPart_) {
            qsizetype end = current_.size();
            while (end > kept_ && (current_[end - 1] == u' ' || current_[end - 1] == u'\t')) {
                --end;
            }
            current_.truncate(end);
        }
        parts_.append(current_);
        current_.clear();
        quotedPart_ = false;
        kept_ = 0;
    }

    // The escape after a backslash: a C escape, \x and hex digits, octal
    // digits, or a line break that continues the line; any other escaped
    // character is dropped.
    void escape() {
        if (at_ >= raw_.size()) {
            return;
        }
        const char c = raw_[at_++];
        if (const char simple = SimpleEscape(c)) {
            current_ += QLatin1Char(simple);
        } else if (c == 'x') {
            if (at_ < raw_.size() && HexDigit(char16_t(uchar(raw_[at_]))) >= 0) {
                code(16, [](char d) { return HexDigit(char16_t(uchar(d))); });
            }
        } else if (OctalDigit(c) >= 0) {
            --at_;
            code(8, OctalDigit);
        } else if (IsLineEnd(c) && at_ < raw_.size() && IsLineEnd(raw_[at_]) && raw_[at_] != c) {
            ++at_;
        }
    }

    template <typename Digit>
    void code(unsigned base, Digit digit) {
        char16_t value = 0;
        for (; at_ < raw_.size() && digit(raw_[at_]) >= 0; ++at_) {
            value = char16_t(value * base + unsigned(digit(raw_[at_])));
        }
        current_ += QChar(value);
    }

    static char SimpleEscape(char c) {
        switch (c) {
            case 'a':
                return '\a';
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            case 'v':
                return '\v';
            case '"':
            case '?':
            case '\'':
            case '\\':
                return c;
            default:
                return 0;
        }
    }

    QByteArrayView raw_;
    qsizetype at_ = 0;
    QStringList parts_;
    QString current_;
    qsizetype kept_ = 0;
    bool quotedPart_ = false;
    bool inQuotes_ = false;
    bool isList_ = false;
};

// The numbers of "@Rect(1 2 3 4)" and its kin, when there are `count` of them.
std::optional<QList<int>> FormArguments(const QString& text, qsizetype open, qsizetype count) {
    const QStringList words = text.mid(open + 1, text.size() - open - 2).split(u' ');
    if (words.size() != count) {
        return std::nullopt;
    }
    QList<int> numbers;
    for (const QString& word : words) {
        numbers.append(word.toInt());
    }
    return numbers;
}

// A value read from its unescaped text; nothing when it must be refused.
std::optional<QVariant> DecodedValue(const QString& text) {
    if (!text.startsWith(u'@')) {
        return QVariant(text);
    }
    if (text.endsWith(u')')) {
        if (text.startsWith(u"@ByteArray(")) {
            return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
        }
        if (text.startsWith(u"@String(")) {
            return QVariant(text.sliced(8).chopped(1));
        }
        if (text.startsWith(u"@Variant(")) {
            return settings_check::DecodedVariantStream(QStringView(text).sliced(9).toLatin1());
        }
        if (text.startsWith(u"@DateTime(")) {
            return std::nullopt;
        }
        if (text.startsWith(u"@Rect(")) {
            if (const auto n = FormArguments(text, 5, 4)) {
                return QVariant(QRect(n->at(0), n->at(1), n->at(2), n->at(3)));
            }
        } else if (text.startsWith(u"@Size(")) {
            if (const auto n = FormArguments(text, 5, 2)) {
                return QVariant(QSize(n->at(0), n->at(1)));
            }
        } else if (text.startsWith(u"@Point(")) {
            if (const auto n = FormArguments(text, 6, 2)) {
                return QVariant(QPoint(n->at(0), n->at(1)));
            }
        } else if (text == u"@Invalid()") {
            return QVariant();
        }
    }
    if (text.startsWith(u"@@")) {
        return QVariant(text.sliced(1));
    }
    return QVariant(text);
}

// A list whose elements are all texts is a string list ("@@" standing for
// a leading "@"); one with any other form is a list of values.
std::optional<QVariant> DecodedList(const QStringList& parts) {
    const bool plain = std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        return !part.startsWith(u'@') || part.startsWith(u"@@");
    });
    if (plain) {
        QStringList texts;
        for (const QString& part : parts) {
            texts.append(part.startsWith(u'@') ? part.sliced(1) : part);
        }
        return QVariant(texts);
    }
    QVariantList values;
    for (const QString& part : parts) {
        const std::optional<QVariant> value = DecodedValue(part);
        if (!value) {
            return std::nullopt;
        }
        values.append(*value);
    }
    return QVariant(values);
}

}  // namespace

IniReading ReadIniText(QByteArrayView text) {
    IniReading reading;
    LineScanner lines(text);
    QString section;
    while (const std::optional<IniLine> line = lines.next()) {
        if (line->text.startsWith('[')) {
            section = SectionOfHeader(line->text);
            continue;
        }
        if (line->equals < 0) {
            continue;
        }
        QByteArrayView name = line->text.first(line->equals);
        while (!name.isEmpty() && (name.back() == ' ' || name.back() == '\t')) {
            name.chop(1);
        }
        const QString key = NormalizedKey(section + UnescapedName(name));
        const auto [parts, isList] = ValueUnescaper(line->text.sliced(line->equals + 1)).parts();
        const std::optional<QVariant> value = isList ? DecodedList(parts) : DecodedValue(parts.front());
        if (key.isEmpty() || !value) {
            // A refused entry stands for its key as a later one would.
            reading.values.remove(key);
            reading.refused.append(key);
            continue;
        }
        reading.values.insert(key, *value);
    }
    return reading;
}

}  // namespace ini_settings
