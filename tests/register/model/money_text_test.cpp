/*
 * Checks how amounts are written and read in the user's locale. ParseMoney turns typed text into
 * whole cents or gives 0 with a reason, FormatMoney goes the other way, and PRMoneyFormatter wraps
 * both for input fields. Separators and currency symbol sit in global variables loaded by
 * LoadMoneyFormat, so a test creates a MoneyLocale before it parses or formats anything that
 * depends on them. Most tests are tables of text, cents and reason, run in one locale or in each
 * of kLocales.
 */
#include "register/model/money_text.h"

#include "register/dialogs/money_formatter.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_locale.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr Money kMost = std::numeric_limits<Money>::max();
// One further from zero than kMost, so it can be formatted but has no positive counterpart; the
// parser refuses it.
constexpr Money kLeast = std::numeric_limits<Money>::min();

// Reads the money format of a locale as launching does. The program follows
// the user's locale; the tests run under en_US unless they say otherwise.
class MoneyLocale : public testing_support::ScopedLocale {
  public:
    // The reload is handed over as a callback because the money format is held in globals, which
    // do not follow a change of the locale by themselves. The object has to outlive each call that
    // depends on the format.
    explicit MoneyLocale(const char* name)
        : ScopedLocale(QString::fromLatin1(name), [] { LoadMoneyFormat(); }) {}
};

struct ParseCase {
    const char* text;
    // In cents. A refusal is 0 too, so only the reason tells "$", which reads as zero, from "3a",
    // which is refused.
    Money expected;
    const char* reason;  // null: success
};

void ExpectParses(const ParseCase& c) {
    // Filled beforehand so that a success has to reset it. With an empty string here, a parser
    // that never touched the reason would pass.
    QString reason = QStringLiteral("stale");
    EXPECT_EQ(ParseMoney(QString::fromUtf8(c.text), &reason), c.expected) << c.text;
    if (c.reason) {
        EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.text;
    } else {
        EXPECT_TRUE(reason.isNull()) << c.text << ": " << reason.toStdString();
    }
}

// Each block ends the life of its locale before the next begins, so no two are in force at once.
TEST(MoneyText, ReadsTheLocalesMoneyFormat) {
    {
        MoneyLocale locale("en_US");
        EXPECT_EQ(g_decimalSeparatorChar, u'.');
        EXPECT_EQ(g_groupSeparatorChar, u',');
        EXPECT_EQ(g_currencySymbol, QStringLiteral("$"));
        EXPECT_EQ(g_currencySymbolChar, u'$');
    }
    {
        MoneyLocale locale("de_DE");
        EXPECT_EQ(g_decimalSeparatorChar, u',');
        EXPECT_EQ(g_groupSeparatorChar, u'.');
        EXPECT_EQ(g_currencySymbol, QStringLiteral("€"));
    }
    {
        MoneyLocale locale("C");
        // Without a symbol both the string and the character are empty; the character is then the
        // null character, which matters when text containing one is parsed.
        EXPECT_TRUE(g_currencySymbol.isEmpty());
        EXPECT_TRUE(g_currencySymbolChar.isNull());
    }
}

TEST(MoneyText, ParsesTypedAmounts) {
    MoneyLocale locale("en_US");
    // Decimals are filled up to cents, so "3.5" is 350 and "3." is 300. More than two are refused
    // even if they are zeros, never rounded. A minus sign may stand on either side of the currency
    // sign. A tab or no-break space around the number is dropped, while a blank between digits is
    // an error, since en_US does not group with one.
    const ParseCase cases[] = {
        {"3", 300, nullptr},
        {"3.5", 350, nullptr},
        {"3.50", 350, nullptr},
        {"3.", 300, nullptr},
        {".5", 50, nullptr},
        {"$3.05", 305, nullptr},
        {"1,000", 100000, nullptr},
        {"1000", 100000, nullptr},
        {"1,0,00", 0, "misplaced grouping separator"},
        {"- 3", -300, nullptr},
        {"$-1.00", -100, nullptr},
        {"-$1.00", -100, nullptr},
        {"1 2", 0, "misplaced grouping separator"},
        {"\t12\u00a0", 1200, nullptr},
        {"$", 0, nullptr},
        {"3.505", 0, "too many digits after the decimal"},
        {"3.5000000000000000000000000000", 0, "too many digits after the decimal"},
        {"1.2.3", 0, "two decimal separators"},
        {"3-", 0, "misplaced minus signs"},
        {"--3", 0, "misplaced minus signs"},
        {"3a", 0, "illegal character"},
        {"£3", 0, "illegal character"},
        {"US$3", 0, "illegal character"},
        {"\uff13", 0, "full-width digits"},
    };
    for (const auto& c : cases) {
        ExpectParses(c);
    }
}

