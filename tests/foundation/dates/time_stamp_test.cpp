#include "foundation/dates/time_stamp.h"

#include "foundation/dates/app_calendar.h"
#include "foundation/dates/day_index.h"
#include "tests/foundation/dates/date_order_locale.h"
#include "tests/foundation/dates/local_time_zone.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

// The tests run with TZ=UTC, so local time is UTC unless a test moves it.
double StampOf(int year, int month, int day, int hour, int minute, int second) {
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return static_cast<double>(moment.toSecsSinceEpoch() - kReferenceDateOffset);
}

// The text of a whole-second stamp as local time gives it, built without the
// code under test.
QString LocalText(int64_t stamp, bool dayFirst) {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(stamp + kReferenceDateOffset, Qt::LocalTime);
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QString::asprintf("%d/%d/%d %d:%02d:%02d", dayFirst ? d.day() : d.month(),
                             dayFirst ? d.month() : d.day(), d.year(), t.hour(), t.minute(), t.second());
}

// Stamps around changes of the offset in 2024 and 2025 in the northern and the
// southern hemisphere, and a spread over the twentieth and twenty-first centuries.
std::vector<int64_t> SampleStamps() {
    std::vector<int64_t> stamps;
    const int64_t changes[] = {763196400, 783756000, 765025200, 749908800, 733464000, 733287600};
    for (const int64_t change : changes) {
        for (int64_t delta = -90000; delta <= 90000; delta += 450) {
            stamps.push_back(change + delta);
        }
    }
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> spread(-3'000'000'000, 3'000'000'000);
    for (int i = 0; i < 4000; ++i) {
        stamps.push_back(spread(random));
    }
    return stamps;
}

// Every sample writes as local time writes it, and its text reads as a moment
// local time writes that way: the sample itself, or in the hour that repeats
// when clocks go back, the moment of either pass (the C library picks one).
void ExpectLocalTimeForSamples(bool dayFirst) {
    for (const int64_t stamp : SampleStamps()) {
        if (stamp == 0) {
            continue;
        }
        const QString text = FormatTimeForApp(static_cast<double>(stamp));
        ASSERT_EQ(text, LocalText(stamp, dayFirst)) << stamp;
        const double read = ParseDateAndTime(text);
        ASSERT_EQ(read, std::floor(read)) << text.toStdString();
        ASSERT_EQ(LocalText(static_cast<int64_t>(read), dayFirst), text) << stamp;
    }
}

TEST(TimeStamp, NoneIsADash) {
    EXPECT_EQ(FormatTimeForApp(0.0), QStringLiteral("-"));
    EXPECT_EQ(ParseDateAndTime(u"-"), 0.0);
    EXPECT_EQ(ParseDateAndTime(u""), 0.0);
}

TEST(TimeStamp, WritesTheDateInTheLocalesOrder) {
    const double christmas = StampOf(2017, 12, 25, 13, 5, 9);
    {
        DateOrderLocale locale("en_US");
        EXPECT_EQ(FormatTimeForApp(christmas), QStringLiteral("12/25/2017 13:05:09"));
        EXPECT_EQ(FormatTimeForApp(StampOf(2017, 3, 5, 0, 0, 7)), QStringLiteral("3/5/2017 0:00:07"));
    }
    {
        DateOrderLocale locale("en_GB");
        EXPECT_EQ(FormatTimeForApp(christmas), QStringLiteral("25/12/2017 13:05:09"));
    }
}

TEST(TimeStamp, FractionsOfASecondAreDropped) {
    DateOrderLocale locale("en_US");
    EXPECT_EQ(FormatTimeForApp(StampOf(2017, 12, 25, 13, 5, 9) + 0.999),
              QStringLiteral("12/25/2017 13:05:09"));
    EXPECT_EQ(FormatTimeForApp(-0.5), QStringLiteral("12/31/2000 23:59:59"));
}

TEST(TimeStamp, WritesAndReadsBackInBothOrders) {
    const double stamps[] = {StampOf(2017, 12, 25, 13, 5, 9),  StampOf(2001, 1, 1, 0, 0, 1),
                             StampOf(1999, 2, 28, 23, 59, 59), StampOf(2040, 7, 4, 12, 0, 0),
                             StampOf(1850, 6, 1, 12, 0, 0),    StampOf(1900, 1, 1, 0, 0, 0),
                             StampOf(9999, 12, 31, 23, 59, 59)};
    for (const char* name : {"en_US", "en_GB", "C"}) {
        DateOrderLocale locale(name);
        for (const double stamp : stamps) {
            EXPECT_EQ(ParseDateAndTime(FormatTimeForApp(stamp)), stamp) << name << " " << stamp;
        }
    }
}

