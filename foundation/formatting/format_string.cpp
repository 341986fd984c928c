/*
 * Builds text from a format in which "%" starts a directive, taking the arguments in order. Each
 * directive is parsed into flags, width, precision and a letter; the letter picks a writer that
 * turns the argument's bits, real value or text into characters, and one of two padding rules adds
 * the width. Digits are written backwards into a small fixed buffer, while words, Roman numerals,
 * letters and footnote marks have writers of their own. Several of these answer "!" for a value
 * outside their range. Nothing is kept between calls; the argument's kind decides what a
 * mismatched letter reads from it.
 */
#include "foundation/formatting/format_string.h"

#include "foundation/formatting/measure.h"
#include "foundation/strings/char_types.h"
#include "foundation/strings/text_encodings.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <string_view>

namespace {

// ---------------------------------------------------------------- tables

constexpr std::u16string_view kConversionLetters = u"@abcCdDfgiIlLmorRsStxXyYz";

// Built at compile time from the letters above. Each letter must be below 128, the size of the
// table, because it is used directly as an index.
constexpr std::array<bool, 128> kIsConversionLetter = [] {
    std::array<bool, 128> table{};
    for (const char16_t c : kConversionLetters) {
        table[c] = true;
    }
    return table;
}();

// The size test comes first, so a character beyond ASCII is answered with false and never indexes
// the table.
bool IsConversionLetter(char16_t c) {
    return c < kIsConversionLetter.size() && kIsConversionLetter[c];
}
// Also serves bases 2 and 8, which use just the front of it. Hex has no lower-case form: "%x" and
// "%X" both write these digits.
constexpr QStringView kUpperHexCharacters = u"0123456789ABCDEF";
// FootnoteText runs through these six in order, then starts again with each mark doubled, tripled
// and so on.
constexpr char16_t kSymbolCharacters[6] = {u'*', 0x2020, 0x2021, 0x00A7, 0x2016, u'#'};
// Ones and fives alternate, so the decimal place p has its one at 2p, its five at 2p + 1 and its
// ten at 2p + 2. RomanText depends on this order.
constexpr char16_t kRomanLowerCharacters[7] = {u'i', u'v', u'x', u'l', u'c', u'd', u'm'};
constexpr char16_t kRomanUpperCharacters[7] = {u'I', u'V', u'X', u'L', u'C', u'D', u'M'};

// Indexed by the digit itself, and in step with kLowOrdinals: OrdinalOfLastWord finds a word here
// and takes the ordinal at the same index.
constexpr std::array<QStringView, 10> kLowCardinals = {u"zero", u"one", u"two",   u"three", u"four",
                                                       u"five", u"six", u"seven", u"eight", u"nine"};
constexpr std::array<QStringView, 10> kLowOrdinals = {u"zeroth", u"first", u"second",  u"third",  u"fourth",
                                                      u"fifth",  u"sixth", u"seventh", u"eighth", u"ninth"};
// Indexed from eleven, so 11 is at 0. Ten is not here but at the front of kTenMultiples, which is
// indexed by the tens digit less one.
constexpr std::array<QStringView, 9> kTeens = {u"eleven",  u"twelve",    u"thirteen", u"fourteen", u"fifteen",
                                               u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
constexpr std::array<QStringView, 9> kTenMultiples = {u"ten",   u"twenty",  u"thirty", u"forty", u"fifty",
                                                      u"sixty", u"seventy", u"eighty", u"ninety"};
constexpr std::array<QStringView, 3> kScaleWords = {u"thousand", u"million", u"billion"};

// ---------------------------------------------------------------- buffers

// Up to 32 units written from the end towards the front, made into a string
// once.
class UnitBuffer {
  public:
    // Enough for the longest results written here: 32 binary digits, or a 64-bit decimal with 20
    // digits, 6 commas and a sign, 27 units in all.
    static constexpr int kSize = 32;

    // A unit that no longer fits is dropped and reported with false. WriteInteger ignores the
    // answer because its longest result is 27 units.
    bool prepend(char16_t c) {
        if (start_ == 0) {
            return false;
        }
        units_[--start_] = c;
        return true;
    }
    int size() const { return kSize - start_; }
    // The view points into this buffer, so it must be copied or appended before the buffer goes
    // out of scope.
    QStringView view() const { return QStringView(units_ + start_, size()); }

  private:
    char16_t units_[kSize];
    // Index of the first written unit; equal to kSize while the buffer is empty.
    int start_ = kSize;
};

// Decimal digits of a magnitude, with "," between groups of three when asked;
// nothing for 0 with zero-blank.
void WriteInteger(UnitBuffer& buffer, uint64_t magnitude, bool zeroBlank, bool grouping, bool negative) {
    if (magnitude == 0 && zeroBlank) {
        return;
    }
    int digits = 0;
    // The body runs once even for 0, which gives "0" rather than nothing.
    do {
        // Digits come from the right, so a comma is due before the fourth, seventh and so on:
        // 1234567 gives 7, 6, 5, then ",", and ends as "1,234,567". Testing before the digit keeps
        // a comma from standing in front of "123".
        if (grouping && digits > 0 && digits % 3 == 0) {
            buffer.prepend(u',');
        }
        buffer.prepend(char16_t(u'0' + magnitude % 10));
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    // Written last because the buffer fills towards the front.
    if (negative) {
        buffer.prepend(u'-');
    }
}

// Zeros fill up to the minimum: 10 in base 16 with a minimum of 4 gives "000A". A longer value is
// not cut to the minimum, and a minimum beyond the buffer stops at 32 digits.
void WriteDigits(UnitBuffer& buffer, uint64_t value, unsigned base, int minimumDigits) {
    int digits = 0;
    do {
        buffer.prepend(kUpperHexCharacters[qsizetype(value % base)].unicode());
        value /= base;
        ++digits;
    } while ((value != 0 || digits < minimumDigits) && digits < UnitBuffer::kSize);
}

// ---------------------------------------------------------------- words

QString OrdinalOfLastWord(QStringView word) {
    // Starts at one because TextNumber writes "zeroth" itself and never passes "zero" here.
    for (size_t i = 1; i < kLowCardinals.size(); ++i) {
        if (word == kLowCardinals[i]) {
            return kLowOrdinals[i].toString();
        }
    }
    if (word == u"twelve") {
        return QStringLiteral("twelfth");
    }
    // The tens: "twenty" loses its "y" and becomes "twentieth".
    if (word.endsWith(u'y')) {
        return word.chopped(1).toString() + QStringLiteral("ieth");
    }
    return word.toString() + QStringLiteral("th");
}

// Words of one group of three digits, front to back; the tens and units of
// twenty to ninety-nine are one hyphenated word whose unit stays its own word
// for the ordinal ending.
void AppendGroupWords(QList<QStringView>& words, QList<bool>& hyphenated, unsigned group) {
    // Keeps both lists the same length. The flag says that the word is tied to the one before it
    // by a hyphen instead of a space.
    const auto add = [&](QStringView word, bool joined) {
        words.append(word);
        hyphenated.append(joined);
    };
    // The group is 1 to 999. For 342 this adds "three" and "hundred", then "forty" from index 4 -
    // 1 and a joined "two".
    if (group >= 100) {
        add(kLowCardinals[group / 100], false);
        add(u"hundred", false);
    }
    const unsigned rest = group % 100;
    if (rest >= 20) {
        add(kTenMultiples[rest / 10 - 1], false);
        if (rest % 10 != 0) {
            add(kLowCardinals[rest % 10], true);
        }
    } else if (rest >= 11) {
        add(kTeens[rest - 11], false);
    } else if (rest == 10) {
        add(u"ten", false);
    } else if (rest != 0) {
        add(kLowCardinals[rest], false);
    }
}

QString TextNumber(uint64_t value, bool ordinal, bool capitalise) {
    constexpr uint64_t kLimit = 1'000'000'000'000;  // the scale words end at billion
    if (value >= kLimit) {
        return QStringLiteral("!");
    }
    QString text;
    if (value == 0) {
        text = ordinal ? QStringLiteral("zeroth") : QStringLiteral("zero");
    } else {
        QList<QStringView> words;
        QList<bool> hyphenated;
        constexpr uint64_t kScales[4] = {1, 1'000, 1'000'000, 1'000'000'000};
        // From billions down to units, skipping empty groups so that no scale word stands alone:
        // 1000042 gives "one million forty-two", without a "thousand".
        for (int scale = 3; scale >= 0; --scale) {
            const auto group = unsigned(value / kScales[scale] % 1000);
            if (group == 0) {
                continue;
            }
            AppendGroupWords(words, hyphenated, group);
            if (scale > 0) {
                words.append(kScaleWords[size_t(scale - 1)]);
                hyphenated.append(false);
            }
        }
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (i > 0) {
                text += hyphenated[i] ? u'-' : u' ';
            }
            const bool last = i == words.size() - 1;
            // Just the last word takes the ordinal form: 42 becomes "forty-second", and 2000 "two
            // thousandth".
            text += last && ordinal ? OrdinalOfLastWord(words[i]) : words[i].toString();
        }
    }
    if (capitalise) {
        // The text holds at least one word here, so its first character exists. The rest keeps its
        // lower case.
        text[0] = UpperCaseChar(text[0].unicode());
    }
    return text;
}

// ---------------------------------------------------------------- other numbers

QString OrdinalSuffixText(int32_t value) {
    // Widened to 64 bits before the sign is changed, since the negative of the lowest 32-bit value
    // doesn't fit in 32 bits.
    const uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    UnitBuffer buffer;
    WriteInteger(buffer, magnitude, false, true, value < 0);
    const uint64_t r = magnitude % 100;
    QStringView suffix = u"th";
    // The last two digits decide first, so that 11, 12 and 13 keep "th": 112 gives "112th", but
    // 121 gives "121st" and 1022 "1,022nd".
    if (r < 11 || r > 19) {
        const uint64_t unit = magnitude % 10;
        suffix = unit == 1 ? u"st" : unit == 2 ? u"nd" : unit == 3 ? u"rd" : u"th";
    }
    QString text = buffer.view().toString();
    text += suffix;
    return text;
}

// Counts as a to z, aa, ab and so on, a base 26 without a zero. Taking one off before each
// division does this: 26 gives "z", while 27 becomes 26, writes "a", leaves 1, and writes "a"
// again for "aa".
QString LetterText(uint64_t value, bool upper) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    UnitBuffer buffer;
    const char16_t first = upper ? u'A' : u'a';
    while (value != 0) {
        --value;
        if (!buffer.prepend(char16_t(first + value % 26))) {
            return QStringLiteral("!");
        }
        value /= 26;
    }
    return buffer.view().toString();
}

QString RomanText(uint64_t value, bool upper) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    // The thousands have just the letter for one, so 3999 is the highest value that can be written
    // with these seven.
    if (value > 3999) {
        return QStringLiteral("!");
    }
    const char16_t* letters = upper ? kRomanUpperCharacters : kRomanLowerCharacters;
    UnitBuffer buffer;
    // Goes from the units up and prepends, so each place is itself written back to front. For 1994
    // the steps put down IV, XC, CM and M, which read "MCMXCIV".
    for (int place = 0; value != 0; ++place, value /= 10) {
        const char16_t one = letters[2 * place];
        // The thousands place has no five or ten; reading them would run past the seven letters.
        const char16_t five = place < 3 ? letters[2 * place + 1] : 0;
        const char16_t ten = place < 3 ? letters[2 * place + 2] : 0;
        const int digit = int(value % 10);
        if (digit == 9) {
            buffer.prepend(ten);
            buffer.prepend(one);
        } else if (digit == 4) {
            buffer.prepend(five);
            buffer.prepend(one);
        } else {
            // The ones go in before the five because they stand behind it: 8 writes three ones,
            // then the five, for "VIII".
            for (int i = 0; i < digit % 5; ++i) {
                buffer.prepend(one);
            }
            if (digit >= 5) {
                buffer.prepend(five);
            }
        }
    }
    return buffer.view().toString();
}

