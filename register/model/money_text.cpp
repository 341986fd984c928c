#include "register/model/money_text.h"

#include "foundation/strings/char_types.h"
#include "foundation/strings/foreign_digits.h"

#include <QStringList>

#include <iterator>
#include <limits>

QChar g_decimalSeparatorChar = u'.';
QChar g_groupSeparatorChar = u',';
QString g_currencySymbol;
QChar g_currencySymbolChar;

namespace {

// The size of the groups above the lowest three in the locale's own numbers:
// 2 where thousands are grouped in lakhs and crores (12,34,567), else 3.
int g_higherGroupSize = 3;
// The currency symbol as it is matched, made from it by LoadMoneyFormat.
QString g_currencySymbolKeys;

// Either sign reaches the same size, so that every amount can be negated and
// no typed amount is one a register file may not hold.
constexpr uint64_t kLargestMagnitude = std::numeric_limits<Money>::max();
constexpr int kGroupSize = 3;

QChar FirstCharOr(const QString& text, QChar fallback) {
    return text.isEmpty() ? fallback : text.front();
}

int HigherGroupSizeOf(const QLocale& locale) {
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty()) {
        return kGroupSize;
    }
    QLocale grouping(locale);
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    const QStringList groups = grouping.toString(qlonglong{1234567890123}).split(separator);
    return groups.size() >= 3 && groups[groups.size() - 2].size() == 2 ? 2 : kGroupSize;
}

bool Fail(QString* reason, const QString& text) {
    if (reason) {
        *reason = text;
    }
    return false;
}

// A character of a currency symbol as it is matched: in its narrow form
// ("￥" is "¥", as a keyboard without an input method gives it), in any case.
QChar SymbolKey(QChar c) {
    if (c.unicode() < 0x80) {
        return c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 0x20) : c;
    }
    const QChar narrow = c.decompositionTag() == QChar::Wide ? c.decomposition().front() : c;
    return narrow.toCaseFolded();
}

QString SymbolKeys(const QString& symbol) {
    QString keys = symbol;
    for (QChar& c : keys) {
        c = SymbolKey(c);
    }
    return keys;
}

// The other spelling of a grouping separator: the keyboard's apostrophe for
// the typographic one. Spaces of every kind are read alike without it.
QChar OtherGroupSpelling(QChar c) {
    switch (c.unicode()) {
        case u'\u2019':
            return u'\'';
        case u'\'':
            return u'\u2019';
        default:
            return c;
    }
}

// The length of the currency symbol at the start of the text; 0 when none.
qsizetype CurrencySymbolAt(QStringView text) {
    const qsizetype length = g_currencySymbolKeys.size();
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (qsizetype i = 0; i < length; ++i) {
        if (SymbolKey(text[i]) != g_currencySymbolKeys[i]) {
            return 0;
        }
    }
    return length;
}

// The state of reading an amount left to right.
struct AmountReader {
    uint64_t value = 0;
    // 0 before a decimal separator, 1 right after it, times 10 for each digit
    // after it; it stops at 1000, three digits, which the amount cannot have.
    int scale = 0;
    bool minusSeen = false;
    bool digitSeen = false;
    // The units' digits since the last grouping separator, or since the start.
    qsizetype groupDigits = 0;
    bool grouped = false;
    // The units begin with "0", which no grouped number does.
    bool leadingZero = false;
    bool symbolSeen = false;
    // A currency symbol stands after the number: only blanks may follow it.
    bool symbolAfterNumber = false;

    bool numberStarted() const { return digitSeen || scale != 0; }
    bool read(QStringView text, qsizetype* at, QString* reason);
    bool readSymbol(QString* reason);
    bool readDashedCents(QStringView text, qsizetype at, QString* reason) const;
    bool readDigit(QChar c, QString* reason);
    bool readGroupSeparator(QString* reason);
    bool endUnits(QString* reason) const;
    bool finish(Money* cents, QString* reason) const;
};

bool IsSpaceAt(QStringView text, qsizetype at) {
    return at < text.size() && IsSpace(text[at].unicode());
}

