/*
 * Pins down the exact text FormatString writes for a format and a counted list of arguments. Most
 * tests build a table of Case rows and hand it to ExpectAll, which formats each row and compares
 * the result. Later tests cover values with no plain decimal form, missing arguments and measures.
 * The last fixture changes the process-wide default locale around its test, because the output
 * must not depend on it.
 */
#include "foundation/formatting/format_string.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Case {
    // Must end in a null character, since QString::fromUtf16 is called on it without a length.
    const char16_t* format;
    // Some rows pass the address of a local variable, so that variable has to outlive the
    // ExpectAll call.
    std::vector<FormatArg> args;
    QString expected;
};

void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A failure is reported at this line for every row, so the format is added to the message
        // to tell which row broke. EXPECT lets the remaining rows run.
        EXPECT_EQ(FormatString(c.format, c.args), c.expected) << QString::fromUtf16(c.format).toStdString();
    }
}

// Used for long runs and for padding with U+2007 or U+00A0, which would look like plain spaces in
// a literal.
QString Repeated(char16_t c, int count) {
    return QString(count, QChar(c));
}

TEST(FormatString, PiecesAndLiteralPercents) {
    // A percent sign that starts no valid conversion is dropped and the text after it is kept:
    // "50% off" gives "50 off". Such a piece takes no argument, so in "%q%d" the 5 still goes to
    // %d. After "%%" a letter still converts, which is why "%%d" with 7 gives "%7".
    ExpectAll({
        {u"plain text", {}, QStringLiteral("plain text")},
        {u"100%%", {}, QStringLiteral("100%")},
        {u"50%", {}, QStringLiteral("50")},
        {u"50% off", {}, QStringLiteral("50 off")},
        {u"%5", {}, QStringLiteral("5")},
        {u"%%d", {7}, QStringLiteral("%7")},
        {u"%q%d", {5}, QStringLiteral("q5")},
        {u"%5-d|%d", {1}, QStringLiteral("5-d|1")},
    });
    // QString compares null and empty strings as equal, so this checks for no text, not for a null
    // result.
    EXPECT_EQ(FormatString(QString()), QString());
}

TEST(FormatString, StatusLineCounts) {
    EXPECT_EQ(FormatString(u"Showing %,d of %,d transactions", {1234, 56789}),
              QStringLiteral("Showing 1,234 of 56,789 transactions"));
    // 999 and 1000 sit on either side of the first group separator.
    EXPECT_EQ(FormatString(u"Showing %,d of %,d transactions — %,d selected", {999, 1000, 1000000}),
              QStringLiteral("Showing 999 of 1,000 transactions — 1,000,000 selected"));
}

TEST(FormatString, DecimalsAndTheirPadding) {
    // Needs more than 32 bits: %d keeps 5,000,000,000 - 4,294,967,296 = 705,032,704, while %D
    // writes the whole number, given by value or by address.
    const int64_t big = 5'000'000'000;
    // Its magnitude, 2^63, does not fit int64_t, so simply negating it before writing the digits
    // would overflow.
    const int64_t minimum = std::numeric_limits<int64_t>::min();
    // Padding goes after the number unless zeros are asked for, with or without a minus flag. The
    // sign counts towards the width: -42 in "%05d" is "-0042". The ! flag blanks a zero but keeps
    // its width, # pads with U+2007 and = with U+00A0. Width stops at 32, so "%040d" gives 31
    // zeros and a 1. %t uses up its argument, here 30, and writes nothing.
    ExpectAll({
        {u"%d:%02d", {7, 5}, QStringLiteral("7:05")},
        {u"%d:%02d%t %@", {7, 5, 30, QStringLiteral("pm")}, QStringLiteral("7:05 pm")},
        {u"%5d|", {42}, QStringLiteral("42   |")},
        {u"%-5d|", {42}, QStringLiteral("42   |")},
        {u"%05d", {42}, QStringLiteral("00042")},
        {u"%05d", {-42}, QStringLiteral("-0042")},
        {u"%!d|", {0}, QStringLiteral("|")},
        {u"%!3d|", {0}, QStringLiteral("   |")},
        {u"%#4d", {7}, u'7' + Repeated(0x2007, 3)},
        {u"%=3d", {7}, u'7' + Repeated(0x00A0, 2)},
        {u"%040d", {1}, Repeated(u'0', 31) + u'1'},
        {u"%d", {big}, QStringLiteral("705032704")},  // the low 32 bits
        {u"%D", {big}, QStringLiteral("5000000000")},
        {u"%D", {&big}, QStringLiteral("5000000000")},
        {u"%,D", {&minimum}, QStringLiteral("-9,223,372,036,854,775,808")},
        {u"%D", {nullptr}, QStringLiteral("0")},
    });
}