QString FootnoteText(int64_t value) {
    if (value < 1) {
        return QStringLiteral("0");
    }
    // 192 is six marks times 32 repeats. With k = 191, the mark is number 5 and the count is 191 /
    // 6 + 1 = 32.
    if (value > 192) {
        return QStringLiteral("!");
    }
    const int64_t k = value - 1;
    return QString(qsizetype(k / 6 + 1), QChar(kSymbolCharacters[k % 6]));
}

// Bytes are taken from the highest down and end at the first zero byte, so 0x54455854 gives the
// four bytes of "TEXT", and a code whose top byte is zero gives no bytes.
QString FourCharCodeText(uint32_t code) {
    char bytes[4];
    size_t length = 0;
    for (int shift = 24; shift >= 0 && ((code >> shift) & 0xFF) != 0; shift -= 8) {
        bytes[length++] = char((code >> shift) & 0xFF);
    }
    return macRomanString(QByteArrayView(bytes, qsizetype(length)));
}

// ---------------------------------------------------------------- floats

// A non-negative value as decimal digits: value = 0.d1d2d3... x 10^point. Taken
// from the shortest text that reads back as the same value, so that 0.29
// truncates to 0.29 and not to 0.28.
struct DecimalDigits {
    // Characters, not numbers. The shortest text of a double has at most 17 digits, so the array
    // has room to spare.
    char digits[32] = {};
    int count = 0;
    int point = 0;