// Files keep the day as "yyyymmdd", so that a file written under one locale
// reads the same under any other.
TEST(TimeStamp, TheFileFormReadsBackUnderEveryLocale) {
    const double stamps[] = {StampOf(2017, 12, 25, 13, 5, 9),   StampOf(2023, 1, 5, 18, 2, 11),
                             StampOf(2001, 1, 1, 0, 0, 1),      StampOf(1850, 6, 1, 12, 0, 0),
                             StampOf(9999, 12, 31, 23, 59, 59), StampOf(10000, 1, 1, 0, 0, 0),
                             StampOf(214748, 12, 30, 12, 0, 0)};
    QStringList written;
    {
        DateOrderLocale writer("en_US");
        EXPECT_EQ(FormatTimeForFile(StampOf(2023, 1, 5, 18, 2, 11)), QStringLiteral("20230105 18:02:11"));
        EXPECT_EQ(FormatTimeForFile(0.0), QStringLiteral("-"));
        for (const double stamp : stamps) {
            written.append(FormatTimeForFile(stamp));
        }
    }
    for (const char* name : {"en_US", "en_GB", "C"}) {
        DateOrderLocale reader(name);
        for (qsizetype i = 0; i < written.size(); ++i) {
            EXPECT_EQ(ParseDateAndTime(written[i]), stamps[i]) << name << " " << written[i].toStdString();
        }
    }
    // Not the file form: the eight digits must stand alone before the time.
    DateOrderLocale reader("en_US");
    EXPECT_NE(ParseDateAndTime(u"2017 0101 9:00:00"), ParseDateAndTime(u"20170101 9:00:00"));
}

TEST(TimeStamp, TheLastStampADayIndexHoldsHasADate) {
    EXPECT_NE(DayIndexForDate(LastDayIndexTimeStamp()), 0);
    EXPECT_EQ(DayIndexForDate(LastDayIndexTimeStamp() + 3 * 86400.0), 0);
}