TEST(FormatString, HexadecimalBinaryAndOctal) {
    const uint64_t word = 0xDEADBEEFCAFEULL;
    // Hexadecimal widths pad with zeros even without the 0 flag, and # does not change that. The
    // limit of 32 characters holds here too. %b writes all 32 bits and %o 11 digits, the number
    // that 32 bits can need, while %x drops leading zeros but keeps one digit for 0.
    ExpectAll({
        {u"%C%02x", {0x2192, 10}, QStringLiteral("→0A")},
        {u"%x", {255}, QStringLiteral("FF")},
        {u"%4X", {255}, QStringLiteral("00FF")},
        {u"%#4x", {255}, QStringLiteral("00FF")},
        {u"%x", {0}, QStringLiteral("0")},
        {u"%y", {&word}, QStringLiteral("DEADBEEFCAFE")},
        {u"%40x", {1}, Repeated(u'0', 31) + u'1'},
        {u"%b", {5}, Repeated(u'0', 29) + QStringLiteral("101")},
        {u"%o", {8}, QStringLiteral("00000000010")},
    });
}

TEST(FormatString, NumberWords) {
    // Words reach up to 999,999,999,999, and 10^12 gives "!". An ordinal changes only the last
    // word: 42 is "forty-second". Width is not a minimum here but a number of spaces added after
    // the text, so "%2a" of 1 is "one" and two spaces.
    ExpectAll({
        {u"%>a", {21}, QStringLiteral("Twenty-one")},
        {u"%a", {1000}, QStringLiteral("one thousand")},
        {u"%a", {115}, QStringLiteral("one hundred fifteen")},
        {u"%a", {1000001}, QStringLiteral("one million one")},
        {u"%a", {0}, QStringLiteral("zero")},
        {u"%a",
         {999'999'999'999LL},
         QStringLiteral("nine hundred ninety-nine billion nine hundred ninety-nine million "
                        "nine hundred ninety-nine thousand nine hundred ninety-nine")},
        {u"%a", {1'000'000'000'000LL}, QStringLiteral("!")},
        {u"%>I", {12}, QStringLiteral("Twelfth")},
        {u"%I", {20}, QStringLiteral("twentieth")},
        {u"%I", {101}, QStringLiteral("one hundred first")},
        {u"%I", {0}, QStringLiteral("zeroth")},
        {u"%I", {15}, QStringLiteral("fifteenth")},
        {u"%I", {42}, QStringLiteral("forty-second")},
        {u"%I", {2000}, QStringLiteral("two thousandth")},
        {u"%2a|", {1}, QStringLiteral("one  |")},
    });
}

TEST(FormatString, OrdinalSuffixes) {
    // 11, 12, 13 and 111 take "th" although they end in 1, 2 or 3. The suffix of a negative number
    // follows its magnitude, and thousands are grouped without the comma flag.
    const std::vector<std::pair<int, const char*>> cases = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},        {11, "11th"},   {12, "12th"},
        {13, "13th"}, {21, "21st"}, {111, "111th"}, {1001, "1,001st"}, {-22, "-22nd"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(FormatString(u"%i", {value}), QString::fromLatin1(expected)) << value;
    }
}

TEST(FormatString, LettersRomanNumeralsAndSymbols) {
    // Letters count without a zero digit: 26 is z, 27 = 1*26 + 1 is aa, 702 = 26*26 + 26 is zz and
    // 703 starts three letters. The six symbols repeat in rounds, so 7 is the first symbol twice
    // and 192 = 6*32 is the last one 32 times. 193 would need 33 characters and gives "!", as does
    // a Roman numeral above 3999.
    ExpectAll({
        {u"%l %l %l %l %l %l %l", {1, 26, 27, 52, 53, 702, 703}, QStringLiteral("a z aa az ba zz aaa")},
        {u"%L", {28}, QStringLiteral("AB")},
        {u"%l", {0}, QStringLiteral("0")},
        {u"%R", {3999}, QStringLiteral("MMMCMXCIX")},
        {u"%R", {4000}, QStringLiteral("!")},
        {u"%r", {4}, QStringLiteral("iv")},
        {u"%r", {1994}, QStringLiteral("mcmxciv")},
        {u"%R", {0}, QStringLiteral("0")},
        {u"%z%z%z%z%z%z", {1, 2, 3, 4, 5, 6}, QStringLiteral("*†‡§‖#")},
        {u"%z", {7}, QStringLiteral("**")},
        {u"%z", {8}, QStringLiteral("††")},
        {u"%z", {192}, Repeated(u'#', 32)},
        {u"%z", {0}, QStringLiteral("0")},
        {u"%z", {193}, QStringLiteral("!")},
    });
}