    // Places before the first digit or after the last read as 0, which lets callers ask for any
    // place without checking the count.
    int digitAt(int i) const { return i >= 0 && i < count ? digits[i] - '0' : 0; }
};

// A single is converted as a float, because the shortest digits that identify it are fewer than
// those of the same value as a double: 0.1f gives "1", not "10000000149011612". The magnitude must
// be finite.
DecimalDigits DecimalOf(double magnitude, bool single) {
    DecimalDigits decimal;
    if (magnitude == 0) {
        return decimal;
    }
    char text[64];
    const auto result =
        single ? std::to_chars(text, text + sizeof text, float(magnitude), std::chars_format::scientific)
               : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    const char* c = text;
    for (; c < result.ptr && *c != 'e'; ++c) {
        if (*c != '.') {
            decimal.digits[decimal.count++] = *c;
        }
    }
    int exponent = 0;
    // from_chars takes a "-" but not a "+", so a plus sign after the "e" is stepped over.
    std::from_chars(c + 1 + (c[1] == '+' ? 1 : 0), result.ptr, exponent);
    // The text has one digit before its point and the struct none: 1.25e+02 becomes the digits 125
    // with point 3, that is 0.125 x 10^3.
    decimal.point = exponent + 1;
    return decimal;
}

struct FloatSpec {
    int precision = 0;
    int width = 0;
    bool zeroBlank = false;
    bool grouping = false;
};