TEST(TimeStamp, ReadsNumbersSeparatedByAnything) {
    DateOrderLocale locale("en_US");
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12/25/2017 13:05:09", StampOf(2017, 12, 25, 13, 5, 9)},
        {"12-25-2017 13.05.09", StampOf(2017, 12, 25, 13, 5, 9)},
        {"12//25  2017T13:05:09", StampOf(2017, 12, 25, 13, 5, 9)},
        {"1/2/2017 1:02:03 pm", StampOf(2017, 1, 2, 13, 2, 3)},
        {"1/2/2017 12:00:00 am", StampOf(2017, 1, 2, 0, 0, 0)},
        {"1/2/2017 12:30:00 pm", StampOf(2017, 1, 2, 12, 30, 0)},
        {"1/2/2017 1:02:03   pm", StampOf(2017, 1, 2, 13, 2, 3)},
        // "PM" and a "pm" right after the seconds are the afternoon too; they
        // used to leave 1:02:03.
        {"1/2/2017 1:02:03 PM", StampOf(2017, 1, 2, 13, 2, 3)},
        {"1/2/2017 1:02:03pm", StampOf(2017, 1, 2, 13, 2, 3)},
        // The end of the text ends the minutes as a blank does; they used to
        // be dropped, "13:05" reading as 13:00:00.
        {"1/2/2017 13:05", StampOf(2017, 1, 2, 13, 5, 0)},
        {"1/2/2017 13:05 ", StampOf(2017, 1, 2, 13, 5, 0)},
        {"1/2/2017T13:05", StampOf(2017, 1, 2, 13, 5, 0)},
        {"1/2/2017 13.05", StampOf(2017, 1, 2, 13, 5, 0)},
        {"1/2/2017 1:02 pm", StampOf(2017, 1, 2, 13, 2, 0)},
        {"1/2/2017 12:30 AM", StampOf(2017, 1, 2, 0, 30, 0)},
        // A zone after the time names the moment in that zone, with or
        // without the seconds; the tests' local time is UTC.
        {"1/2/2017 13:05 +01:00", StampOf(2017, 1, 2, 12, 5, 0)},
        {"1/2/2017 13:05+0100", StampOf(2017, 1, 2, 12, 5, 0)},
        {"1/2/2017 13:05:09 -05", StampOf(2017, 1, 2, 18, 5, 9)},
        {"1/2/2017 13:05:09 -05:30", StampOf(2017, 1, 2, 18, 35, 9)},
        {"1/2/2017 13:05Z", StampOf(2017, 1, 2, 13, 5, 0)},
        {"1/2/2017 13:05:09 UTC", StampOf(2017, 1, 2, 13, 5, 9)},
        {"1/2/2017 1:05:09 pm GMT+2", StampOf(2017, 1, 2, 11, 5, 9)},
        // A time that does not read names no moment: an hour alone, a zone
        // no place keeps, anything else after the time, or digits of another
        // script, which used to part the digits around them.
        {"1/2/2017 13", 0.0},
        {"1/2/2017 13:", 0.0},
        {"1/2/2017 13:05 later", 0.0},
        {"1/2/2017 13:05 +01 05", 0.0},
        {"1/2/2017 13:05:09 +15:00", 0.0},
        {"1/2/2017 13:05:09 +01:60", 0.0},
        {"1/2/2017 13:05:09 +", 0.0},
        {"1/2/2017 13:0\u0665", 0.0},
        {"1/\u0662/2017 13:05:09", 0.0},
        {"1/2/2017 13:05:\uff10\uff19", 0.0},
        // A field past its range names no moment: it does not carry over.
        {"13/1/2017 0:00:00", 0.0},
        {"0/1/2017 0:00:00", 0.0},
        {"1/32/2017 0:00:00", 0.0},
        {"1/2/2017 24:00:00", 0.0},
        {"1/2/2017 23:60:00", 0.0},
        {"1/2/2017 23:00:60", 0.0},
        {"1/2/2017 13:02:03 pm", 0.0},
        {"2/30/2024 10:00:00", 0.0},
        {"2/29/2023 10:00:00", 0.0},
        // A two-digit year is one of this century, as a typed date's.
        {"12/25/17 13:05:09", StampOf(QDate::currentDate().year() / 100 * 100 + 17, 12, 25, 13, 5, 9)},
        // A date alone is its midnight; without a whole date there is no moment.
        {"12/25/2017", StampOf(2017, 12, 25, 0, 0, 0)},
        {"12/25", 0.0},
        {"12/31/2000 23:59:59", -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDateAndTime(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(TimeStamp, ReadsDayFirstWhereDatesAreWrittenDayFirst) {
    DateOrderLocale locale("en_GB");
    EXPECT_EQ(ParseDateAndTime(u"25/12/2017 13:05:09"), StampOf(2017, 12, 25, 13, 5, 9));
    // A month of 24 is refused, not taken as December of the next year.
    EXPECT_EQ(ParseDateAndTime(u"12/24/2026 16:22:01"), 0.0);
}

TEST(TimeStamp, WritesAndReadsYearFirstWhereTheLocaleDoes) {
    DateOrderLocale locale("ja_JP");
    const double christmas = StampOf(2017, 12, 25, 13, 5, 9);
    EXPECT_EQ(FormatTimeForApp(christmas), QStringLiteral("2017/12/25 13:05:09"));
    EXPECT_EQ(ParseDateAndTime(u"2017/12/25 13:05:09"), christmas);
    EXPECT_EQ(ParseDateAndTime(u"2017-12-25 13.05.09"), christmas);
}

TEST(TimeStamp, ReadsInTheOrderGiven) {
    const double stamp = StampOf(2026, 12, 24, 16, 22, 1);
    const struct {
        const char* text;
        DateOrder order;
        std::optional<double> expected;
    } cases[] = {
        {"12/24/2026 16:22:01", DateOrder::MonthDayYear, stamp},
        {"12/24/2026 16:22:01", DateOrder::DayMonthYear, std::nullopt},
        {"12/24/2026 16:22:01", DateOrder::YearMonthDay, std::nullopt},
        {"24/12/2026 16:22:01", DateOrder::DayMonthYear, stamp},
        {"2026/12/24 16:22:01", DateOrder::YearMonthDay, stamp},
        {"20261224 16:22:01", DateOrder::DayMonthYear, stamp},
        {"20261224 16:22:01", DateOrder::YearMonthDay, stamp},
        {"20261324 16:22:01", DateOrder::MonthDayYear, std::nullopt},
        {"12/24/2026 25:22:01", DateOrder::MonthDayYear, std::nullopt},
        {"-", DateOrder::DayMonthYear, 0.0},
        {"", DateOrder::DayMonthYear, 0.0},
        // The dashed and raw days name their own order, also without a time.
        {"2026-12-24 16:22:01", DateOrder::MonthDayYear, stamp},
        {"2026-12-24 16:22:01", DateOrder::DayMonthYear, stamp},
        {"2026-12-24 16:22:01", DateOrder::YearMonthDay, stamp},
        {"2026-12-24", DateOrder::DayMonthYear, StampOf(2026, 12, 24, 0, 0, 0)},
        {"2026-12-24 16.22.01", DateOrder::MonthDayYear, stamp},
        {"2026-1x-24 16:22:01", DateOrder::YearMonthDay, std::nullopt},
        {"2026-12-2x 16:22:01", DateOrder::YearMonthDay, std::nullopt},
        {"2026- 12-24 16:22:01", DateOrder::YearMonthDay, std::nullopt},
        {"20261224", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 0, 0, 0)},
        {"12/24/2026", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 0, 0, 0)},
        {"12/24/2026", DateOrder::DayMonthYear, std::nullopt},
        {"12/24", DateOrder::MonthDayYear, std::nullopt},
        // A time without its seconds, after a "T", or with a zone, reads in
        // every form and order.
        {"2026-12-24 16:22", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"2026-12-24 16:22", DateOrder::DayMonthYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"2026-12-24 16:22", DateOrder::YearMonthDay, StampOf(2026, 12, 24, 16, 22, 0)},
        {"20261224 16:22", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"20261224 16:22", DateOrder::DayMonthYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"12/24/2026 16:22", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"24/12/2026 16:22", DateOrder::DayMonthYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"2026/12/24 16:22", DateOrder::YearMonthDay, StampOf(2026, 12, 24, 16, 22, 0)},
        {"2026-12-24T16:22:01", DateOrder::DayMonthYear, stamp},
        {"2026-12-24T16:22", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"20261224T16:22:01", DateOrder::YearMonthDay, stamp},
        {"12/24/2026T16:22", DateOrder::MonthDayYear, StampOf(2026, 12, 24, 16, 22, 0)},
        {"2026-12-24T16:22:01Z", DateOrder::MonthDayYear, stamp},
        {"2026-12-24T17:22:01+01:00", DateOrder::DayMonthYear, stamp},
        {"2026-12-24 11:22-0500", DateOrder::YearMonthDay, StampOf(2026, 12, 24, 16, 22, 0)},
        {"20261224 17:22:01 +01", DateOrder::MonthDayYear, stamp},
        {"20261224 4:22:01 pm", DateOrder::DayMonthYear, stamp},
        {"24/12/2026 17:22:01 +01:00", DateOrder::DayMonthYear, stamp},
        {"2026-12-24 16", DateOrder::MonthDayYear, std::nullopt},
        {"20261224 16", DateOrder::MonthDayYear, std::nullopt},
        {"2026-12-24 16:22 later", DateOrder::YearMonthDay, std::nullopt},
        {"20261224 16:22:01 +1500", DateOrder::MonthDayYear, std::nullopt},
        {"12/24/2026 16", DateOrder::MonthDayYear, std::nullopt},
        {"20261224T", DateOrder::MonthDayYear, std::nullopt},
        // Year first, the year is written whole.
        {"2/11/26 10:00:00", DateOrder::YearMonthDay, std::nullopt},
        {"2/11/26 10:00:00", DateOrder::MonthDayYear, StampOf(2026, 2, 11, 10, 0, 0)},
        {"2/11/26 10:00:00", DateOrder::DayMonthYear, StampOf(2026, 11, 2, 10, 0, 0)},
    };
    DateOrderLocale locale("en_US");
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDateAndTime(QString::fromLatin1(c.text), c.order), c.expected)
            << c.text << " " << int(c.order);
    }
    EXPECT_TRUE(IsLocaleFreeTimeText(u"20261224 16:22:01"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"-"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"2026-12-24 16:22:01"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"2026-1-2"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"20261224"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"20261224 16:22"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"20261224T16:22:01+01:00"));
    EXPECT_FALSE(IsLocaleFreeTimeText(u"12-24-2026 16:22:01"));
    EXPECT_FALSE(IsLocaleFreeTimeText(u"12/24/2026 16:22:01"));
}

