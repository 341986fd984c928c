/*
 * Checks the dates held as a single number, year times 10000 plus month times 100 plus day, with 0
 * for no date. The tests cover formatting and parsing in the order and separator of the current
 * locale, reading stored dates in an order given by the caller, adding months and days, and
 * turning moments into dates. A DateOrderLocale has to be alive while a locale-dependent call
 * runs, because it sets the locale and has the date order read again. The last tests take the same
 * rules through KLDayIndexFormatter.
 */
#include "foundation/dates/day_index.h"

#include "foundation/dates/day_index_formatter.h"
#include "tests/foundation/dates/date_order_locale.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace {

// One text and its expected reading. An expected 0 stands for both "no date" and a refused text,
// so the reason is what tells the two apart.
struct ParseCase {
    const char* text;
    DayIndex expected;
    const char* reason;  // null: success
};

// The reason starts as "stale" to show that a successful parse resets it to null instead of
// leaving an old message in place.
void ExpectParses(const ParseCase& c) {
    QString reason = QStringLiteral("stale");
    EXPECT_EQ(ParseIntoDayIndex(QString::fromUtf8(c.text), &reason), c.expected) << c.text;
    if (c.reason) {
        EXPECT_EQ(reason, QString::fromLatin1(c.reason)) << c.text;
    } else {
        EXPECT_TRUE(reason.isNull()) << c.text << ": " << reason.toStdString();
    }
}

struct LocaleParseCase {
    const char* locale;
    ParseCase parse;
};

// The locale lasts until this function returns, so each row is parsed under its own locale and
// leaves nothing behind for the next. The trace names the locale when a check inside ExpectParses
// fails.
void ExpectParsesInItsLocale(const LocaleParseCase& c) {
    DateOrderLocale locale(c.locale);
    SCOPED_TRACE(c.locale);
    ExpectParses(c.parse);
}

// Read from the clock, since a date typed without a year takes the current one; expected values
// built on it hold in whatever year the tests run.
DayIndex ThisYear() {
    return QDate::currentDate().year();
}

TEST(DayIndex, FormatsInTheLocalesOrder) {
    // The locale decides the order of the fields here but not the separator: de_DE gives
    // "5/3/2017" with slashes, although its own dates use dots. Padding widens the month and day
    // to two digits and leaves the year alone, which is why 10101, the first day of year 1, reads
    // "1/1/1".
    const struct {
        const char* locale;
        DayIndex day;
        bool padded;
        const char* expected;
    } cases[] = {
        {"en_US", 20171225, false, "12/25/2017"},
        {"en_US", 20170305, false, "3/5/2017"},
        {"en_US", 20170305, true, "03/05/2017"},
        {"en_US", 10101, false, "1/1/1"},
        {"en_GB", 20171225, false, "25/12/2017"},
        {"en_GB", 20170305, false, "5/3/2017"},
        {"en_GB", 20170305, true, "05/03/2017"},
        // The C locale writes "25 Dec 2017": day first, like the machine's own locale.
        {"C", 20170305, true, "05/03/2017"},
        // The locale's short date writes the year first.
        {"ja_JP", 20171225, false, "2017/12/25"},
        {"ja_JP", 20170305, true, "2017/03/05"},
        {"zh_CN", 20170305, false, "2017/3/5"},
        {"de_DE", 20170305, false, "5/3/2017"},
        {"hi_IN", 20171225, false, "25/12/2017"},
    };
    for (const auto& c : cases) {
        DateOrderLocale locale(c.locale);
        EXPECT_EQ(FormatDayIndex(c.day, c.padded), QString::fromLatin1(c.expected))
            << c.locale << " " << c.day;
    }
}

TEST(DayIndex, FormatsNoDateAsUnknown) {
    // These values have no positive year part: 9999 divided by 10000 is 0. They count as no date
    // whether padded or not.
    for (const DayIndex day : {0, 9999, -9999, 5}) {
        EXPECT_EQ(FormatDayIndex(day, false), QStringLiteral("<Unknown>")) << day;
        EXPECT_EQ(FormatDayIndex(day, true), QStringLiteral("<Unknown>")) << day;
    }
}