// The end of the run of blanks at `at` when a digit stands on both sides of
// it; 0 for blanks elsewhere, which stand before or after a symbol.
qsizetype BlanksBetweenDigits(QStringView text, qsizetype at) {
    if (at == 0 || !IsAsciiDigit(text[at - 1])) {
        return 0;
    }
    qsizetype end = at;
    while (IsSpaceAt(text, end)) {
        ++end;
    }
    return end < text.size() && IsAsciiDigit(text[end]) ? end : 0;
}

// A keyboard types an ordinary space where the locale writes a no-break one.
bool GroupsWithBlanks() {
    return IsSpace(g_groupSeparatorChar.unicode());
}

bool IsGroupSeparator(QChar c) {
    return c == g_groupSeparatorChar || c == OtherGroupSpelling(g_groupSeparatorChar);
}

// What a number is made of, blanks aside; none of it may follow a symbol
// after the number.
bool IsNumberChar(QChar c) {
    return IsAsciiDigit(c) || c == g_decimalSeparatorChar || (IsGroupSeparator(c) && !IsSpace(c.unicode()));
}

// The end of the dashes written for no cents at `at`: "5,-", "5,–", "5.--".
qsizetype EndOfCentsDashes(QStringView text, qsizetype at) {
    while (at < text.size() && (text[at] == u'-' || text[at] == u'\u2013' || text[at] == u'\u2014')) {
        ++at;
    }
    return at;
}

// A decimal point or comma after a digit, then dashes, then at most blanks
// and a currency symbol where none stood before: the units written without
// cents, as on price tags.
bool IsDashedCentsAt(QStringView text, qsizetype at, bool symbolAllowed) {
    const QChar c = text[at];
    if (at == 0 || !IsAsciiDigit(text[at - 1]) || (c != u'.' && c != u',' && c != g_decimalSeparatorChar)) {
        return false;
    }
    qsizetype rest = EndOfCentsDashes(text, at + 1);
    if (rest == at + 1) {
        return false;
    }
    while (IsSpaceAt(text, rest)) {
        ++rest;
    }
    if (symbolAllowed) {
        rest += CurrencySymbolAt(text.sliced(rest));
    }
    while (IsSpaceAt(text, rest)) {
        ++rest;
    }
    return rest == text.size();
}

bool AmountReader::read(QStringView text, qsizetype* at, QString* reason) {
    if (const qsizetype symbol = CurrencySymbolAt(text.sliced(*at))) {
        *at += symbol;
        return readSymbol(reason);
    }
    const QChar c = text[(*at)++];
    if (symbolAfterNumber && IsNumberChar(c)) {
        return Fail(reason, QStringLiteral("misplaced currency sign"));
    }
    if (scale == 0 && IsDashedCentsAt(text, *at - 1, !symbolSeen)) {
        return readDashedCents(text, *at - 1, reason);
    }
    if (c == g_decimalSeparatorChar) {
        if (scale != 0) {
            return Fail(reason, QStringLiteral("two decimal separators"));
        }
        scale = 1;
        return endUnits(reason);
    }
    if (c == u'-') {
        // After the decimal separator too: ".-5" is no way of writing -0.50.
        if (minusSeen || numberStarted()) {
            return Fail(reason, QStringLiteral("misplaced minus signs"));
        }
        minusSeen = true;
        return true;
    }
    if (IsSpace(c.unicode())) {
        // Blanks between digits part groups, or else part a number in two.
        const qsizetype end = BlanksBetweenDigits(text, *at - 1);
        if (end == 0) {
            return true;
        }
        *at = end;
        return GroupsWithBlanks() ? readGroupSeparator(reason)
                                  : Fail(reason, QStringLiteral("misplaced grouping separator"));
    }
    if (IsGroupSeparator(c)) {
        return readGroupSeparator(reason);
    }
    if (!IsAsciiDigit(c.unicode())) {
        return Fail(reason, QStringLiteral("illegal character"));
    }
    return readDigit(c, reason);
}

// The symbol stands before the number or after it, never inside it: a
// symbol between digits must not join them into one number.
bool AmountReader::readSymbol(QString* reason) {
    if (symbolSeen) {
        return Fail(reason, QStringLiteral("two currency signs"));
    }
    symbolSeen = true;
    symbolAfterNumber = numberStarted();
    return true;
}

