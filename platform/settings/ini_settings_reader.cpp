#include "platform/settings/ini_settings_reader.h"

#include "platform/settings/foreign_settings_value.h"
#include "platform/settings/settings_value_check.h"

#include <QHash>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <utility>

namespace ini_settings {
namespace {

// The bytes of a name's longest escape, %UXXXX, which stands for one character.
constexpr qsizetype kMaxEscapeLength = 6;
// The log names the first few refused entries, each cut to this length.
constexpr qsizetype kMaxRefusedNamed = 10;
constexpr qsizetype kMaxRefusedNameLength = 64;
constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsLineEnd(char16_t c) {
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

int OctalDigit(char16_t c) {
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

// The text of a name or value, decoded as one text: decoding each run apart
// would drop a U+FEFF that starts a run.
QString DecodedText(QByteArrayView raw) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(raw);
}

// A name as it stands in the file: "\" for "/", %XX and %UXXXX for other
// characters; a "%" without its digits stays as it is. Nothing for a name
// that must be longer than any key is.
std::optional<QString> UnescapedName(QByteArrayView raw) {
    // No character takes more than an escape's six bytes.
    if (raw.size() > kMaxEscapeLength * kMaxKeyLength) {
        return std::nullopt;
    }
    // As Qt reads names: a U+FEFF that starts one goes.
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
    if (name.size() > kMaxKeyLength) {
        return std::nullopt;
    }
    return name;
}

// Groups joined by single slashes, as lookups name them.
QString NormalizedKey(QStringView key) {
    QString normalized;
    normalized.reserve(key.size());
    bool slash = false;
    for (const QChar c : key) {
        if (c == u'/') {
            slash = !normalized.isEmpty();
            continue;
        }
        if (slash) {
            normalized += u'/';
            slash = false;
        }
        normalized += c;
    }
    return normalized;
}

// A section as the file names it: the group lookups name (`name`), the
// start Qt gives its keys (`prefix`: the group as spelled, and "/"; nothing
// for the top level), and whether the group is spelled as lookups spell it.
struct LookupName {
    QString name;
    QString prefix;
    bool exact = true;
};

// The group a header opens: empty for the top level, nothing for a name
// longer than any key. A header without its "]" runs to the end of the line.
std::optional<LookupName> SectionOfHeader(QByteArrayView line) {
    const qsizetype close = line.indexOf(']');
    const QByteArrayView name = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0) {
        return LookupName{};
    }
    if (name.compare("%general", Qt::CaseInsensitive) == 0) {
        const QString group = QString::fromLatin1(name.sliced(1));
        return LookupName{group, group + u'/'};
    }
    const std::optional<QString> section = UnescapedName(name);
    if (!section) {
        return std::nullopt;
    }
    return LookupName{NormalizedKey(*section), *section + u'/', IsLookupKey(*section)};
}

// An entry's key, and where it stands among the entries of that key. Qt
// reads a file's sections in the order of their names, each section's
// entries in the order met, the last of a key winning; of two names of one
// key, one is the other's start, so the entry whose section names more of
// the key wins (the group "a" over the top level for "a/b"), and within a
// section the later one. An entry spelled otherwise than lookups spell it Qt
// keeps under its key as spelled, which no lookup finds ("[s]" then "\k" is
// "s//k"): it is kept so too, and written back as it stands.
struct EntryKey {
    QString key;
    qsizetype rank = 0;
};

// The rank of an entry whose name holds no slash, the highest a key has.
qsizetype TopRank(const QString& key) {
    return key.lastIndexOf(u'/') + 1;
}

// The key of an entry in the section; nothing when it would be longer than
// any key is.
std::optional<EntryKey> KeyInSection(const LookupName& section, QByteArrayView rawName) {
    const std::optional<QString> name = UnescapedName(rawName);
    if (!name) {
        return std::nullopt;
    }
    if (!section.exact || !IsLookupKey(*name)) {
        // Never a key lookups spell: two such entries meet only under one
        // spelling, the later winning.
        if (section.prefix.size() + name->size() > kMaxKeyLength) {
            return std::nullopt;
        }
        const QString key = section.prefix + *name;
        return EntryKey{key, TopRank(key)};
    }
    if (section.name.isEmpty()) {
        return EntryKey{*name, 0};
    }
    if (section.name.size() + 1 + name->size() > kMaxKeyLength) {
        return std::nullopt;
    }
    return EntryKey{section.name + u'/' + *name, section.name.size() + 1};
}

// Unescapes a value's text into its parts: one text, or the elements of a
// comma-separated list, each handed over in turn. Blanks around an unquoted
// part are dropped, escaped ones kept; an escape code truncates to 16 bits.
class ValueUnescaper {
  public:
    explicit ValueUnescaper(QStringView raw) : raw_(raw) {}