TEST(TimeStamp, TextThatNamesNoMomentReadsAsZero) {
    DateOrderLocale locale("en_US");
    EXPECT_EQ(ParseDateAndTime(u"1/2/0 1:02:03"), 0.0);
    EXPECT_EQ(ParseDateAndTime(u"1/2/99999999999999999999999 1:02:03"), 0.0);
}

TEST(TimeStamp, UsesTheLocalTimeZone) {
    DateOrderLocale locale("en_US");
    LocalTimeZone zone("America/New_York");
    const double stamp = StampOf(2017, 12, 25, 13, 5, 9);
    EXPECT_EQ(FormatTimeForApp(stamp), QStringLiteral("12/25/2017 8:05:09"));
    EXPECT_EQ(ParseDateAndTime(u"12/25/2017 8:05:09"), stamp);
    EXPECT_EQ(FormatTimeForApp(1.0), QStringLiteral("12/31/2000 19:00:01"));
    // A zone the text names counts, not the local one.
    EXPECT_EQ(ParseDateAndTime(u"12/25/2017 13:05:09Z"), stamp);
    EXPECT_EQ(ParseDateAndTime(u"20171225 14:05:09 +01:00"), stamp);
    EXPECT_EQ(ParseDateAndTime(u"12/25/2017 8:05"), stamp - 9);
}