TEST(DayIndex, ParsesTheThreeFormsMonthFirst) {
    DateOrderLocale locale("en_US");
    // Two reasons cover days that are too large. February 30 exists in no year and is an "invalid
    // day value", while February 29 exists in some, so in 2017 it is "beyond the end of that
    // month". Years 1899 and 3001 are refused. A blank inside a field spoils that field, as in "12
    // /25/2017".
    const ParseCase cases[] = {
        {"20171225", 20171225, nullptr},
        {"2017-12-25", 20171225, nullptr},
        {"12/25/2017", 20171225, nullptr},
        {"2/29/2016", 20160229, nullptr},
        {"", 0, nullptr},
        {"?", 0, nullptr},
        {"<Unknown>", 0, nullptr},
        {"<UNKNOWN>", 0, nullptr},
        {"2/29/2017", 0, "day is beyond the end of that month"},
        {"20170229", 0, "day is beyond the end of that month"},
        {"2/30/2016", 0, "invalid day value"},
        {"12/0/2017", 0, "invalid day value"},
        {"12/x/2017", 0, "invalid day value"},
        {"13/1/2017", 0, "invalid month value"},
        {"12 /25/2017", 0, "invalid month value"},
        {"/25/2017", 0, "invalid month value"},
        {"12/25/1899", 0, "invalid year value"},
        {"12/25/3001", 0, "invalid year value"},
        {"12/25/-17", 0, "invalid year value"},
        {"12-25-2017", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"},
        {"2017-13-01", 0, "invalid date (yyyy-mm-dd)"},
        {"2017-12-2-", 0, "invalid date (yyyy-mm-dd)"},
        {"2017122x", 0, "invalid raw date (yyyymmdd)"},
        {"18991225", 0, "invalid raw date (yyyymmdd)"},
        {"20171232", 0, "invalid raw date (yyyymmdd)"},
        {"1/2/3/2017", 0, "not in month/day/year format"},
        {"201712251", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"},
    };
    for (const auto& c : cases) {
        ExpectParses(c);
    }
}

TEST(DayIndex, ShortYearsAndMissingYearsComeFromToday) {
    DateOrderLocale locale("en_US");
    // Integer division drops the last two digits of the year, so 2026 gives 2000, and "12/25/17"
    // then becomes 2017 * 10000 + 1225, or 20171225.
    const DayIndex century = ThisYear() / 100 * 100;
    EXPECT_EQ(ParseIntoDayIndex(u"12/25/17"), (century + 17) * 10000 + 1225);
    // A typed 0 is a short year and gives the first year of the century, unlike a year left out.
    EXPECT_EQ(ParseIntoDayIndex(u"12/25/0"), century * 10000 + 1225);
    // The slash that ends the text adds nothing: no year is this year, not
    // the century's first.
    EXPECT_EQ(ParseIntoDayIndex(u"12/25/"), ThisYear() * 10000 + 1225);
    EXPECT_EQ(ParseIntoDayIndex(u"12/25"), ThisYear() * 10000 + 1225);
}

TEST(DayIndex, ParsesDayFirstInADayFirstLocale) {
    DateOrderLocale locale("en_GB");
    // The same digits that read as Christmas under en_US fail here, because 25 falls in the
    // month's place. The eight-digit form does not depend on the locale.
    const ParseCase cases[] = {
        {"25/12/2017", 20171225, nullptr},
        {"20171225", 20171225, nullptr},
        {"12/25/2017", 0, "invalid month value"},
        {"30/2/2016", 0, "invalid day value"},
        {"1/2/3/2017", 0, "not in day/month/year format"},
    };
    for (const auto& c : cases) {
        ExpectParses(c);
    }
}

// The order and separator come from the locale's short date format itself.
TEST(DayIndex, TakesTheDateFormFromTheLocalesShortFormat) {
    // Blanks may follow the separator where the long format writes one after
    // it ("d. MMMM yyyy"), not where only a quoted word has it ("'г'.").
    const struct {
        const char* locale;
        DateOrder order;
        char16_t separator;
        bool blanksAfterSeparator;
    } cases[] = {
        {"en_US", DateOrder::MonthDayYear, u'/', false}, {"de_DE", DateOrder::DayMonthYear, u'.', true},
        {"fr_FR", DateOrder::DayMonthYear, u'/', false}, {"de_CH", DateOrder::DayMonthYear, u'.', true},
        {"hi_IN", DateOrder::DayMonthYear, u'/', false}, {"ja_JP", DateOrder::YearMonthDay, u'/', false},
        {"en_GB", DateOrder::DayMonthYear, u'/', false}, {"nl_NL", DateOrder::DayMonthYear, u'-', false},
        {"sv_SE", DateOrder::YearMonthDay, u'-', false}, {"C", DateOrder::DayMonthYear, u'/', false},
        {"bg_BG", DateOrder::DayMonthYear, u'.', false}, {"ar_SA", DateOrder::DayMonthYear, u'/', false},
    };
    // LocaleDateForm answers for the locale in force, so it may only be asked once the
    // DateOrderLocale of the row exists.
    for (const auto& c : cases) {
        DateOrderLocale locale(c.locale);
        EXPECT_EQ(int(LocaleDateForm().order), int(c.order)) << c.locale;
        EXPECT_EQ(QChar(LocaleDateForm().separator), QChar(c.separator)) << c.locale;
        EXPECT_EQ(LocaleDateForm().blanksAfterSeparator, c.blanksAfterSeparator) << c.locale;
    }
}

// Each locale reads its own order and separator besides "/", "yyyymmdd" and
// "yyyy-mm-dd"; what it does not read is refused naming its forms.
TEST(DayIndex, ReadsTheLocalesOwnForms) {
    // Already multiplied by 10000, so a row only adds month times 100 plus day: year + 503 is 3
    // May of this year.
    const DayIndex year = ThisYear() * 10000;
    const DayIndex century = ThisYear() / 100 * 100;
    // "5/3" shows the effect of the order: 3 May in en_US and ja_JP, 5 March in fr_FR, hi_IN and
    // en_GB. Where the locale's separator is not "/", slashes are read as well, in the same field
    // order, and the message then names both forms. In de_DE and de_CH "24.12." is already a date
    // without a year, so one more dot is still accepted, and in de_DE a third makes the year
    // invalid.
    const LocaleParseCase cases[] = {
        {"en_US", {"12/24/2026", 20261224, nullptr}},
        {"en_US", {"5/3", year + 503, nullptr}},
        {"en_US", {"12/24/26", (century + 26) * 10000 + 1224, nullptr}},
        {"en_US", {"2026-12-24", 20261224, nullptr}},
        {"en_US", {"20261224", 20261224, nullptr}},
        {"en_US", {"24.12.2026", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"}},
        {"en_US", {"1/2/3/4", 0, "not in month/day/year format"}},
        {"de_DE", {"24.12.2026", 20261224, nullptr}},
        {"de_DE", {"24.12.26", (century + 26) * 10000 + 1224, nullptr}},
        {"de_DE", {"1.2.2026", 20260201, nullptr}},
        {"de_DE", {"24.12.", year + 1224, nullptr}},
        {"de_DE", {"24.12", year + 1224, nullptr}},
        {"de_DE", {"24/12/2026", 20261224, nullptr}},
        {"de_DE", {"2026-12-24", 20261224, nullptr}},
        {"de_DE", {"20261224", 20261224, nullptr}},
        {"de_DE", {"12.24.2026", 0, "invalid month value"}},
        {"de_DE", {"30.2.2026", 0, "invalid day value"}},
        {"de_DE", {"1.2.3.2026", 0, "not in day.month.year or day/month/year format"}},
        {"de_DE", {"24", 0, "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"de_CH", {"24.12.2026", 20261224, nullptr}},
        {"de_CH", {"1.2.26", (century + 26) * 10000 + 201, nullptr}},
        {"de_CH", {"24.12.", year + 1224, nullptr}},
        {"fr_FR", {"24/12/2026", 20261224, nullptr}},
        {"fr_FR", {"5/3", year + 305, nullptr}},
        {"fr_FR", {"1/2/3/4", 0, "not in day/month/year format"}},
        {"hi_IN", {"24/12/26", (century + 26) * 10000 + 1224, nullptr}},
        {"hi_IN", {"5/3", year + 305, nullptr}},
        {"en_GB", {"24/12/2026", 20261224, nullptr}},
        {"en_GB", {"5/3", year + 305, nullptr}},
        {"ja_JP", {"2026/12/24", 20261224, nullptr}},
        {"ja_JP", {"2026/1/5", 20260105, nullptr}},
        {"ja_JP", {"26/12/24", (century + 26) * 10000 + 1224, nullptr}},
        {"ja_JP", {"5/3", year + 503, nullptr}},
        {"ja_JP", {"2026-12-24", 20261224, nullptr}},
        {"ja_JP", {"20261224", 20261224, nullptr}},
        {"ja_JP", {"2026/13/1", 0, "invalid month value"}},
        {"ja_JP", {"2026/2/30", 0, "invalid day value"}},
        {"ja_JP", {"1/2/3/4", 0, "not in year/month/day format"}},
        {"nl_NL", {"24-12-2026", 20261224, nullptr}},
        {"nl_NL", {"1-2-2026", 20260201, nullptr}},
        {"nl_NL", {"2026-12-24", 20261224, nullptr}},
        {"nl_NL", {"1-2-3-4", 0, "not in day-month-year or day/month/year format"}},
        // A separator that ends the text adds nothing: the date without it,
        // this year's where it has no year.
        {"en_US", {"12/24/", year + 1224, nullptr}},
        {"en_US", {"12/24/2026/", 20261224, nullptr}},
        {"de_DE", {"24/12/", year + 1224, nullptr}},
        {"de_DE", {"24.12..", year + 1224, nullptr}},
        {"de_DE", {"24.12.2026.", 20261224, nullptr}},
        {"de_CH", {"24/12/", year + 1224, nullptr}},
        {"de_CH", {"24.12..", year + 1224, nullptr}},
        {"fr_FR", {"24/12/", year + 1224, nullptr}},
        {"hi_IN", {"24/12/", year + 1224, nullptr}},
        {"en_GB", {"24/12/", year + 1224, nullptr}},
        {"en_GB", {" 24/12/ ", year + 1224, nullptr}},
        {"ja_JP", {"12/24/", year + 1224, nullptr}},
        {"ja_JP", {"2026/12/24/", 20261224, nullptr}},
        // Only one: an empty year left after it is no year of this century.
        {"en_US", {"12/24//", 0, "invalid year value"}},
        {"de_DE", {"24.12...", 0, "invalid year value"}},
        {"fr_FR", {"24/12//", 0, "invalid year value"}},
        {"ja_JP", {"/12/24", 0, "invalid year value"}},
        {"de_DE", {"24..", 0, "not in day.month.year or day/month/year format"}},
        // Blanks after the dots, as the German long date writes them; not before.
        {"de_DE", {"24. 12. 2026", 20261224, nullptr}},
        {"de_DE", {"24. 12.", year + 1224, nullptr}},
        {"de_DE", {"24.\u00a012.\u00a02026", 20261224, nullptr}},
        {"de_CH", {"1. 2. 26", (century + 26) * 10000 + 201, nullptr}},
        {"de_DE", {"24 .12.2026", 0, "invalid day value"}},
        {"de_DE", {"24/ 12/2026", 0, "invalid month value"}},
    };
    // The locale changes from row to row, so it is set inside the helper and not once for the
    // whole test.
    for (const LocaleParseCase& c : cases) {
        ExpectParsesInItsLocale(c);
    }
}

TEST(DayIndex, ReadsStoredDatesInTheOrderGiven) {
    // The order comes from the caller: "3/5/2026" is 5 March month first, 3 May day first, and
    // unreadable year first because 3 is not a whole year. Eight-digit dates are read over a wider
    // range of years than typed ones; 18991231 is accepted here, while ParseIntoDayIndex refuses
    // 18991225. The number may even be longer than eight digits, up to 2147481231, which is 31
    // December 214748.
    const struct {
        const char* text;
        DateOrder order;
        // Empty means the text could not be read, while 0 means it was read and says there is no
        // date. ParseIntoDayIndex returns 0 for both.
        std::optional<DayIndex> expected;
    } cases[] = {
        {"3/5/2026", DateOrder::MonthDayYear, 20260305},
        {"3/5/2026", DateOrder::DayMonthYear, 20260503},
        {"3/5/2026", DateOrder::YearMonthDay, std::nullopt},
        {"2/13/2026", DateOrder::DayMonthYear, std::nullopt},
        {"2026/12/24", DateOrder::YearMonthDay, 20261224},
        {"20261224", DateOrder::DayMonthYear, 20261224},
        {"18991231", DateOrder::MonthDayYear, 18991231},
        {"30010115", DateOrder::MonthDayYear, 30010115},
        {"2147481231", DateOrder::MonthDayYear, 2147481231},
        {"00000101", DateOrder::MonthDayYear, std::nullopt},
        {"20230229", DateOrder::MonthDayYear, std::nullopt},
        {"2026-12-24", DateOrder::MonthDayYear, 20261224},
        // Year first, a file writes the whole year.
        {"2/11/26", DateOrder::YearMonthDay, std::nullopt},
        {"026/11/26", DateOrder::YearMonthDay, std::nullopt},
        {"2026/2/11", DateOrder::YearMonthDay, 20260211},
        {"2/11", DateOrder::YearMonthDay, ThisYear() * 10000 + 211},
        // A slash that ends the date adds nothing; an empty year is none.
        {"12/24/", DateOrder::MonthDayYear, ThisYear() * 10000 + 1224},
        {"24/12/", DateOrder::DayMonthYear, ThisYear() * 10000 + 1224},
        {"12/24//", DateOrder::MonthDayYear, std::nullopt},
        {"/12/24", DateOrder::YearMonthDay, std::nullopt},
        {"0", DateOrder::MonthDayYear, 0},
        {"", DateOrder::MonthDayYear, 0},
        {"<Unknown>", DateOrder::DayMonthYear, 0},
        {"soon", DateOrder::MonthDayYear, std::nullopt},
        // Files part their dates with "/" only.
        {"24.12.2026", DateOrder::DayMonthYear, std::nullopt},
        // Blanks around a date are left out, whatever its form.
        {" 18991231 ", DateOrder::MonthDayYear, 18991231},
        {"\n\t2147481231\n", DateOrder::MonthDayYear, 2147481231},
        {" 0 ", DateOrder::MonthDayYear, 0},
        {" 3/5/2026\t", DateOrder::DayMonthYear, 20260503},
        {" 2/11/26", DateOrder::YearMonthDay, std::nullopt},
    };
    // German reads "24.12.2026" when typed, so its refusal in the table shows that stored dates
    // don't follow the locale.
    DateOrderLocale locale("de_DE");
    for (const auto& c : cases) {
        EXPECT_EQ(ReadStoredDayIndex(QString::fromLatin1(c.text), c.order), c.expected)
            << c.text << " " << int(c.order);
    }
}

// The locales a register is used in, as a user there sees them.
constexpr const char* kLocales[] = {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ja_JP", "en_GB"};

// The dashed form reads only with digits in its fields; a field's other
// characters used to be dropped, "2026-1x-05" reading as 5 January.
TEST(DayIndex, DashedDatesReadOnlyWithDigitsInEveryField) {
    const char* dashed = "invalid date (yyyy-mm-dd)";
    // Blanks around the whole date are dropped, but inside it a blank, sign or letter is refused.
    // The month and day take one or two digits, so "2026-1-5" reads and "2026-001-05" does not.
    // Dates missing from the calendar, such as 30 February, get this same reason, unlike in the
    // slash form, where the faulty field is named.
    const ParseCase cases[] = {
        {"2026-01-05", 20260105, nullptr},
        {"2026-1-5", 20260105, nullptr},
        {" 2026-01-05\t", 20260105, nullptr},
        {"2026-12-31", 20261231, nullptr},
        {"2026-1x-05", 0, dashed},
        {"2026-01-5x", 0, dashed},
        {"2026- 1-05", 0, dashed},
        {"2026-01 -05", 0, dashed},
        {"2026-+1-05", 0, dashed},
        {"2026-001-05", 0, dashed},
        {"2026-01-", 0, dashed},
        {"2026--05", 0, dashed},
        {"2026-01-05-", 0, dashed},
        {"2026-13-05", 0, dashed},
        {"2026-02-30", 0, dashed},
        {"2026-01-05 12", 0, dashed},
    };
    // The dashed form must give the same readings and the same reason under each locale, whatever
    // order and separator that locale uses for its own dates.
    for (const char* name : kLocales) {
        DateOrderLocale locale(name);
        SCOPED_TRACE(name);
        for (const ParseCase& c : cases) {
            ExpectParses(c);
        }
    }
}

// The form is told by the text's separators, not by its length: text in none
// of the forms names every form the locale reads.
TEST(DayIndex, TextInNoFormNamesTheFormsTheLocaleReads) {
    // A number that can only be a year, standing where a day or month belongs, means that the text
    // is in another form, so the message lists the forms. "2026/12/24" in en_US is an example. A
    // two-digit number in the same place is taken for a typing mistake and the field is named, as
    // for "24/12/2026". Leading zeros don't make a year: "000000012" is still month 12.
    const LocaleParseCase cases[] = {
        {"en_US", {"24.12.26", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"}},
        {"en_US", {"2017122x", 0, "invalid raw date (yyyymmdd)"}},
        {"en_GB", {"24.12.2026", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"fr_FR", {"24.12.2026", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"hi_IN", {"24-12-2026", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"ja_JP", {"2026.01.02", 0, "not in year/month/day, yyyy-mm-dd or yyyymmdd format"}},
        {"de_DE", {"24-12-2026", 0, "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"de_CH", {"24 12 2026", 0, "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        // A year where the order has day or month: the year-first form is
        // none of these locales', whatever its separator.
        {"en_US", {"2026/12/24", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"}},
        {"en_US", {"2026/12", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"}},
        {"en_US", {"12/2026/24", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"}},
        {"de_DE", {"2026/12/24", 0, "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"de_DE", {"2026.12.24", 0, "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"de_CH", {"2026.12.24", 0, "not in day.month.year, day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"fr_FR", {"2026/12/24", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"hi_IN", {"2026/12/24", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"en_GB", {"2026/12/24", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        {"ja_JP", {"24/12/2026", 0, "not in year/month/day, yyyy-mm-dd or yyyymmdd format"}},
        {"ja_JP", {"2026/12/", 0, "not in year/month/day, yyyy-mm-dd or yyyymmdd format"}},
        {"en_US", {"24. 12. 2026", 0, "not in month/day/year, yyyy-mm-dd or yyyymmdd format"}},
        {"fr_FR", {"24. 12. 2026", 0, "not in day/month/year, yyyy-mm-dd or yyyymmdd format"}},
        // A mistyped day or month of two digits is still named as such.
        {"de_DE", {"32.12.2026", 0, "invalid day value"}},
        {"en_US", {"24/12/2026", 0, "invalid month value"}},
        {"en_US", {"000000012/25/2017", 20171225, nullptr}},
    };
    for (const LocaleParseCase& c : cases) {
        ExpectParsesInItsLocale(c);
    }
    // Digits of other scripts are named as amounts name them, in every form
    // and wherever they stand; so are full-width digits.
    const struct {
        // One digit of another script is enough, even at the very end as in "2026010" followed by
        // a full-width 2. The last row uses characters beyond the basic plane, each of which takes
        // two UTF-16 units in a QString, so looking at single units would not recognise them as
        // digits.
        const char* text;
        const char* reason;
    } digits[] = {
        {"\uff12\uff10\uff12\uff16/\uff10\uff11/\uff10\uff12", "full-width digits"},
        {"\uff12\uff10\uff12\uff16-01-02", "full-width digits"},
        {"\uff12\uff14.12.2026", "full-width digits"},
        {"2026010\uff12", "full-width digits"},
        {"\u0662\u0664/\u0661\u0662/\u0662\u0660\u0662\u0666", "Arabic-Indic digits"},
        {"24/12/\u0662\u0660\u0662\u0666", "Arabic-Indic digits"},
        {"\u0665/3", "Arabic-Indic digits"},
        {"\u06f2\u06f4/\u06f1\u06f2/2026", "extended Arabic-Indic digits"},
        {"\u0968\u096a/\u0967\u0968/\u0968\u0966\u0968\u096c", "Devanagari digits"},
        {"\u0968\u096a.\u0967\u0968.2026", "Devanagari digits"},
        {"2026-\u0967\u0968-24", "Devanagari digits"},
        {"\u09e8\u09ea/12/2026", "Bengali digits"},
        {"\U0001d7d0\U0001d7d2/12/2026", "digits of another script"},
    };
    // The reason is the same in every locale, also where the order or separator would not fit. The
    // script of the digits therefore has to be checked before the form: the first row has its year
    // first, which en_US would otherwise answer with its list of forms.
    for (const char* name : kLocales) {
        DateOrderLocale locale(name);
        SCOPED_TRACE(name);
        for (const auto& c : digits) {
            ExpectParses({c.text, 0, c.reason});
        }
    }
}

// A part of ten or more digits used to wrap around into a small, valid number.
TEST(DayIndex, RefusesDatePartsLongerThanNineDigits) {
    DateOrderLocale locale("en_US");
    // The long numbers are 2^64 plus 12, plus 25 and plus 2017, so in wrapping 64-bit arithmetic
    // they would turn into a valid month, day and year. The limit goes by the count of digits, not
    // by value: "000000012" has nine and reads as 12, while one more zero makes the month invalid.
    const ParseCase cases[] = {
        {"000000012/25/2017", 20171225, nullptr},
        {"0000000012/25/2017", 0, "invalid month value"},
        {"18446744073709551628/25/2017", 0, "invalid month value"},
        {"12/18446744073709551641/2017", 0, "invalid day value"},
        {"12/25/000002017", 20171225, nullptr},
        {"12/25/18446744073709553633", 0, "invalid year value"},
    };
    for (const auto& c : cases) {
        ExpectParses(c);
    }
}

TEST(DayIndex, ParsingWithoutAReasonPointerOnlyAnswersZero) {
    // 13/45/2017 is no date whether the month or the day comes first, so the test does not need to
    // set a locale.
    EXPECT_EQ(ParseIntoDayIndex(u"13/45/2017", nullptr), 0);
    EXPECT_EQ(ParseIntoDayIndex(u"20171225", nullptr), 20171225);
}

TEST(DayIndex, AddsMonthsAndDays) {
    // Adding months keeps the day unless the new month is too short for it: 31 January plus one
    // month is 28 February, or 29 in 2016. Days carry across months and years: 36 days back from 5
    // March 2017 takes 5 to reach 28 February, 28 more to 31 January and 3 more to 28 January. A
    // result before year 1 gives the date back unchanged, and 0 stays 0 because there is no date
    // to move.
    const struct {
        DayIndex day;
        int32_t months;
        int32_t days;
        DayIndex expected;
    } cases[] = {
        {20170131, 1, 0, 20170228},   {20160131, 1, 0, 20160229},    {20171231, 0, 1, 20180101},
        {20170305, 0, -5, 20170228},  {20170305, 0, -4, 20170301},   {20170305, 0, -36, 20170128},
        {20170115, -13, 0, 20151215}, {10115, -1, 0, 10115},         {0, 5, 5, 0},
        {20171115, 2, 0, 20180115},   {20170101, 0, -1, 20161231},   {20170228, 0, 1, 20170301},
        {20170131, 0, 30, 20170302},  {20160101, 0, 366, 20170101},  {20170115, -12, 0, 20160115},
        {10101, 0, -1, 10101},        {20170115, 1200, 0, 21170115},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddToDayIndex(c.day, c.months, c.days), c.expected)
            << c.day << " + " << c.months << " months " << c.days << " days";
    }
}

TEST(DayIndex, AddingPastTheRangeOfADayIndexGivesTheDateBack) {
    // The extreme offsets must neither overflow on the way nor give a damaged date; the caller
    // gets its own date back and can't tell this from adding nothing.
    EXPECT_EQ(AddToDayIndex(20170115, std::numeric_limits<int32_t>::max(), 0), 20170115);
    EXPECT_EQ(AddToDayIndex(20170115, std::numeric_limits<int32_t>::min(), 0), 20170115);
    EXPECT_EQ(AddToDayIndex(20170115, 0, std::numeric_limits<int32_t>::max()), 20170115);
    EXPECT_EQ(AddToDayIndex(20170115, 0, std::numeric_limits<int32_t>::min()), 20170115);
    // The following day would be 1 January 214749, or 2147490101, which is more than the
    // 2147483647 a signed 32-bit number can hold. The line below shows that the last day itself
    // can still be reached.
    EXPECT_EQ(AddToDayIndex(2147481231, 0, 1), 2147481231);
    EXPECT_EQ(AddToDayIndex(2147481230, 0, 1), 2147481231);
}

TEST(DayIndex, CountsTheDaysOfAMonth) {
    // Only the year and month count, so 20170431 gives 30 although April has no 31st. 1900 is not
    // a leap year and 2000 is, by the century rule. A month of 0 or 13 and a negative number give
    // 0, which callers must not take for a length.
    const struct {
        DayIndex day;
        uint32_t expected;
    } cases[] = {{20160215, 29}, {20170215, 28}, {19000201, 28}, {20000201, 29}, {20170431, 30},
                 {20171201, 31}, {20170001, 0},  {20171301, 0},  {-20170215, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(LastDayOfMonth(c.day), c.expected) << c.day;
    }
}

TEST(DayIndex, TakesTheDateOfAMomentInTheLocalCalendar) {
    // The tests run with TZ=UTC.
    EXPECT_EQ(DayIndexForDate(QDateTime(QDate(2017, 12, 25), QTime(23, 59), QTimeZone::utc())), 20171225);
    // A plain number counts seconds from the start of 2001, and -1 falls on the last day of 2000.
    // 2001 has 365 days, so that many days of 86400 seconds end on 1 January 2002.
    EXPECT_EQ(DayIndexForDate(0.0), 20010101);
    EXPECT_EQ(DayIndexForDate(-1.0), 20001231);
    EXPECT_EQ(DayIndexForDate(86400.0 * 365), 20020101);
    EXPECT_EQ(DayIndexForToday(), DayIndexForDate(QDateTime::currentDateTime()));
}

TEST(DayIndex, MomentsBeyondTheYearsOfADayIndexHaveNoDate) {
    // The Entry column of a row stamped in year 555551.
    const double farAhead =
        double(QDateTime(QDate(555551, 3, 1), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch() - 978307200);
    // The subtraction above turns seconds since 1970 into seconds since 2001, which this overload
    // expects. Year 555551 times 10000 is over five billion, too large for 32 bits, so the answer
    // is 0 and not a wrapped number.
    EXPECT_EQ(DayIndexForDate(farAhead), 0);
    // Year 214749 is the first that does not fit, even on its first day; 31 December 214748 in the
    // next check is the last date that does. Years before 1 have no date either.
    EXPECT_EQ(DayIndexForDate(QDateTime(QDate(214749, 1, 1), QTime(12, 0), QTimeZone::utc())), 0);
    EXPECT_EQ(DayIndexForDate(QDateTime(QDate(214748, 12, 31), QTime(12, 0), QTimeZone::utc())), 2147481231);
    EXPECT_EQ(DayIndexForDate(QDateTime(QDate(-5, 1, 1), QTime(12, 0), QTimeZone::utc())), 0);
}

TEST(DayIndex, TheFileFormIsEightDigitsWhateverTheLocale) {
    // The locales differ in field order, so equal results show that the raw form ignores it. The
    // text must also read back to the same number under each of them.
    for (const char* name : {"en_US", "en_GB", "C"}) {
        DateOrderLocale locale(name);
        EXPECT_EQ(FormatRawDayIndex(20230105), QStringLiteral("20230105")) << name;
        EXPECT_EQ(ParseIntoDayIndex(FormatRawDayIndex(20230105)), 20230105) << name;
        EXPECT_EQ(FormatRawDayIndex(0), QStringLiteral("<Unknown>")) << name;
    }
}

TEST(DayIndex, BoxesAsAnUnsignedNumber) {
    // The variant holds an unsigned number although a DayIndex itself can be negative, so code
    // that inspects the type has to expect UInt.
    const QVariant number = NumberWithDayIndex(20171225);
    EXPECT_EQ(number.typeId(), QMetaType::UInt);
    EXPECT_EQ(DayIndexValue(number), 20171225u);
}

TEST(DayIndexFormatter, ShowsDaysAndUnknown) {
    DateOrderLocale locale("en_US");
    KLDayIndexFormatter formatter;
    EXPECT_EQ(formatter.stringForObjectValue(20171225), QStringLiteral("12/25/2017"));
    EXPECT_EQ(formatter.stringForObjectValue(0), QStringLiteral("<Unknown>"));
    // An empty variant is shown like 0, as no date.
    EXPECT_EQ(formatter.stringForObjectValue(QVariant()), QStringLiteral("<Unknown>"));
    // Only the low 32 bits count.
    EXPECT_EQ(formatter.stringForObjectValue(qint64{1} << 32), QStringLiteral("<Unknown>"));
    // By default the unknown date has visible text, so there is something to attach attributes to.
    EXPECT_TRUE(formatter.attributedStringForObjectValue(0, QTextCharFormat()).has_value());

    // From here on an unknown date gives empty text and no attributed string at all, so callers
    // have to test the optional before using it.
    formatter.setBlankUnknown(true);
    EXPECT_EQ(formatter.stringForObjectValue(0), QString());
    EXPECT_FALSE(formatter.attributedStringForObjectValue(0, QTextCharFormat()).has_value());
    QTextCharFormat bold;
    bold.setFontWeight(700);
    const auto attributed = formatter.attributedStringForObjectValue(20170305, bold);
    ASSERT_TRUE(attributed.has_value());
    EXPECT_EQ(attributed->text, QStringLiteral("3/5/2017"));
    // The attributes passed in come back unchanged; the formatter adds only the text.
    EXPECT_EQ(attributed->attributes, bold);
}

TEST(DayIndexFormatter, ReadsDatesAndExplainsFailures) {
    DateOrderLocale locale("en_US");
    KLDayIndexFormatter formatter;
    QVariant value;
    QString error;
    ASSERT_TRUE(formatter.getObjectValue(&value, QStringLiteral("2017-12-25"), &error));
    EXPECT_EQ(value.toLongLong(), 20171225);
    // "?" is a valid way to enter no date: the call succeeds with 0. Success has to be judged by
    // the returned bool and not by the value.
    ASSERT_TRUE(formatter.getObjectValue(&value, QStringLiteral("?"), &error));
    EXPECT_EQ(value.toLongLong(), 0);

    // The message quotes the text as typed and ends with the reason given by the parser, so a
    // changed reason there changes what is shown here.
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("2/30/2016"), &error));
    EXPECT_EQ(error, QStringLiteral(
                         "The value you entered, \"2/30/2016\", is not a valid date: invalid day value."));
    // The error pointer may be null. The text contains "%1", the mark that QString::arg replaces,
    // and must simply be refused like other unreadable input.
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("%1/40"), nullptr));
}

TEST(DayIndexFormatter, ReadsAndShowsTheLocalesForm) {
    // A single formatter serves both locales, made before either is set, which shows that it looks
    // up the date form on each call and keeps none from its construction.
    KLDayIndexFormatter formatter;
    QVariant value;
    QString error;
    {
        // The inner block ends this locale before the German one starts, so the two never overlap.
        DateOrderLocale locale("ja_JP");
        ASSERT_TRUE(formatter.getObjectValue(&value, QStringLiteral("2026/1/5"), &error));
        EXPECT_EQ(value.toLongLong(), 20260105);
        EXPECT_EQ(formatter.stringForObjectValue(20260105), QStringLiteral("2026/1/5"));
    }
    DateOrderLocale locale("de_DE");
    ASSERT_TRUE(formatter.getObjectValue(&value, QStringLiteral("24.12.2026"), &error));
    EXPECT_EQ(value.toLongLong(), 20261224);
    // Four parts fit no form. The parts are separated by dots, so the message names only the forms
    // with separators that German reads and leaves out the dashed and eight-digit ones.
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("24.12.2026.1"), &error));
    EXPECT_EQ(error, QStringLiteral("The value you entered, \"24.12.2026.1\", is not a valid date: not in "
                                    "day.month.year or day/month/year format."));
}

}  // namespace