// "5,-" is read by no rule of the amount: the reason shows the text to type.
bool AmountReader::readDashedCents(QStringView text, qsizetype at, QString* reason) const {
    if (!endUnits(reason)) {
        return false;
    }
    const qsizetype rest = EndOfCentsDashes(text, at + 1);
    QString typed = text.first(at).toString();
    typed.append(g_decimalSeparatorChar).append(u"00").append(text.sliced(rest));
    return Fail(reason, QStringLiteral("a dash for the cents is not read; type %1").arg(typed.trimmed()));
}

bool AmountReader::readDigit(QChar c, QString* reason) {
    if (scale == 0) {
        if (!digitSeen) {
            leadingZero = c == u'0';
        }
        ++groupDigits;
    }
    digitSeen = true;
    if (scale >= 100) {
        scale = 1000;
        return true;
    }
    const uint64_t digit = c.unicode() - u'0';
    const uint64_t limit = kLargestMagnitude;
    if (value > (limit - digit) / 10) {
        return Fail(reason, QStringLiteral("value is too large"));
    }
    value = value * 10 + digit;
    scale *= 10;
    return true;
}

// A separator closes the group before it: the first group, of any length
// (some locales write 1234.567), or one between two separators.
bool AmountReader::readGroupSeparator(QString* reason) {
    const bool sized = groupDigits == kGroupSize || groupDigits == g_higherGroupSize;
    if (scale != 0 || groupDigits == 0 || leadingZero || (grouped && !sized)) {
        return Fail(reason, QStringLiteral("misplaced grouping separator"));
    }
    grouped = true;
    groupDigits = 0;
    return true;
}

// The units end at the decimal separator or with the text: the last group
// after a separator has three digits.
bool AmountReader::endUnits(QString* reason) const {
    if (grouped && groupDigits != kGroupSize) {
        return Fail(reason, QStringLiteral("misplaced grouping separator"));
    }
    return true;
}

bool AmountReader::finish(Money* cents, QString* reason) const {
    if (scale == 0 && !endUnits(reason)) {
        return false;
    }
    if (scale > 100) {
        return Fail(reason, QStringLiteral("too many digits after the decimal"));
    }
    const uint64_t factor = scale <= 1 ? 100 : (scale == 10 ? 10 : 1);
    const uint64_t limit = kLargestMagnitude;
    if (value > limit / factor) {
        return Fail(reason, QStringLiteral("value is too large"));
    }
    const uint64_t magnitude = value * factor;
    *cents = static_cast<Money>(minusSeen ? 0 - magnitude : magnitude);
    return true;
}

}  // namespace

void LoadMoneyFormat(const QLocale& locale) {
    g_decimalSeparatorChar = FirstCharOr(locale.decimalPoint(), u'.');
    g_groupSeparatorChar = FirstCharOr(locale.groupSeparator(), u',');
    g_currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    g_currencySymbolChar = FirstCharOr(g_currencySymbol, QChar());
    g_currencySymbolKeys = SymbolKeys(g_currencySymbol);
    g_higherGroupSize = HigherGroupSizeOf(locale);
}

QString FormatMoney(Money cents) {
    // Written from the right: 19 digits, 6 group separators, the decimals, the sign.
    char16_t buffer[32];
    char16_t* const end = buffer + std::size(buffer);
    char16_t* p = end;
    uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    for (int i = 0; i < 2; ++i) {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    *--p = g_decimalSeparatorChar.unicode();
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) {
            *--p = g_groupSeparatorChar.unicode();
        }
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (cents < 0) {
        *--p = u'-';
    }
    QString text;
    text.reserve(g_currencySymbol.size() + (end - p));
    text.append(g_currencySymbol);
    text.append(QStringView(p, end - p));
    return text;
}

Money ParseMoney(QStringView text, QString* reason) {
    if (reason) {
        *reason = QString();
    }
    // An input method's full-width mode types every character so, minus signs
    // and separators too, and another script's keyboard its own digits: the
    // digits name the cause wherever they stand.
    const QString foreignDigits = ForeignDigitsName(text);
    if (!foreignDigits.isNull()) {
        Fail(reason, foreignDigits);
        return 0;
    }
    AmountReader reader;
    for (qsizetype at = 0; at < text.size();) {
        if (!reader.read(text, &at, reason)) {
            return 0;
        }
    }
    Money cents = 0;
    return reader.finish(&cents, reason) ? cents : 0;
}