TEST(TimeStamp, FollowsLocalTimeInEveryZone) {
    DateOrderLocale locale("en_US");
    for (const char* name : {"UTC", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                             "Asia/Kolkata", "Africa/Casablanca"}) {
        LocalTimeZone zone(name);
        ExpectLocalTimeForSamples(false);
        if (HasFatalFailure()) {
            FAIL() << name;
        }
    }
}

TEST(TimeStamp, FollowsLocalTimeDayFirst) {
    DateOrderLocale locale("en_GB");
    LocalTimeZone zone("Europe/London");
    ExpectLocalTimeForSamples(true);
}

// The file form of a stamp as local time gives it, built without the code
// under test: the day's eight (or more) digits, then the unpadded hour.
QString LocalFileText(double stamp) {
    const auto seconds = static_cast<int64_t>(std::floor(stamp));
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds + kReferenceDateOffset, Qt::LocalTime);
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QString::asprintf("%08d %d:%02d:%02d", d.year() * 10000 + d.month() * 100 + d.day(), t.hour(),
                             t.minute(), t.second());
}

// Where the fast writer hands over to the calendar, the ends of its years,
// leap days, fractions on both sides of a second and hours of one and two digits.
TEST(TimeStamp, TheFileFormWritesAsLocalTimeAtTheEdges) {
    const double edges[] = {StampOf(1899, 12, 31, 23, 59, 59),    StampOf(1900, 1, 1, 0, 0, 0),
                            StampOf(1900, 1, 1, 0, 0, 0) - 0.001, StampOf(1900, 1, 1, 9, 59, 59),
                            StampOf(1900, 3, 1, 10, 0, 0),        StampOf(2000, 2, 29, 23, 59, 59),
                            StampOf(2001, 1, 1, 0, 0, 0) - 0.5,   StampOf(2001, 1, 1, 0, 0, 0) + 0.999,
                            StampOf(2024, 2, 29, 12, 0, 0),       StampOf(2100, 2, 28, 23, 59, 59) + 1,
                            StampOf(9999, 12, 31, 23, 59, 59),    StampOf(9999, 12, 31, 23, 59, 59) + 0.75,
                            StampOf(10000, 1, 1, 0, 0, 0),        StampOf(1850, 6, 1, 1, 2, 3)};
    for (const char* name : {"UTC", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
                             "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        LocalTimeZone zone(name);
        for (const double stamp : edges) {
            char16_t text[kTimeTextRoom];
            const QString written = FormatTimeForFile(stamp);
            EXPECT_EQ(written, LocalFileText(stamp)) << name << " " << stamp;
            EXPECT_EQ(QStringView(text, WriteTimeForFile(text, stamp)), written) << name << " " << stamp;
        }
        for (const int64_t stamp : SampleStamps()) {
            if (stamp != 0) {
                ASSERT_EQ(FormatTimeForFile(double(stamp)), LocalFileText(double(stamp)))
                    << name << " " << stamp;
            }
        }
    }
}

// The file form as written and in the shapes only the general reader takes.
TEST(TimeStamp, ReadsTheFileFormInEveryShape) {
    DateOrderLocale locale("en_US");
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"20170101 13:05:09", StampOf(2017, 1, 1, 13, 5, 9)},
        {u"20170101 1:05:09", StampOf(2017, 1, 1, 1, 5, 9)},
        {u"20170101 01:05:09", StampOf(2017, 1, 1, 1, 5, 9)},
        {u"20170101 1:5:9", StampOf(2017, 1, 1, 1, 5, 9)},
        {u"19000101 0:00:00", StampOf(1900, 1, 1, 0, 0, 0)},
        {u"18991231 23:59:59", StampOf(1899, 12, 31, 23, 59, 59)},
        {u"99991231 23:59:59", StampOf(9999, 12, 31, 23, 59, 59)},
        {u"100000101 0:00:00", StampOf(10000, 1, 1, 0, 0, 0)},
        {u"20240229 12:00:00", StampOf(2024, 2, 29, 12, 0, 0)},
        // Fields past their range name no moment.
        {u"20230229 12:00:00", 0.0},
        {u"20171301 13:05:09", 0.0},
        {u"20170101 24:00:00", 0.0},
        {u"20170101 23:60:00", 0.0},
    };
    for (const auto& c : cases) {
        const QStringView text(c.text);
        EXPECT_EQ(ParseDateAndTime(text), c.expected) << text.toString().toStdString();
    }
    // Not the file form: a letter among the digits, or a field cut short.
    EXPECT_NE(ParseDateAndTime(u"2017010a 13:05:09"), StampOf(2017, 1, 1, 13, 5, 9));
    EXPECT_NE(ParseDateAndTime(u"20170101 13:05:0x"), StampOf(2017, 1, 1, 13, 5, 9));
    EXPECT_NE(ParseDateAndTime(u"20170101 13-05:09"), StampOf(2017, 1, 1, 13, 5, 9));
}