    // Hands each part to take (valid during the call); YES when the text is a list.
    template <typename Take>
    bool eachPart(Take take) {
        skipSpaces();
        while (at_ < raw_.size()) {
            const QChar c = raw_[at_];
            if (c == u'\\') {
                ++at_;
                escape();
                kept_ = current_.size();
            } else if (c == u'"') {
                ++at_;
                quotedPart_ = true;
                inQuotes_ = !inQuotes_;
                if (!inQuotes_) {
                    skipSpaces();
                    kept_ = current_.size();
                }
            } else if (c == u',' && !inQuotes_) {
                ++at_;
                endPart(take);
                isList_ = true;
                skipSpaces();
            } else {
                plainRun();
            }
        }
        endPart(take);
        return isList_;
    }

  private:
    void skipSpaces() {
        while (at_ < raw_.size() && (raw_[at_] == u' ' || raw_[at_] == u'\t')) {
            ++at_;
        }
    }

    void plainRun() {
        // As Qt reads a value: a U+FEFF that starts its first plain run goes,
        // wherever else it stands it stays.
        if (std::exchange(firstRun_, false) && raw_[at_] == QChar(kByteOrderMark)) {
            ++at_;
            return;
        }
        qsizetype end = at_ + 1;
        while (end < raw_.size() && raw_[end] != u'\\' && raw_[end] != u'"' && raw_[end] != u',') {
            ++end;
        }
        current_ += raw_.sliced(at_, end - at_);
        at_ = end;
    }

    template <typename Take>
    void endPart(Take& take) {
        if (!quotedPart_) {
            qsizetype end = current_.size();
            while (end > kept_ && (current_[end - 1] == u' ' || current_[end - 1] == u'\t')) {
                --end;
            }
            current_.truncate(end);
        }
        take(QStringView(current_));
        // The buffer stays for the next part.
        current_.resize(0);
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
        const char16_t c = raw_[at_++].unicode();
        if (const char simple = c < 0x80 ? SimpleEscape(char(c)) : 0) {
            current_ += QLatin1Char(simple);
        } else if (c == u'x') {
            if (at_ < raw_.size() && HexDigit(raw_[at_].unicode()) >= 0) {
                code(16, [](char16_t d) { return HexDigit(d); });
            }
        } else if (OctalDigit(c) >= 0) {
            --at_;
            code(8, OctalDigit);
        } else if (IsLineEnd(c) && at_ < raw_.size() && IsLineEnd(raw_[at_].unicode()) &&
                   raw_[at_].unicode() != c) {
            ++at_;
        }
    }