// The integer part as "%d" writes it, then up to the precision of decimals,
// truncated.
void AppendPlainDecimal(QString& out, const DecimalDigits& decimal, const FloatSpec& conversion) {
    uint64_t integer = 0;
    // Places past the stored digits count as zeros: 1500 is held as "15" with point 4 and is
    // rebuilt as 1, 5, 0, 0. The value must be below 2^64 to fit, which is why AppendFloat sends
    // larger ones to E notation.
    for (int i = 0; i < decimal.point; ++i) {
        integer = integer * 10 + uint64_t(decimal.digitAt(i));
    }
    UnitBuffer buffer;
    WriteInteger(buffer, integer, conversion.zeroBlank, conversion.grouping, false);
    // Leaves one unit for the point, so that integer part, point and decimals stay within 32
    // characters.
    int decimals = std::min(conversion.precision, UnitBuffer::kSize - 1 - buffer.size());
    if (conversion.width > 0) {
        // A width also limits the decimals: 3.14159 with width 6 and precision 5 has room for 6 -
        // 1 - 1 = 4 and gives "3.1415".
        decimals = std::min(decimals, conversion.width - buffer.size() - 1);
    }
    out += buffer.view();
    if (decimals > 0) {
        out += u'.';
        for (int j = 0; j < decimals; ++j) {
            // Later digits are never looked at, so nothing is rounded: 2.999 with two decimals
            // gives "2.99". A negative point yields the leading zeros, as in 0.05, held as "5"
            // with point -1.
            out += QChar(char16_t(u'0' + decimal.digitAt(decimal.point + j)));
        }
    }
}