// A local time the clocks skip here, as a file written in another zone holds
// it, is the moment the offset before the skip gives: 2:30 as Berlin's summer
// time begins is 3:30 summer time, never refused nor another day. A zone the
// text names, and the times around the skip, read as ever.
TEST(TimeStamp, ATimeTheClocksSkipReadsWithTheOffsetBeforeTheSkip) {
    DateOrderLocale locale("en_US");
    const struct {
        const char* zone;
        const char16_t* text;
        double expected;
    } cases[] = {
        {"Europe/Berlin", u"20260329 2:30:00", StampOf(2026, 3, 29, 1, 30, 0)},
        {"Europe/Berlin", u"3/29/2026 2:00:00", StampOf(2026, 3, 29, 1, 0, 0)},
        {"Europe/Berlin", u"2026-03-29 02:59", StampOf(2026, 3, 29, 1, 59, 0)},
        {"Europe/Berlin", u"20260329 1:59:59", StampOf(2026, 3, 29, 0, 59, 59)},
        {"Europe/Berlin", u"20260329 3:00:00", StampOf(2026, 3, 29, 1, 0, 0)},
        {"Europe/Berlin", u"2026-03-29T02:30:00Z", StampOf(2026, 3, 29, 2, 30, 0)},
        {"America/New_York", u"20260308 2:30:00", StampOf(2026, 3, 8, 7, 30, 0)},
        {"America/New_York", u"3/8/2026 2:15 am", StampOf(2026, 3, 8, 7, 15, 0)},
        // A skip of half an hour, and one at midnight, where a day alone is skipped.
        {"Australia/Lord_Howe", u"20261004 2:15:00", StampOf(2026, 10, 3, 15, 45, 0)},
        {"America/Sao_Paulo", u"20181104", StampOf(2018, 11, 4, 3, 0, 0)},
        {"America/Sao_Paulo", u"11/4/2018 0:30:00", StampOf(2018, 11, 4, 3, 30, 0)},
    };
    for (const auto& c : cases) {
        LocalTimeZone zone(c.zone);
        const QStringView text(c.text);
        EXPECT_EQ(ReadDateAndTime(text, DateOrder::MonthDayYear), std::optional<double>(c.expected))
            << c.zone << " " << text.toString().toStdString();
    }
}