TEST(FormatString, CharactersStringsAndCodes) {
    // %c and %s read 0x8E as é, its Mac Roman code, while %C takes a UTF-16 unit. Upper case may
    // lengthen the text, as ß becomes SS. %S writes nothing for a number, but %@ accepts numbers
    // as well as strings. %g reads four bytes from the highest down and stops at a zero byte, so
    // 0x41420043 gives "AB". As with words, the width of %@ is a count of added spaces.
    ExpectAll({
        {u"%c", {0x41}, QStringLiteral("A")},
        {u"%c", {0x8E}, QStringLiteral("é")},
        {u"%c|", {0}, QStringLiteral("|")},
        {u"%>c", {'a'}, QStringLiteral("A")},
        {u"%<C", {0x00C9}, QStringLiteral("é")},
        {u"%s", {"caf\x8e"}, QStringLiteral("café")},
        {u"%<s", {"ABC"}, QStringLiteral("abc")},
        {u"%s|", {nullptr}, QStringLiteral("|")},
        {u"%>S", {QStringLiteral("straße")}, QStringLiteral("STRASSE")},
        {u"%S|", {42}, QStringLiteral("|")},
        {u"%@%C", {QStringLiteral("Heading"), 0x2022}, QStringLiteral("Heading•")},
        {u"%3@|", {QStringLiteral("abc")}, QStringLiteral("abc   |")},
        {u"%@ %@", {-7, 2.5}, QStringLiteral("-7 2.5")},
        {u"%g", {0x54455854}, QStringLiteral("TEXT")},
        {u"%g|", {0x41420043}, QStringLiteral("AB|")},
        {u"%5t|", {1}, QStringLiteral("|")},
    });
}

TEST(FormatString, FloatsPlainAndInENotation) {
    // Digits are cut, not rounded: 2.999 gives "2.99". A nonzero value that would show only zeros
    // switches to E notation, so 0.001 becomes "1.00E-3", but 1e-120 is too small for that and
    // prints as zero. Width can also cost decimals: "123.456" has seven characters and "%6.3f"
    // leaves "123.45".
    ExpectAll({
        {u"%.2f", {3.14159}, QStringLiteral("3.14")},
        {u"%.2f", {2.999}, QStringLiteral("2.99")},
        {u"%.2f", {0.05}, QStringLiteral("0.05")},
        {u"%.2f", {0.001}, QStringLiteral("1.00E-3")},
        {u"%.2f", {-0.001}, QStringLiteral("-1.00E-3")},
        {u"%f", {0.5}, QStringLiteral("5E-1")},
        {u"%^.2f", {12345.0}, QStringLiteral("1.23E+4")},
        {u"%!.2f", {0.5}, QStringLiteral(".50")},
        {u"%!.2f", {-0.5}, QStringLiteral("-.50")},
        {u"%f", {3.7}, QStringLiteral("3")},
        {u"%,.2f", {1234567.891}, QStringLiteral("1,234,567.89")},
        {u"%8.2f|", {3.14159}, QStringLiteral("3.14    |")},
        {u"%08.2f", {-3.14159}, QStringLiteral("-0003.14")},
        {u"%6.3f", {123.456}, QStringLiteral("123.45")},
        {u"%.2f", {0.0}, QStringLiteral("0.00")},
        {u"%^f", {0.0}, QStringLiteral("0E+0")},
        {u"%.2f", {1e-120}, QStringLiteral("0.00")},
        {u"%^.1f", {1e-120}, QStringLiteral("0.0E-100")},
        {u"%.1f", {1e19}, QStringLiteral("10000000000000000000.0")},
        {u"%2f|", {2.5}, QStringLiteral("2 |")},
        {u"%.2f", {7}, QStringLiteral("7.00")},
    });
}