// Mantissa and exponent: above 1 the mantissa is brought below 10, up to 1 it
// is brought to 1 or more with at most 100 steps.
void AppendENotation(QString& out, DecimalDigits decimal, double magnitude, FloatSpec conversion) {
    int exponent = 0;
    bool plus = true;
    // Moving the point replaces real multiplication and so adds no rounding error: 1500 goes from
    // point 4 to 1 with exponent 3, "1.5E+3" at one decimal, and 0.0015 from point -2 to 1,
    // "1.5E-3".
    if (magnitude > 1) {
        exponent = decimal.point - 1;
        decimal.point = 1;
    } else if (magnitude != 0) {
        exponent = std::min(1 - decimal.point, 100);
        decimal.point += exponent;
        plus = false;
    }
    // The width must not shorten the mantissa's decimals; AppendCounted uses it afterwards as a
    // number of pad characters.
    conversion.width = 0;
    AppendPlainDecimal(out, decimal, conversion);
    out += plus ? u"E+" : u"E-";
    out += QString::number(exponent);
}

// Whether a value is written in E notation without "^": from 2^64 up, and
// below 1 when more multiplications by 10 than decimals are needed.
bool NeedsENotation(const DecimalDigits& decimal, double magnitude, int precision) {
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (magnitude >= kTwoTo64) {
        return true;
    }
    if (magnitude <= 0 || magnitude >= 1) {
        return false;
    }
    // 0.0015 has point -2 and needs 3 steps: with two decimals it goes to E notation, with three
    // it stays plain as "0.001". A value needing more than 100 steps stays plain too and shows
    // just zeros.
    const int multiplications = 1 - decimal.point;
    return multiplications > precision && multiplications <= 100;
}

// ---------------------------------------------------------------- directives

enum class CaseFlag : uint8_t { None, Upper, Lower };

// The defaults are those of a bare directive such as "%d". The unit matters to "%m" alone, and
// literalStart is the index in the piece just after the conversion letter.
struct Directive {
    char16_t pad = u' ';
    int width = 0;
    int precision = 0;
    int32_t unit = kUnitCurrent;
    bool zeroBlank = false;
    bool grouping = false;
    bool leftAlign = false;
    bool scientific = false;
    CaseFlag caseFlag = CaseFlag::None;
    char16_t letter = 0;
    qsizetype literalStart = 0;
};

// Widths beyond any sensible field are held at this many characters.
constexpr int kMaximumWidth = 0xFFFF;

// Moves i past all the digits, even once the value is held at the maximum, so none is left over as
// text. Holding it at each step also keeps the multiplication from overflowing. Without digits it
// gives 0, as for "%.f".
int ReadNumber(QStringView piece, qsizetype& i) {
    int value = 0;
    for (; i < piece.size() && IsAsciiDigit(piece[i]); ++i) {
        value = std::min(value * 10 + (piece[i].unicode() - u'0'), kMaximumWidth);
    }
    return value;
}