// Blanks around a time are left out, before it as after it, as around a
// date; blanks alone are no time.
TEST(TimeStamp, BlanksAroundTheTextAreLeftOut) {
    const double stamp = StampOf(2026, 12, 24, 16, 22, 5);
    const struct {
        const char16_t* text;
        std::optional<double> expected;
    } cases[] = {
        {u" 20261224 16:22:05", stamp},
        {u"20261224 16:22:05 ", stamp},
        {u"\n\t\t20261224 16:22:05\n", stamp},
        {u" 2026-12-24 16:22:05 ", stamp},
        {u"  12/24/2026 16:22:05", stamp},
        {u" 12/24/2026 16:22 ", stamp - 5},
        {u"   ", 0.0},
        {u" - ", 0.0},
        {u" 20261224 16:22:05 x", std::nullopt},
    };
    for (const auto& c : cases) {
        const QStringView text(c.text);
        EXPECT_EQ(ReadDateAndTime(text, DateOrder::MonthDayYear), c.expected)
            << text.toString().toStdString();
    }
    EXPECT_TRUE(IsLocaleFreeTimeText(u" 20261224 16:22:05"));
    EXPECT_TRUE(IsLocaleFreeTimeText(u"\t2026-12-24 16:22:05 "));
    EXPECT_FALSE(IsLocaleFreeTimeText(u" 12/24/2026 16:22:05"));
}

// The offsets and the last text read are kept: they must not outlive a change
// of zone or of date order.
TEST(TimeStamp, KeptValuesFollowTheZoneAndTheDateOrder) {
    DateOrderLocale locale("en_US");
    const double stamp = StampOf(2017, 12, 25, 13, 5, 9);
    EXPECT_EQ(FormatTimeForApp(stamp), QStringLiteral("12/25/2017 13:05:09"));
    EXPECT_EQ(ParseDateAndTime(u"12/25/2017 13:05:09"), stamp);
    EXPECT_EQ(ParseDateAndTime(u"1/2/2017 13:05:09"), StampOf(2017, 1, 2, 13, 5, 9));
    {
        LocalTimeZone zone("Asia/Kolkata");
        EXPECT_EQ(FormatTimeForApp(stamp), QStringLiteral("12/25/2017 18:35:09"));
        EXPECT_EQ(ParseDateAndTime(u"1/2/2017 13:05:09"), StampOf(2017, 1, 2, 7, 35, 9));
    }
    DateOrderLocale dayFirst("en_GB");
    EXPECT_EQ(ParseDateAndTime(u"1/2/2017 13:05:09"), StampOf(2017, 2, 1, 13, 5, 9));
}

TEST(TimeStamp, ForgettingTheZoneReachesOtherThreads) {
    DateOrderLocale locale("en_US");
    const double stamp = StampOf(2017, 12, 25, 13, 5, 9);
    std::promise<QString> before;
    std::promise<void> zoneChanged;
    std::promise<QString> after;
    std::thread worker([&] {
        before.set_value(FormatTimeForApp(stamp));
        zoneChanged.get_future().wait();
        after.set_value(FormatTimeForApp(stamp));
    });
    EXPECT_EQ(before.get_future().get(), QStringLiteral("12/25/2017 13:05:09"));
    {
        LocalTimeZone zone("America/New_York");
        zoneChanged.set_value();
        EXPECT_EQ(after.get_future().get(), QStringLiteral("12/25/2017 8:05:09"));
    }
    worker.join();
}

// The offsets one thread looks up serve the others: what several threads
// read at once is what local time gives, in a zone with changes and again
// after the zone changed.
TEST(TimeStamp, ThreadsReadingAtOnceFollowLocalTime) {
    DateOrderLocale locale("en_US");
    const std::vector<int64_t> stamps = SampleStamps();
    const auto readOnThreads = [&stamps] {
        QStringList texts;
        for (const int64_t stamp : stamps) {
            texts.append(LocalText(stamp, false));
        }
        std::vector<std::vector<double>> reads(6);
        {
            std::vector<std::jthread> threads;
            for (std::vector<double>& read : reads) {
                threads.emplace_back([&texts, &read] {
                    for (const QString& text : texts) {
                        read.push_back(ParseDateAndTime(text));
                    }
                });
            }
        }
        for (const std::vector<double>& read : reads) {
            for (size_t i = 0; i < read.size(); ++i) {
                ASSERT_EQ(LocalText(int64_t(read[i]), false), texts[qsizetype(i)]) << stamps[i];
            }
        }
    };
    {
        LocalTimeZone zone("Europe/Berlin");
        readOnThreads();
    }
    LocalTimeZone zone("Australia/Sydney");
    readOnThreads();
}

}  // namespace