// Truncation works on the value's shortest decimal form: 0.29 is stored as
// 0.28999..., which must not print as 0.28.
TEST(FormatString, TruncationKeepsTheDigitsAsWritten) {
    // 0.29f widened to double is about 0.28999999, whose shortest double form would be cut to
    // 0.28. The row holds only if the argument is still treated as a float. 4.35 shows that digits
    // past the precision are cut even when rounding would give 4.4.
    ExpectAll({
        {u"%.2f", {0.29}, QStringLiteral("0.29")},
        {u"%.2f", {0.29f}, QStringLiteral("0.29")},
        {u"%.2f", {1.1f}, QStringLiteral("1.10")},
        {u"%.1f", {4.35}, QStringLiteral("4.3")},
    });
}

// Infinite and undefined values print "!" and values from 2^64 up use E
// notation, instead of running away or overflowing the integer part.
TEST(FormatString, ValuesItCannotWritePlainly) {
    const double infinity = std::numeric_limits<double>::infinity();
    // 18446744073709549568 is the largest double below 2^64, so it is still written plainly, as
    // its shortest decimal digits filled up with zeros. The next double, 2^64 itself, goes to E
    // notation and is cut from 1.8 to "1E+19".
    ExpectAll({
        {u"%.2f", {infinity}, QStringLiteral("!")},
        {u"%.2f", {-infinity}, QStringLiteral("!")},
        {u"%f", {std::nan("")}, QStringLiteral("!")},
        {u"%2f|", {infinity}, QStringLiteral("!  |")},
        {u"%f", {18446744073709551616.0}, QStringLiteral("1E+19")},
        {u"%.3f", {18446744073709551616.0}, QStringLiteral("1.844E+19")},
        {u"%.2f", {1e300}, QStringLiteral("1.00E+300")},
        {u"%.2f", {18446744073709549568.0}, QStringLiteral("18446744073709550000.00")},
    });
}

// The list of arguments is counted: conversions past its end read 0 or
// nothing.
TEST(FormatString, MissingArgumentsReadAsZeroOrEmpty) {
    // In "%d of %,d" the one argument goes to the first conversion, and only the second reads 0.
    ExpectAll({
        {u"%d and %@ and %x and %.1f", {}, QStringLiteral("0 and  and 0 and 0.0")},
        {u"%d of %,d", {3}, QStringLiteral("3 of 0")},
        {u"[%s][%S][%a][%l]", {}, QStringLiteral("[][][zero][0]")},
    });
}

TEST(FormatString, Measures) {
    // A point is 12700 units, a centimetre 360000 and an inch 914400. Points are rounded to
    // hundredths, so 25387 / 12700 = 1.99897 gives "2 pt"; centimetres are cut, so 127000 / 360000
    // = 0.3527 gives "0.352 cm". A small measure such as 25400 stays in points even when
    // centimetres are asked for.
    ExpectAll({
        {u"%m", {12700}, QStringLiteral("1 pt")},
        {u"%m", {0}, QStringLiteral("0")},
        {u"%m", {0x7FFFFFFF}, QStringLiteral("-")},
        {u"%m", {-6350}, QStringLiteral("-0.5 pt")},
        {u"%,m", {25387}, QStringLiteral("2 pt")},
        {u"%,m", {25273}, QStringLiteral("1.99 pt")},
        {u"%!m", {914400}, QStringLiteral("2.54 cm")},
        {u"%!m", {25400}, QStringLiteral("2 pt")},
        {u"%!m", {127000}, QStringLiteral("0.352 cm")},
        {u"%!.2m", {127000}, QStringLiteral("0.35 cm")},
        {u"%\"m", {1371600}, QStringLiteral("1.5\"")},
    });
}

class FormatStringInLocale : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // Sets US English rather than the locale found before, so tests that run later in the same
    // process start from that one.
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// The formatter has its own separators: the same text in every locale.
TEST_P(FormatStringInLocale, SeparatorsDoNotFollowTheLocale) {
    EXPECT_EQ(FormatString(u"Showing %,d of %,d transactions", {1234, 56789}),
              QStringLiteral("Showing 1,234 of 56,789 transactions"));
    EXPECT_EQ(FormatString(u"%,.2f", {1234.5}), QStringLiteral("1,234.50"));
    EXPECT_EQ(FormatString(u"%@", {0.25}), QStringLiteral("0.25"));
    EXPECT_EQ(FormatString(u"%!.2m", {914400}), QStringLiteral("2.54 cm"));
    EXPECT_EQ(FormatString(u"%>I %>S", {1, QStringLiteral("i")}), QStringLiteral("First I"));
}

// de_DE swaps the roles of comma and point, and tr_TR has its own case rules for i.
INSTANTIATE_TEST_SUITE_P(Locales, FormatStringInLocale,
                         testing::Values("en_US", "en_GB", "C", "de_DE", "tr_TR"));

}  // namespace