// Reads the flags, width, precision and conversion letter; false when
// the piece holds none, so that it is copied as text.
bool ParseDirective(QStringView piece, Directive& directive) {
    qsizetype i = 0;
    // Left alignment is accepted in first place only; a later "-" is no conversion letter and
    // makes the whole piece plain text.
    if (piece.startsWith(u'-')) {
        directive.leftAlign = true;
        i = 1;
    }
    while (i < piece.size()) {
        const QChar c = piece[i];
        if (IsAsciiDigit(c)) {
            // Only a leading zero selects zero padding: "08" sets the pad and then reads width 8,
            // while the zero in "10" is consumed by ReadNumber as part of the width.
            if (c == u'0') {
                directive.pad = u'0';
            }
            directive.width = ReadNumber(piece, i);
            continue;
        }
        ++i;
        switch (c.unicode()) {
            case u'.':
                directive.precision = ReadNumber(piece, i);
                break;
            case u'#':
                directive.pad = 0x2007;  // figure space
                break;
            case u'=':
                directive.pad = 0x00A0;  // no-break space
                break;
            // This flag and "," each set two things, as numbers and measures share the signs: the
            // blank or grouping is for numbers, the unit for "%m".
            case u'!':
                directive.zeroBlank = true;
                directive.unit = kUnitCentimetres;
                break;
            case u'"':
                directive.unit = kUnitInches;
                break;
            case u',':
                directive.grouping = true;
                directive.unit = kUnitPoints;
                break;
            case u'>':
                directive.caseFlag = CaseFlag::Upper;
                break;
            case u'<':
                directive.caseFlag = CaseFlag::Lower;
                break;
            case u'^':
                directive.scientific = true;
                break;
            default:
                if (!IsConversionLetter(c.unicode())) {
                    return false;
                }
                directive.letter = c.unicode();
                directive.literalStart = i;
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- padding

// A field: pad characters make up the width, zeros in front (after the sign,
// 32 characters at most), anything else behind.
void AppendField(QString& out, QStringView text, const Directive& directive) {
    // A text as long as the width or longer is written whole; a field never cuts it.
    const qsizetype missing = directive.width - text.size();
    if (missing <= 0) {
        out += text;
    } else if (directive.pad == u'0' && !directive.leftAlign) {
        // Width 6 with "-42" gives 3 zeros, placed between sign and digits: "-00042". The limit of
        // 32 can make this count negative for a long text, hence the clamp to 0 below.
        const qsizetype zeros = std::min<qsizetype>(directive.width, UnitBuffer::kSize) - text.size();
        const bool sign = text.startsWith(u'-');
        if (sign) {
            out += u'-';
            text = text.mid(1);
        }
        out += QString(std::max<qsizetype>(zeros, 0), u'0');
        out += text;
    } else {
        out += text;
        out += QString(missing, QChar(directive.pad));
    }
}

// Every other conversion: the pad character is added width times.
void AppendCounted(QString& out, QStringView text, const Directive& directive) {
    out += text;
    if (directive.width > 0) {
        out += QString(directive.width, QChar(directive.pad));
    }
}

QString WithCase(QString text, CaseFlag flag) {
    switch (flag) {
        case CaseFlag::Upper:
            return text.toUpper();
        case CaseFlag::Lower:
            return text.toLower();
        default:
            return text;
    }
}

// Code 0 gives an empty text, so that no null character lands in the result.
QString CharacterText(char16_t c) {
    return c == 0 ? QString() : QString(QChar(c));
}

// ---------------------------------------------------------------- conversions

void AppendDecimal(QString& out, int64_t value, const Directive& directive) {
    UnitBuffer buffer;
    // Subtracting as unsigned wraps and gives the right magnitude even for the lowest 64-bit
    // value, whose signed negation would overflow.
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    WriteInteger(buffer, magnitude, directive.zeroBlank, directive.grouping, value < 0);
    AppendField(out, buffer.view(), directive);
}

void AppendFloat(QString& out, const FormatArg& arg, const Directive& directive) {
    const double value = arg.real();
    // Infinity and NaN have no decimal digits for DecimalOf to read, so they leave here.
    if (!std::isfinite(value)) {
        AppendCounted(out, u"!", directive);
        return;
    }
    const double magnitude = std::fabs(value);
    const DecimalDigits decimal = DecimalOf(magnitude, arg.isSingle());
    const FloatSpec floatSpec{directive.precision, directive.width, directive.zeroBlank, directive.grouping};
    QString text = value < 0 ? QStringLiteral("-") : QString();
    // E notation pads by count, while a plain number is fitted into its field with the sign
    // already in front, where AppendField looks for it.
    if (directive.scientific || NeedsENotation(decimal, magnitude, directive.precision)) {
        AppendENotation(text, decimal, magnitude, floatSpec);
        AppendCounted(out, text, directive);
    } else {
        AppendPlainDecimal(text, decimal, floatSpec);
        AppendField(out, text, directive);
    }
}

// The width is the least number of digits, filled with zeros whatever pad was chosen, so no
// padding follows.
void AppendHex(QString& out, uint64_t value, const Directive& directive) {
    UnitBuffer buffer;
    WriteDigits(buffer, value, 16, directive.width);
    out += buffer.view();
}

QString FixedDigits(uint64_t value, unsigned base, int digits) {
    UnitBuffer buffer;
    WriteDigits(buffer, value, base, digits);
    return buffer.view().toString();
}

// The conversions that add their pad characters as a count.
QString CountedText(const FormatArg& arg, const Directive& directive) {
    const uint64_t word = arg.word();
    const bool upper = directive.caseFlag == CaseFlag::Upper;
    switch (directive.letter) {
        case u'@':
            return arg.description();
        case u'a':
            return TextNumber(word, false, upper);
        // The upper-case flag capitalises just the first letter of a number in words, unlike the
        // texts below, which change throughout.
        case u'I':
            return TextNumber(word, true, upper);
        case u'b':
            return FixedDigits(word & 0xFFFFFFFF, 2, 32);
        case u'o':
            // Eleven octal digits hold 33 bits, so the mask keeps 33; the binary form above keeps
            // 32 bits for its 32 digits.
            return FixedDigits(word & 0x1FFFFFFFF, 8, 11);
        case u'c':
            return WithCase(CharacterText(MacRomanChar(uint8_t(word))), directive.caseFlag);
        case u'C':
            return WithCase(CharacterText(char16_t(word)), directive.caseFlag);
        case u'g':
            return FourCharCodeText(uint32_t(word));
        case u'i':
            // Takes the low 32 bits as a signed number, so a word with all of them set counts as
            // -1.
            return OrdinalSuffixText(int32_t(uint32_t(word)));
        case u'l':
        case u'L':
            return LetterText(word, directive.letter == u'L');
        case u'm':
            return FormatMeasureCore(Measure(uint32_t(word)), uint32_t(directive.precision), false, true,
                                     directive.unit);
        case u'r':
        case u'R':
            return RomanText(word, directive.letter == u'R');
        case u's':
        case u'S':
            return WithCase(arg.text(), directive.caseFlag);
        case u'z':
            return FootnoteText(int64_t(word));
        default:
            return {};
    }
}

void AppendConversion(QString& out, const FormatArg& arg, const Directive& directive) {
    switch (directive.letter) {
        case u'd':
            // Just the low 32 bits are shown, with their sign: 4294967295 is written as -1. "%D"
            // below shows all 64.
            AppendDecimal(out, int32_t(uint32_t(arg.word())), directive);
            break;
        case u'D':
            AppendDecimal(out, int64_t(arg.word()), directive);
            break;
        case u'f':
            AppendFloat(out, arg, directive);
            break;
        case u'x':
        case u'X':
        case u'y':
        case u'Y':
            AppendHex(out, arg.word(), directive);
            break;
        // Writes nothing, not even padding, but FormatString has already counted its argument as
        // used.
        case u't':
            break;
        default:
            AppendCounted(out, CountedText(arg, directive), directive);
    }
}

}  // namespace

// ---------------------------------------------------------------- FormatArg

uint64_t FormatArg::word() const {
    // Texts give 0 here, so a number letter given a text writes a zero value instead of failing.
    switch (kind_) {
        case Kind::Integer:
            return bits_;
        case Kind::Float:
            if (std::isnan(real_)) {
                return 0;
            }
            // Converting a real outside the target's range is undefined, so each range has its own
            // path: from 2^63 up directly to unsigned, from 2^64 up held at the maximum, and below
            // -2^63 held at the minimum. Others are truncated, so -2.7 becomes the bits of -2.
            if (real_ >= 0x1p63) {
                return real_ >= 0x1p64 ? std::numeric_limits<uint64_t>::max() : uint64_t(real_);
            }
            return uint64_t(real_ <= -0x1p63 ? std::numeric_limits<int64_t>::min() : int64_t(real_));
        case Kind::SignedPointer:
        case Kind::UnsignedPointer:
            // The number is read through the pointer when it is formatted, as eight bytes, so it
            // must still be alive then. Null counts as 0.
            return pointer_ ? *static_cast<const uint64_t*>(pointer_) : 0;
        default:
            return 0;
    }
}

double FormatArg::real() const {
    if (kind_ == Kind::Float) {
        return real_;
    }
    // The same bits mean different values: with all 64 set, a signed argument is -1 and an
    // unsigned one about 1.8 x 10^19.
    return signed_ ? double(int64_t(word())) : double(word());
}

// Numbers give an empty text here, so "%s" doesn't write them; "%@" does, through description().
QString FormatArg::text() const {
    switch (kind_) {
        case Kind::Text:
            return text_;
        case Kind::MacText:
            return stringWithMacString(static_cast<const char*>(pointer_));
        default:
            return {};
    }
}

QString FormatArg::description() const {
    switch (kind_) {
        case Kind::Integer:
        case Kind::SignedPointer:
        case Kind::UnsignedPointer:
            return signed_ ? QString::number(int64_t(word())) : QString::number(word());
        case Kind::Float:
            return QString::number(real_, 'g', QLocale::FloatingPointShortest);
        default:
            return text();
    }
}

// ---------------------------------------------------------------- FormatString

// The format is read in pieces split at every "%": the first piece is copied,
// an empty piece gives "%" (none at the very end), and every other piece is a
// directive: flags, a conversion letter and literal text.
QString FormatString(QStringView format, std::span<const FormatArg> args) {
    qsizetype percent = format.indexOf(u'%');
    if (percent < 0) {
        return format.toString();
    }
    QString out;
    // A guess of 16 characters per argument that saves regrowing; the result may be longer.
    out.reserve(format.size() + 16 * qsizetype(args.size()));
    out += format.left(percent);
    const FormatArg missing;
    size_t nextArg = 0;
    // percent is the "%" that opens the current piece. It is moved to the next one before the
    // piece is handled, so each continue goes on correctly, and -1 marks the last piece.
    while (percent >= 0) {
        const qsizetype start = percent + 1;
        percent = format.indexOf(u'%', start);
        const QStringView piece = format.mid(start, (percent < 0 ? format.size() : percent) - start);
        if (piece.isEmpty()) {
            if (percent >= 0) {
                out += u'%';
            }
            continue;
        }
        Directive directive;
        // A piece without a conversion letter is copied without its "%" and uses up no argument,
        // so the following directives keep theirs.
        if (!ParseDirective(piece, directive)) {
            out += piece;
            continue;
        }
        // A directive beyond the last argument gets the default-made one instead of reading past
        // the span. Surplus arguments are ignored.
        const FormatArg& arg = nextArg < args.size() ? args[nextArg] : missing;
        ++nextArg;
        AppendConversion(out, arg, directive);
        out += piece.mid(directive.literalStart);
    }
    return out;
}

QString FormatString(QStringView format, std::initializer_list<FormatArg> args) {
    // The span only refers to the list's elements, which live until the call has returned its
    // string.
    return FormatString(format, std::span<const FormatArg>(args.begin(), args.size()));
}