// The accumulator used to wrap silently past the 64-bit range.
TEST(MoneyText, RefusesAmountsBeyondSixtyFourBits) {
    MoneyLocale locale("en_US");
    // The limit is 9223372036854775807 cents. 92233720368547758 units make ...5800 and still fit;
    // one unit more makes ...5900 and does not. The check has to cover the cents as well, because
    // .07 passes and .08 does not. 18446744073709551616 is 2 to the power of 64, which would wrap
    // round to a harmless-looking 0 in a 64-bit accumulator.
    const ParseCase cases[] = {
        {"92233720368547758.07", kMost, nullptr},
        {"$92,233,720,368,547,758.07", kMost, nullptr},
        {"-92233720368547758.07", -kMost, nullptr},
        {"92233720368547758.08", 0, "value is too large"},
        // The most negative 64-bit number has no positive twin.
        {"-92233720368547758.08", 0, "value is too large"},
        {"92233720368547758", 9223372036854775800, nullptr},
        {"92233720368547759", 0, "value is too large"},
        {"922337203685477580.7", 0, "value is too large"},
        {"99999999999999999999999999", 0, "value is too large"},
        {"18446744073709551616", 0, "value is too large"},
    };
    for (const auto& c : cases) {
        ExpectParses(c);
    }
}

TEST(MoneyText, ResetsTheReasonEvenForEmptyText) {
    QString reason = QStringLiteral("stale");
    EXPECT_EQ(ParseMoney(u"", &reason), 0);
    EXPECT_TRUE(reason.isNull());
    // The reason is optional; a null pointer must be accepted on failure and on success alike.
    EXPECT_EQ(ParseMoney(u"3a", nullptr), 0);
    EXPECT_EQ(ParseMoney(u"3", nullptr), 300);
}

