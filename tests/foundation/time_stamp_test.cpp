/*
 * Checks the writing of a time stamp as date and time and the reading of such text back into a
 * stamp. A stamp is a count of seconds in a double, with 0.0 meaning none, and the text depends on
 * two settings of the process: the locale, which decides whether month or day comes first, and the
 * time zone. Tests set these through objects that live for one scope, so the order of the fields
 * is known wherever it matters.
 */
#include "foundation/time_stamp.h"

#include "foundation/app_calendar.h"
#include "tests/foundation/date_order_locale.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

// The tests run with TZ=UTC, so local time is UTC unless a test moves it.
double StampOf(int year, int month, int day, int hour, int minute, int second) {
    // The moment is built in UTC and moved from the Unix epoch to the app's own, whose zero is the
    // start of 2001: a stamp of -0.5 is written as the last second of 2000.
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return static_cast<double>(moment.toSecsSinceEpoch() - kReferenceDateOffset);
}

// Moves the whole process to another time zone for one scope and puts UTC back on the way out,
// which the other tests rely on. The C library takes a changed TZ into account for certain only
// after tzset.
class LocalTimeZone {
  public:
    explicit LocalTimeZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalTimeZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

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
        // Month, day and hour are written without a leading zero, minutes and seconds with two
        // digits.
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
    // Dropping the fraction means rounding down, not towards zero: -0.5 belongs to second -1, so
    // cutting it to 0 would give the wrong year and the stamp that means none.
    EXPECT_EQ(FormatTimeForApp(-0.5), QStringLiteral("12/31/2000 23:59:59"));
}

TEST(TimeStamp, WritesAndReadsBackInBothOrders) {
    const double stamps[] = {StampOf(2017, 12, 25, 13, 5, 9), StampOf(2001, 1, 1, 0, 0, 1),
                             StampOf(1999, 2, 28, 23, 59, 59), StampOf(2040, 7, 4, 12, 0, 0)};
    for (const char* name : {"en_US", "en_GB", "C"}) {
        DateOrderLocale locale(name);
        for (const double stamp : stamps) {
            // Comparing doubles exactly is right here, since whole seconds of this size have an
            // exact representation.
            EXPECT_EQ(ParseDateAndTime(FormatTimeForApp(stamp)), stamp) << name << " " << stamp;
        }
    }
}

TEST(TimeStamp, ReadsNumbersSeparatedByAnything) {
    DateOrderLocale locale("en_US");
    // Reading takes numbers in the order of the locale and ignores what separates them. A
    // lower-case "pm" adds twelve hours except to 12, "am" turns 12 into 0, and "PM" has no
    // effect. Numbers out of range carry over: month 13 of 2017 is January 2018, month 0 is
    // December 2016.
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
        {"1/2/2017 1:02:03 PM", StampOf(2017, 1, 2, 1, 2, 3)},
        {"1/2/2017 1:02:03   pm", StampOf(2017, 1, 2, 13, 2, 3)},
        // The "p" ends the seconds and leaves one character: too few.
        {"1/2/2017 1:02:03pm", StampOf(2017, 1, 2, 1, 2, 3)},
        // A number cut off by the end of the text is dropped unless it is the seconds.
        {"1/2/2017 13:05", StampOf(2017, 1, 2, 13, 0, 0)},
        {"1/2/2017 13:05 ", StampOf(2017, 1, 2, 13, 5, 0)},
        // Fields past their range carry over as the calendar does.
        {"13/1/2017 0:00:00", StampOf(2018, 1, 1, 0, 0, 0)},
        {"0/1/2017 0:00:00", StampOf(2016, 12, 1, 0, 0, 0)},
        {"1/32/2017 0:00:00", StampOf(2017, 2, 1, 0, 0, 0)},
        {"1/2/2017 24:00:00", StampOf(2017, 1, 3, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDateAndTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(TimeStamp, ReadsDayFirstWhereDatesAreWrittenDayFirst) {
    DateOrderLocale locale("en_GB");
    EXPECT_EQ(ParseDateAndTime(u"25/12/2017 13:05:09"), StampOf(2017, 12, 25, 13, 5, 9));
}

TEST(TimeStamp, TextThatNamesNoMomentReadsAsZero) {
    DateOrderLocale locale("en_US");
    EXPECT_EQ(ParseDateAndTime(u"1/2/0 1:02:03"), 0.0);
    // The year has far more digits than an integer can hold and must end as 0.0, not as some
    // wrapped date.
    EXPECT_EQ(ParseDateAndTime(u"1/2/99999999999999999999999 1:02:03"), 0.0);
}

TEST(TimeStamp, UsesTheLocalTimeZone) {
    DateOrderLocale locale("en_US");
    LocalTimeZone zone("America/New_York");
    // In December New York is five hours behind UTC, so 13:05:09 is written as 8:05:09 and has to
    // be read back with the same shift.
    const double stamp = StampOf(2017, 12, 25, 13, 5, 9);
    EXPECT_EQ(FormatTimeForApp(stamp), QStringLiteral("12/25/2017 8:05:09"));
    EXPECT_EQ(ParseDateAndTime(u"12/25/2017 8:05:09"), stamp);
}

}  // namespace