    template <typename Digit>
    void code(unsigned base, Digit digit) {
        char16_t value = 0;
        for (; at_ < raw_.size() && digit(raw_[at_].unicode()) >= 0; ++at_) {
            value = char16_t(value * base + unsigned(digit(raw_[at_].unicode())));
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

    QStringView raw_;
    qsizetype at_ = 0;
    QString current_;
    qsizetype kept_ = 0;
    bool quotedPart_ = false;
    bool inQuotes_ = false;
    bool isList_ = false;
    bool firstRun_ = true;
};

// The numbers of "@Rect(1 2 3 4)" and its kin, when there are `count` of
// them. Split as Qt splits them: a blank ends a word, and every ")" counts
// the word being read once more, so that a stray ")" or blank makes the text
// stay a text.
std::optional<QList<int>> FormArguments(QStringView text, qsizetype open, qsizetype count) {
    QList<int> numbers;
    QString word;
    for (qsizetype at = open + 1; at < text.size() && numbers.size() <= count; ++at) {
        const QChar c = text[at];
        if (c == u')' || c == u' ') {
            numbers.append(word.toInt());
            if (c == u' ') {
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (numbers.size() != count) {
        return std::nullopt;
    }
    return numbers;
}

// A stream form of a kind this program does not store, kept as it stands
// when it is sound; nothing when it is not.
std::optional<QVariant> ForeignValue(QStringView text, bool sound) {
    if (!sound) {
        return std::nullopt;
    }
    return QVariant::fromValue(ForeignSettingsValue{text.toString()});
}

// A value read from its unescaped text; nothing when it must be refused.
std::optional<QVariant> DecodedValue(QStringView text) {
    if (!text.startsWith(u'@')) {
        return QVariant(text.toString());
    }
    if (text.endsWith(u')')) {
        if (text.startsWith(u"@ByteArray(")) {
            return QVariant(text.sliced(11).chopped(1).toLatin1());
        }
        if (text.startsWith(u"@String(")) {
            return QVariant(text.sliced(8).chopped(1).toString());
        }
        if (text.startsWith(u"@Variant(")) {
            const QByteArray stream = text.sliced(9).chopped(1).toLatin1();
            if (std::optional<QVariant> value = settings_check::DecodedVariantStream(stream)) {
                return value;
            }
            return ForeignValue(text, settings_check::IsSoundForeignVariantStream(stream));
        }
        if (text.startsWith(u"@DateTime(")) {
            return ForeignValue(text,
                                settings_check::IsSoundDateTimeStream(text.sliced(10).chopped(1).toLatin1()));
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
        return QVariant(text.sliced(1).toString());
    }
    return QVariant(text.toString());
}

bool IsPlainText(QStringView part) {
    return !part.startsWith(u'@') || part.startsWith(u"@@");
}

// A list whose elements are all texts is a string list ("@@" standing for a
// leading "@"); one with any other form is a list of values. Its elements are
// unescaped twice, once to learn the list's kind and length, so that the one
// list built is made at its size.
std::optional<QVariant> DecodedList(QStringView raw, qsizetype count, bool plain) {
    if (plain) {
        QStringList texts;
        texts.reserve(count);
        ValueUnescaper(raw).eachPart([&](QStringView part) {
            texts.append((part.startsWith(u'@') ? part.sliced(1) : part).toString());
        });
        return QVariant(std::move(texts));
    }
    QVariantList values;
    values.reserve(count);
    bool sound = true;
    ValueUnescaper(raw).eachPart([&](QStringView part) {
        std::optional<QVariant> value = sound ? DecodedValue(part) : std::nullopt;
        sound = value.has_value();
        if (sound) {
            values.append(std::move(*value));
        }
    });
    return sound ? std::optional(QVariant(std::move(values))) : std::nullopt;
}

// The value of an entry from the text after its "=".
std::optional<QVariant> ValueOfText(QByteArrayView raw) {
    const QString text = DecodedText(raw);
    qsizetype count = 0;
    bool plain = true;
    std::optional<QVariant> single;
    const bool isList = ValueUnescaper(text).eachPart([&](QStringView part) {
        plain = plain && IsPlainText(part);
        if (++count == 1) {
            single = DecodedValue(part);
        }
    });
    return isList ? DecodedList(text, count, plain) : single;
}

// The start of a name too long to be read whole, as the log shows it.
QString ShownName(QByteArrayView raw) {
    constexpr qsizetype kMaxUtf8Length = 4;
    return DecodedText(raw.first(std::min(raw.size(), kMaxUtf8Length * (kMaxRefusedNameLength + 1))));
}

QString ShownKey(const QString& section, QByteArrayView rawName) {
    const QString name = ShownName(rawName);
    return section.isEmpty() ? name
                             : section.first(std::min(section.size(), kMaxRefusedNameLength)) + u'/' + name;
}

// The names of entries for the log, each cut short, the first few only.
void NoteEntry(QStringList* names, qsizetype* count, QStringView key) {
    if (names->size() < kMaxRefusedNamed) {
        names->append(key.size() > kMaxRefusedNameLength
                          ? key.first(kMaxRefusedNameLength).toString() + QChar(0x2026)
                          : key.toString());
    }
    ++*count;
}

void NoteRefused(IniReading* reading, QStringView key) {
    NoteEntry(&reading->refused, &reading->refusedCount, key);
}

QString NamesWithCount(const QStringList& names, qsizetype count) {
    QString joined = names.join(u", ");
    if (count > names.size()) {
        joined += QStringLiteral(" and %1 more").arg(count - names.size());
    }
    return joined;
}

}  // namespace

IniReading ReadIniText(QByteArrayView text) {
    IniReading reading;
    LineScanner lines(text);
    // Nothing for a section whose name is longer than any key; its header
    // then stands for each of its entries in the log.
    std::optional<LookupName> section = LookupName{};
    QByteArrayView header;
    qsizetype keyCharacters = 0;
    // The ranks of the keys kept from an entry below the top rank (a name
    // with a slash, or spelled otherwise than lookups spell it); a later
    // entry takes a key's value only from one of no higher rank.
    QHash<QString, qsizetype> lowRanks;
    while (const std::optional<IniLine> line = lines.next()) {
        if (line->text.startsWith('[')) {
            section = SectionOfHeader(line->text);
            header = line->text;
            continue;
        }
        if (line->equals < 0) {
            continue;
        }
        QByteArrayView name = line->text.first(line->equals);
        while (!name.isEmpty() && (name.back() == ' ' || name.back() == '\t')) {
            name.chop(1);
        }
        const std::optional<EntryKey> entry = section ? KeyInSection(*section, name) : std::nullopt;
        if (!entry) {
            NoteRefused(&reading, section ? ShownKey(section->name, name) : ShownName(header));
            continue;
        }
        const QString& key = entry->key;
        // The section's name repeats in each of its keys: the keys could
        // otherwise hold far more than the text. A bound of the keys alone,
        // not of the text, so that what is kept is kept again once written;
        // a key met again replaces its value and costs nothing more.
        const auto kept = reading.values.find(key);
        if (kept != reading.values.end() && entry->rank < lowRanks.value(key, TopRank(key))) {
            // What Qt's lookups find of that key stays.
            continue;
        }
        const qsizetype cost = kept == reading.values.end() ? key.size() : 0;
        if (keyCharacters + cost > kMaxKeyCharacters) {
            NoteEntry(&reading.leftOut, &reading.leftOutCount, key);
            continue;
        }
        std::optional<QVariant> value = ValueOfText(line->text.sliced(line->equals + 1));
        if (key.isEmpty() || !value) {
            // A value kept before stays: the refused one never replaced it.
            // A line without a name is named by what it holds.
            NoteRefused(&reading, key.isEmpty() ? ShownName(line->text) : key);
            continue;
        }
        keyCharacters += cost;
        if (kept == reading.values.end()) {
            reading.values.insert(key, std::move(*value));
        } else {
            *kept = std::move(*value);
        }
        if (entry->rank < TopRank(key)) {
            lowRanks.insert(key, entry->rank);
        } else if (!lowRanks.isEmpty()) {
            lowRanks.remove(key);
        }
    }
    return reading;
}

QString RefusedNames(const IniReading& reading) {
    return NamesWithCount(reading.refused, reading.refusedCount);
}

QString LeftOutMessage(const QString& path, const IniReading& reading) {
    return QStringLiteral("Settings past the limit of %1 characters of keys left out of %2: %3")
        .arg(QLocale().toString(kMaxKeyCharacters), path,
             NamesWithCount(reading.leftOut, reading.leftOutCount));
}

bool IsLookupKey(QStringView key) {
    return !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(u"//");
}

}  // namespace ini_settings