TEST(MoneyText, FormatsWithTheSymbolFirstAndTwoDecimals) {
    MoneyLocale locale("en_US");
    // The minus sign comes after the symbol. kLeast is in the table because a formatter that
    // simply negates the amount would overflow on it.
    const struct {
        Money cents;
        const char* expected;
    } cases[] = {
        {0, "$0.00"},
        {5, "$0.05"},
        {-100, "$-1.00"},
        {99999, "$999.99"},
        {100000, "$1,000.00"},
        {123456789, "$1,234,567.89"},
        {kMost, "$92,233,720,368,547,758.07"},
        {kLeast, "$-92,233,720,368,547,758.08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMoney(c.cents), QString::fromLatin1(c.expected)) << c.cents;
    }
}

TEST(MoneyText, WritesAndReadsBackTheExtremes) {
    for (const char* name : {"en_US", "en_GB", "de_DE", "C"}) {
        MoneyLocale locale(name);
        // kLeast is left out on purpose: it can be written but is refused on reading, so it cannot
        // make the round trip.
        for (const Money cents : {kMost, Money{-kMost}, Money{0}, Money{-1}, Money{123456789}}) {
            QString reason;
            EXPECT_EQ(ParseMoney(FormatMoney(cents), &reason), cents) << name << " " << cents;
            EXPECT_TRUE(reason.isNull()) << name << " " << cents << ": " << reason.toStdString();
        }
    }
}

// The locales a register is used in, as a user there sees them.
constexpr const char* kLocales[] = {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ja_JP", "en_GB"};

// Every amount the program shows reads back as itself, whatever the locale's
// separators and however long its currency symbol.
TEST(MoneyTextLocales, EveryShownAmountReadsBackAsItself) {
    const Money amounts[] = {
        0,      1,       -1,        5,          99,        100,        -100,         97500,
        316614, -316614, 123456789, -123456789, 100000000, 1234567890, -98765432100, 314159265358979,
        kMost,  -kMost};
    for (const char* name : kLocales) {
        MoneyLocale locale(name);
        for (const Money cents : amounts) {
            // The shown text is both input and failure message, so a failure tells which form
            // could not be read.
            const QString shown = FormatMoney(cents);
            QString reason;
            EXPECT_EQ(ParseMoney(shown, &reason), cents) << name << " " << shown.toStdString();
            EXPECT_TRUE(reason.isNull())
                << name << " " << shown.toStdString() << ": " << reason.toStdString();
        }
    }
}

// The locale's own way of writing numbers and amounts reads too: lakh
// grouping, a narrow no-break space, a symbol after the amount, and where a
// group of four digits stays whole, a first group of four.
TEST(MoneyTextLocales, ReadsTheLocalesOwnNumbers) {
    const qlonglong units[] = {0, 7, 1234, 12345, 123456, 1234567, 12345678, 1234567890123};
    std::vector<const char*> names(std::begin(kLocales), std::end(kLocales));
    names.insert(names.end(), {"es_ES", "pl_PL"});
    for (const char* name : names) {
        MoneyLocale locale(name);
        // A default-made QLocale takes the current default, so it has to be created after
        // MoneyLocale has switched it.
        const QLocale own;
        for (const qlonglong unit : units) {
            // Built by Qt and not by FormatMoney, which makes it an independent source of the
            // locale's forms. 1234 with "25" behind the decimal point must come back as 1234 * 100
            // + 25 = 123425.
            const QString number = own.toString(unit) + own.decimalPoint() + QStringLiteral("25");
            // The conversion to double loses nothing, since the largest unit, 1234567890123, is
            // far below 2 to the power of 53.
            const QString amount = own.toCurrencyString(double(unit));
            QString reason;
            EXPECT_EQ(ParseMoney(number, &reason), unit * 100 + 25) << name << " " << number.toStdString();
            EXPECT_TRUE(reason.isNull())
                << name << " " << number.toStdString() << ": " << reason.toStdString();
            EXPECT_EQ(ParseMoney(amount, &reason), unit * 100) << name << " " << amount.toStdString();
            EXPECT_TRUE(reason.isNull())
                << name << " " << amount.toStdString() << ": " << reason.toStdString();
        }
    }
}

// The locale belongs to the case because the same text can change its meaning: "12,34" is 1234
// cents in de_DE and a misplaced grouping separator in en_US.
struct LocaleParseCase {
    const char* locale;
    ParseCase parse;
};

// What users type in each locale, in its own forms and by mistake in
// another's: a grouping separator that does not close a group of three is
// refused rather than skipped.
TEST(MoneyTextLocales, TypedFormsAreReadOrRefusedWithAReason) {
    const char* misplaced = "misplaced grouping separator";
    // A first group may be longer than three digits, so "1234.567" reads as 1234567 units in
    // de_DE, but each group after it must be complete. hi_IN takes both groupings, "1,23,456.78"
    // and "1,234,567.89", and refuses "1,2,345", which is neither. Where several things are wrong
    // the expected reason also fixes which one is named: "12.34,-" in de_DE is reported for its
    // grouping, not for the dash.
    const LocaleParseCase cases[] = {
        {"de_DE", {"1.234", 123400, nullptr}},
        {"de_DE", {"1.234.567,89", 123456789, nullptr}},
        {"de_DE", {"12,34", 1234, nullptr}},
        {"de_DE", {"1 234,56", 0, misplaced}},
        {"de_DE", {"\u20ac12,34", 1234, nullptr}},
        {"de_DE", {"12,34 \u20ac", 1234, nullptr}},
        {"de_DE", {"-1.234,5", -123450, nullptr}},
        {"de_DE", {"1.234,", 123400, nullptr}},
        {"de_DE", {"12.34", 0, misplaced}},
        {"de_DE", {"1.5", 0, misplaced}},
        {"de_DE", {"1.2345", 0, misplaced}},
        {"de_DE", {"1.234.56", 0, misplaced}},
        {"de_DE", {"1.23.456", 0, misplaced}},
        {"de_DE", {"1234.567", 123456700, nullptr}},
        {"de_DE", {"1..234", 0, misplaced}},
        {"de_DE", {".234", 0, misplaced}},
        {"de_DE", {"1.", 0, misplaced}},
        {"de_DE", {"1,23.4", 0, misplaced}},
        {"de_DE", {"1,2,3", 0, "two decimal separators"}},
        {"en_US", {"1,234.56", 123456, nullptr}},
        {"en_US", {"$1,234,567.89", 123456789, nullptr}},
        {"en_US", {"12,34", 0, misplaced}},
        {"en_US", {"1,2345", 0, misplaced}},
        {"en_US", {"1,23,456", 0, misplaced}},
        {"en_US", {",5", 0, misplaced}},
        {"en_US", {"1'234.56", 0, "illegal character"}},
        {"en_GB", {"\u00a31,234.56", 123456, nullptr}},
        {"en_GB", {"12,34", 0, misplaced}},
        {"en_GB", {"\u20ac5", 0, "illegal character"}},
        {"fr_FR", {"1\u202f234,56", 123456, nullptr}},
        {"fr_FR", {"1\u00a0234,56", 123456, nullptr}},
        {"fr_FR", {"1 234,56", 123456, nullptr}},
        {"fr_FR", {"12,50\u00a0\u20ac", 1250, nullptr}},
        {"fr_FR", {"\u20ac\u00a012,50", 1250, nullptr}},
        {"fr_FR", {"12\u202f34", 0, misplaced}},
        {"fr_FR", {"12.34", 0, "illegal character"}},
        {"de_CH", {"CHF975.00", 97500, nullptr}},
        {"de_CH", {"CHF3\u2019166.14", 316614, nullptr}},
        {"de_CH", {"CHF 12.50", 1250, nullptr}},
        {"de_CH", {"12.50 CHF", 1250, nullptr}},
        {"de_CH", {"chf12.50", 1250, nullptr}},
        {"de_CH", {"CHF-975.00", -97500, nullptr}},
        {"de_CH", {"1'234.56", 123456, nullptr}},
        {"de_CH", {"1'234'567.89", 123456789, nullptr}},
        {"de_CH", {"12'34", 0, misplaced}},
        {"de_CH", {"12\u201934", 0, misplaced}},
        {"de_CH", {"C12", 0, "illegal character"}},
        {"de_CH", {"CHFF12", 0, "illegal character"}},
        {"hi_IN", {"1,23,456.78", 12345678, nullptr}},
        {"hi_IN", {"\u20b912,34,56,789.00", 12345678900, nullptr}},
        {"hi_IN", {"12,345", 1234500, nullptr}},
        {"hi_IN", {"1,234,567.89", 123456789, nullptr}},
        {"hi_IN", {"1,23,4567", 0, misplaced}},
        {"hi_IN", {"1,2,345", 0, misplaced}},
        {"hi_IN", {"12,3456", 0, misplaced}},
        {"hi_IN", {"12,34", 0, misplaced}},
        {"ja_JP", {"\uffe51,234", 123400, nullptr}},
        {"ja_JP", {"\u00a51,234", 123400, nullptr}},
        {"ja_JP", {"\uffe5-5", -500, nullptr}},
        {"ja_JP", {"12,34", 0, misplaced}},
        {"ja_JP", {"\uff11\uff12\uff13", 0, "full-width digits"}},
        // Full-width mode types the minus sign and the separators so as well.
        {"ja_JP", {"\uff0d\uff15", 0, "full-width digits"}},
        {"ja_JP", {"\uffe5\uff0d\uff11\uff0c\uff12\uff13\uff14\uff0e\uff15", 0, "full-width digits"}},
        {"ja_JP", {"\uff0d5", 0, "illegal character"}},
        // A currency sign between digits used to be skipped, joining them.
        {"fr_FR", {"12\u20ac50", 0, "misplaced currency sign"}},
        {"fr_FR", {"2\u20ac50", 0, "misplaced currency sign"}},
        {"fr_FR", {"1\u20ac2\u20ac3", 0, "misplaced currency sign"}},
        {"fr_FR", {"1 \u20ac 234", 0, "misplaced currency sign"}},
        {"fr_FR", {"12,50 \u20ac", 1250, nullptr}},
        {"fr_FR", {"-5 \u20ac", -500, nullptr}},
        {"fr_FR", {"0 500", 0, misplaced}},
        {"fr_FR", {"0\u202f500", 0, misplaced}},
        {"de_DE", {"12\u20ac50", 0, "misplaced currency sign"}},
        {"de_DE", {"1 \u20ac 234", 0, "misplaced currency sign"}},
        {"de_DE", {"\u20ac -5", -500, nullptr}},
        {"de_DE", {"0.500", 0, misplaced}},
        {"de_DE", {"0,50", 50, nullptr}},
        {"de_DE", {"5,-", 0, "a dash for the cents is not read; type 5,00"}},
        {"de_DE", {"5.-", 0, "a dash for the cents is not read; type 5,00"}},
        {"de_DE", {"1.234,\u2013 \u20ac", 0, "a dash for the cents is not read; type 1.234,00 \u20ac"}},
        {"de_DE", {"12.34,-", 0, misplaced}},
        {"de_CH", {"12CHF50", 0, "misplaced currency sign"}},
        {"de_CH", {"12 chf 50", 0, "misplaced currency sign"}},
        {"de_CH", {"CHF 12.50 CHF", 0, "two currency signs"}},
        {"de_CH", {"0\u2019005", 0, misplaced}},
        {"de_CH", {"0'005", 0, misplaced}},
        {"de_CH", {"12.-", 0, "a dash for the cents is not read; type 12.00"}},
        {"de_CH", {"CHF 5.--", 0, "a dash for the cents is not read; type CHF 5.00"}},
        {"en_US", {"12$50", 0, "misplaced currency sign"}},
        {"en_US", {"0,500", 0, misplaced}},
        {"en_US", {"0,001", 0, misplaced}},
        {"en_US", {"0,001.50", 0, misplaced}},
        {"en_US", {"012,345", 0, misplaced}},
        {"en_US", {"10,500", 1050000, nullptr}},
        {"en_US", {"0.500", 0, "too many digits after the decimal"}},
        {"en_US", {"5,-", 0, "a dash for the cents is not read; type 5.00"}},
        {"en_US", {"5.-3", 0, "misplaced minus signs"}},
        // A minus sign after the decimal separator used to make the cents negative.
        {"en_US", {".-5", 0, "misplaced minus signs"}},
        {"en_US", {"$.-02", 0, "misplaced minus signs"}},
        {"en_US", {". -5", 0, "misplaced minus signs"}},
        {"en_US", {"-.5", -50, nullptr}},
        {"en_US", {"$-.5", -50, nullptr}},
        {"de_DE", {",-5", 0, "misplaced minus signs"}},
        {"de_DE", {",-", 0, "misplaced minus signs"}},
        {"de_DE", {"-,5 \u20ac", -50, nullptr}},
        {"de_CH", {".- 5", 0, "misplaced minus signs"}},
        {"ja_JP", {"\uffe5.-7", 0, "misplaced minus signs"}},
        {"en_GB", {"12\u00a350", 0, "misplaced currency sign"}},
        {"en_GB", {"12\u20ac50", 0, "illegal character"}},
        {"hi_IN", {"12\u20b950", 0, "misplaced currency sign"}},
        {"hi_IN", {"0,00,500", 0, misplaced}},
        {"hi_IN", {"\u096b", 0, "Devanagari digits"}},
        {"ja_JP", {"12\u00a550", 0, "misplaced currency sign"}},
        {"ja_JP", {"12\uffe550", 0, "misplaced currency sign"}},
        {"ja_JP", {"5 \uffe5", 500, nullptr}},
        {"ja_JP", {"5 \u00a5", 500, nullptr}},
    };
    for (const LocaleParseCase& c : cases) {
        // Set up anew for each case, before the text is parsed; the trace names the locale, which
        // the message of ExpectParses does not.
        MoneyLocale locale(c.locale);
        SCOPED_TRACE(c.locale);
        ExpectParses(c.parse);
    }
}

// A French keyboard types an ordinary space where the locale writes a narrow
// no-break one: blanks of every kind between digits are held to the rule of
// the grouping separator where the locale groups with a space, and part a
// number in two, which is refused, where it groups with anything else.
TEST(MoneyTextLocales, BlanksBetweenDigitsCloseAGroupOnlyWhereTheLocaleGroupsWithASpace) {
    // The refused rows show what a blank may not do: leave a group short ("12_34"), overfill it
    // ("1_2345") or stand among the decimals ("1,2_3"). Two blanks in a row count as one
    // separator, so "1__234" still reads.
    const struct {
        const char* text;  // "_" for the blank, "," for the locale's decimal separator
        Money grouped;     // where the locale groups with a space; 0: refused
    } cases[] = {
        {"1_234", 123400},    {"12_345_678,9", 1234567890},
        {"1_234,56", 123456}, {"12_34", 0},
        {"1_5", 0},           {"12_34,56", 0},
        {"1_2345", 0},        {"1__234", 123400},
        {"1,2_3", 0},
    };
    const char16_t blanks[] = {u' ', u'\u00a0', u'\u202f'};
    for (const char* name : kLocales) {
        MoneyLocale locale(name);
        // Decides which of the two outcomes applies to the whole locale. The question is whether
        // its separator is a blank at all, not which one, because all three kinds must then be
        // read alike.
        const bool spaceGroups = QLocale().groupSeparator().front().isSpace();
        for (const char16_t blank : blanks) {
            for (const auto& c : cases) {
                QString text = QString::fromLatin1(c.text);
                // For "1_234,56" this gives "1 234,56" in fr_FR, which reads as 123456, and "1
                // 234.56" in en_US, which is refused.
                text.replace(u'_', QChar(blank)).replace(u',', g_decimalSeparatorChar);
                SCOPED_TRACE(std::string(name) + " \"" + text.toStdString() + "\"");
                const bool reads = spaceGroups && c.grouped != 0;
                // The bytes behind constData() belong to a temporary that lives until the end of
                // this call, so the pointer must not be kept beyond it.
                ExpectParses({text.toUtf8().constData(), reads ? c.grouped : 0,
                              reads ? nullptr : "misplaced grouping separator"});
                // Blanks around the amount stay harmless.
                const QString padded = QChar(blank) + text + QChar(blank);
                // Padding must change neither the amount nor the refusal, so the same expectation
                // is used again.
                QString reason;
                EXPECT_EQ(ParseMoney(padded, &reason), reads ? c.grouped : 0);
            }
        }
    }
}

// A case of every locale, its text and reason written with the marks of
// UnmarkedAmount.
struct MarkedCase {
    // In the tables {s} stands for the currency sign, {d} for the decimal separator, {g} for the
    // grouping separator and _ for a blank. Under de_DE "1{g}234{d}{s}" is thus "1.234,€".
    const char* text;
    Money expected;
    const char* reason;  // null: success
};

// Runs one table through each of kLocales, so a case belongs here only if its answer is the same
// in all of them. The array is taken by reference to keep its size for the loop.
template <size_t N>
void ExpectInEveryLocale(const MarkedCase (&cases)[N]) {
    for (const char* name : kLocales) {
        MoneyLocale locale(name);
        for (const MarkedCase& c : cases) {
            // Has to follow the switch of locale: the marks are filled in with what the locale in
            // force uses.
            const QString text = register_testing::UnmarkedAmount(c.text);
            SCOPED_TRACE(std::string(name) + " \"" + text.toStdString() + "\"");
            QString reason = QStringLiteral("stale");
            EXPECT_EQ(ParseMoney(text, &reason), c.expected);
            if (c.reason) {
                // The reason carries marks as well, because some reasons quote the amount in the
                // locale's own form.
                EXPECT_EQ(reason, register_testing::UnmarkedAmount(c.reason));
            } else {
                EXPECT_TRUE(reason.isNull()) << reason.toStdString();
            }
        }
    }
}

// The currency sign stands before or after the number, with the minus sign
// and blanks around it; between digits it used to be skipped, joining them.
TEST(MoneyTextLocales, ACurrencySignStandsOnlyBeforeOrAfterTheNumber) {
    const char* misplaced = "misplaced currency sign";
    // A sign next to the decimal separator with digits after it also counts as being inside the
    // number, as in "12{d}{s}50". With two signs the reason depends on the place: "{s}5{s}" has
    // two currency signs, while "1{s}2{s}3" is misplaced because the signs stand between digits.
    // In "5{s}-" the minus sign is what is reported.
    const MarkedCase cases[] = {
        {"{s}_-5", -500, nullptr},
        {"-{s}5", -500, nullptr},
        {"{s}-5", -500, nullptr},
        {"-5_{s}", -500, nullptr},
        {"12{d}50_{s}", 1250, nullptr},
        {"{s}_12{d}50", 1250, nullptr},
        {"_5_{s}_", 500, nullptr},
        {"1{g}234{d}{s}", 123400, nullptr},
        {"12{s}50", 0, misplaced},
        {"2{s}50", 0, misplaced},
        {"1{s}2{s}3", 0, misplaced},
        {"1_{s}_234", 0, misplaced},
        {"12_{s}50", 0, misplaced},
        {"12{d}{s}50", 0, misplaced},
        {"{d}{s}5", 0, misplaced},
        {"12{s}{d}50", 0, misplaced},
        {"1{s}_{g}234", 0, misplaced},
        {"{s}5{s}", 0, "two currency signs"},
        {"{s}{s}5", 0, "two currency signs"},
        {"5{s}-", 0, "misplaced minus signs"},
    };
    ExpectInEveryLocale(cases);
}

// No locale writes a group after a first group that begins with a zero:
// "0,500" is no five hundred.
TEST(MoneyTextLocales, AGroupAfterALeadingZeroIsRefused) {
    const char* misplaced = "misplaced grouping separator";
    // Only a group after the zero is refused. "10{g}500" begins with 1, and "0{d}50" and "0" have
    // no group, so all three read.
    const MarkedCase cases[] = {
        {"0{g}500", 0, misplaced},      {"0{g}001", 0, misplaced}, {"{s}0{g}500{d}00", 0, misplaced},
        {"00{g}500", 0, misplaced},     {"0_500", 0, misplaced},   {"-0{g}005", 0, misplaced},
        {"10{g}500", 1050000, nullptr}, {"0{d}50", 50, nullptr},   {"0", 0, nullptr},
    };
    ExpectInEveryLocale(cases);
}

// "5,-" means no cents on a price tag; the reason shows what to type instead.
TEST(MoneyTextLocales, ADashForTheCentsSaysWhatToType) {
    // The advice keeps the locale's own decimal separator even when the other one was typed: "5.-"
    // and "5,-" both lead to it, whichever of the two the locale uses.
    const char* fiveUnits = "a dash for the cents is not read; type 5{d}00";
    // The suggestion is the typed text with 00 in place of the dash, so sign, groups and currency
    // sign stay: "-5{d}-_{s}" becomes "-5{d}00_{s}". Blanks around the whole amount are dropped.
    // One dash, two, or an en dash are treated alike, but as soon as something follows the dash,
    // as in "5{d}-3", it is a misplaced minus sign.
    const MarkedCase cases[] = {
        {"5{d}-", 0, fiveUnits},
        {"5.-", 0, fiveUnits},
        {"5,-", 0, fiveUnits},
        {"5{d}--", 0, fiveUnits},
        {"5{d}\u2013", 0, fiveUnits},
        {"_5{d}-_", 0, fiveUnits},
        {"12{d}-", 0, "a dash for the cents is not read; type 12{d}00"},
        {"-5{d}-_{s}", 0, "a dash for the cents is not read; type -5{d}00_{s}"},
        {"{s}5{d}-", 0, "a dash for the cents is not read; type {s}5{d}00"},
        {"1{g}234{d}-", 0, "a dash for the cents is not read; type 1{g}234{d}00"},
        {"5{d}-3", 0, "misplaced minus signs"},
        {"5{d}-x", 0, "misplaced minus signs"},
        {"5{d}5{d}-", 0, "two decimal separators"},
        {"5-", 0, "misplaced minus signs"},
        // Without a digit before it no dash is one for the cents, and a minus
        // sign stands before the number, not after its decimal separator.
        {"{d}-5", 0, "misplaced minus signs"},
        {"-{d}5", -50, nullptr},
    };
    ExpectInEveryLocale(cases);
}

// Digits of another script are named wherever they stand, as full-width
// digits are, rather than called illegal characters.
TEST(MoneyTextLocales, DigitsOfAnotherScriptAreNamed) {
    const MarkedCase cases[] = {
        {"\u0665", 0, "Arabic-Indic digits"},
        {"{s}\u0665{d}00", 0, "Arabic-Indic digits"},
        {"12{s}\u06650", 0, "Arabic-Indic digits"},
        {"\u096b", 0, "Devanagari digits"},
        {"1\u0968{g}345", 0, "Devanagari digits"},
        {"-\u096b{d}-", 0, "Devanagari digits"},
        {"\u09eb", 0, "Bengali digits"},
        {"\uff15", 0, "full-width digits"},
        {"\U0001D7D3", 0, "digits of another script"},
    };
    ExpectInEveryLocale(cases);
}

TEST(MoneyText, FollowsADayFirstLocalesSymbol) {
    MoneyLocale locale("en_GB");
    EXPECT_EQ(FormatMoney(-123456), QStringLiteral("£-1,234.56"));
    EXPECT_EQ(ParseMoney(u"£1,234.56"), 123456);
    // A symbol of another currency is not converted or ignored; the amount is refused and gives 0.
    EXPECT_EQ(ParseMoney(u"$1"), 0);
}

TEST(MoneyText, SwapsSeparatorsWithTheLocale) {
    // Declared outside the block so that the number read under en_US can be compared after that
    // locale has gone. 123450 cents come from "1,234.5" there and from "1.234,5" in de_DE.
    Money cents = 0;
    {
        MoneyLocale locale("en_US");
        cents = ParseMoney(u"1,234.5");
    }
    MoneyLocale locale("de_DE");
    EXPECT_EQ(ParseMoney(u"1.234,5"), cents);
    EXPECT_EQ(cents, 123450);
    EXPECT_EQ(FormatMoney(cents), QStringLiteral("€1.234,50"));
    QString reason;
    // In de_DE the comma is the decimal separator, so the same text that would be bad grouping in
    // en_US fails for a different reason.
    EXPECT_EQ(ParseMoney(u"1,2,3", &reason), 0);
    EXPECT_EQ(reason, QStringLiteral("two decimal separators"));
}

// The C locale has no currency symbol: amounts are plain numbers.
TEST(MoneyText, WithoutACurrencySymbolAmountsArePlainNumbers) {
    MoneyLocale locale("C");
    EXPECT_EQ(FormatMoney(-100), QStringLiteral("-1.00"));
    EXPECT_EQ(FormatMoney(123456789), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(ParseMoney(u"1,234.56"), 123456);
    QString reason;
    EXPECT_EQ(ParseMoney(u"$5", &reason), 0);
    EXPECT_EQ(reason, QStringLiteral("illegal character"));
    // The length is given because the text begins with a null character, at which a plain literal
    // could be taken to end. The locale's symbol character is null as well, so a parser that
    // compared with it unchecked would take this character for a currency sign and read 5. The
    // literal is split so that "\0" and "5" do not merge into one octal escape.
    EXPECT_EQ(ParseMoney(QStringView(u"\0"
                                     "5",
                                     2),
                         &reason),
              0);
    EXPECT_EQ(reason, QStringLiteral("illegal character"));
}

TEST(MoneyFormatter, ShowsZeroAsAnEmptyField) {
    MoneyLocale locale("en_US");
    const PRMoneyFormatter formatter;
    // Zero and a missing value look the same in a field: both are empty, not "$0.00".
    EXPECT_EQ(formatter.stringForObjectValue(qint64{0}), QString());
    EXPECT_EQ(formatter.stringForObjectValue(QVariant()), QString());
    EXPECT_EQ(formatter.stringForObjectValue(qint64{-250}), QStringLiteral("$-2.50"));
    const auto empty = formatter.attributedStringForObjectValue(qint64{0}, QTextCharFormat());
    // The styled form must still return a value for zero; only its text is empty.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->text.isEmpty());
}

TEST(MoneyFormatter, ReadsAmountsAndExplainsFailures) {
    MoneyLocale locale("en_US");
    const PRMoneyFormatter formatter;
    QVariant value;
    QString error;
    ASSERT_TRUE(formatter.getObjectValue(&value, QStringLiteral("-$12.50"), &error));
    EXPECT_EQ(value.toLongLong(), -1250);
    // The typed text contains "%1" on purpose. If the message were filled in by one arg() call
    // after another, a later one would replace the user's own "%1" and the quoted text would be
    // wrong.
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("12.5%1"), &error));
    EXPECT_EQ(error, QStringLiteral(
                         "The number you entered, \"12.5%1\", is not a valid amount: illegal character."));
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("99999999999999999999"), &error));
    // The parser's reason is put at the end of the sentence, so a change to its wording changes
    // this message too.
    EXPECT_EQ(error,
              QStringLiteral("The number you entered, \"99999999999999999999\", is not a valid amount: "
                             "value is too large."));
}

}  // namespace
