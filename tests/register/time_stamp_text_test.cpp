/*
 * Checks the writing and reading of time stamps against the general formatter and parser, over
 * many stamps, zones and locales. Each test first sets a locale and a zone through scoped objects,
 * then compares text and number for each sample. Stamps count seconds from the start of 2001 in
 * UTC, and 0 stands for no moment, written as a dash. A few literal texts pin the results down
 * apart from the general way.
 */
#include "register/time_stamp_text.h"

#include "foundation/day_index.h"
#include "foundation/time_stamp.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_locale.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdlib>
#include <ctime>
#include <random>

namespace {

// Runs the test's body in another time zone of the C library, which local
// time follows, and goes back to the previous zone afterwards.
class ScopedTimeZone {
  public:
    // The old zone is copied before the body runs apply, which overwrites the variable.
    explicit ScopedTimeZone(const char* zone) : previous_(qgetenv("TZ")) { apply(zone); }
    // An unset variable is read as an empty array, so it is unset again here; an empty TZ would
    // mean UTC to the C library.
    ~ScopedTimeZone() { apply(previous_.isEmpty() ? nullptr : previous_.constData()); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    static void apply(const char* zone) {
        if (zone) {
            setenv("TZ", zone, 1);
        } else {
            unsetenv("TZ");
        }
        // The C library must reread TZ before the offsets are forgotten, so that later lookups
        // start from the new zone.
        tzset();
        ForgetTimeZoneOffsets();
    }

    QByteArray previous_;
};

void ExpectSameAsTheGeneralWay(uint64_t stamp) {
    const QString general = FormatTimeForApp(double(stamp));
    ASSERT_EQ(TimeStampText(stamp), general) << stamp;
    // Compared with the parser's result and not with the stamp, since an hour repeated when clocks
    // go back gives two stamps the same text.
    EXPECT_EQ(TimeStampOfText(general), uint64_t(ParseDateAndTime(general))) << general.toStdString();
}

// Stamps around changes of the offset in 2024 and 2025 in the northern and the
// southern hemisphere, and a spread over the years a register covers.
std::vector<uint64_t> SampleStamps() {
    std::vector<uint64_t> stamps;
    const int64_t changes[] = {763196400, 783756000, 765025200, 749908800, 733464000, 733287600};
    for (int64_t change : changes) {
        // Covers 25 hours to each side in steps of seven and a half minutes, 401 stamps per
        // change.
        for (int64_t delta = -90000; delta <= 90000; delta += 450) {
            stamps.push_back(uint64_t(change + delta));
        }
    }
    // The fixed seed gives the same stamps on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 4000; ++i) {
        // Adding 1 keeps out 0, which has no date to format.
        stamps.push_back(random() % 900000000 + 1);
    }
    return stamps;
}

TEST(TimeStampText, MatchesTheGeneralTextInEveryZone) {
    testing_support::ScopedLocale locale(QStringLiteral("en_US"), RereadDateOrder);
    {
        ScopedTimeZone scope("America/New_York");
        // One second past midnight UTC is 19:00:01 the evening before in New York, five hours
        // behind.
        ASSERT_EQ(TimeStampText(1), QStringLiteral("12/31/2000 19:00:01"));
    }
    for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                             "Asia/Kolkata", "Africa/Casablanca"}) {
        ScopedTimeZone scope(zone);
        for (uint64_t stamp : SampleStamps()) {
            ExpectSameAsTheGeneralWay(stamp);
            // A fatal assertion leaves only the helper, so the loop has to stop itself.
            if (HasFatalFailure()) {
                FAIL() << zone;
            }
        }
    }
}

TEST(TimeStampText, DayFirstLocales) {
    testing_support::ScopedLocale locale(QStringLiteral("en_GB"), RereadDateOrder);
    ScopedTimeZone scope("Europe/London");
    for (uint64_t stamp : SampleStamps()) {
        ExpectSameAsTheGeneralWay(stamp);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(TimeStampText, OtherFormsAndNoMoment) {
    testing_support::ScopedLocale locale(QStringLiteral("en_US"), RereadDateOrder);
    ScopedTimeZone scope("UTC");
    EXPECT_EQ(TimeStampText(0), QStringLiteral("-"));
    EXPECT_EQ(TimeStampOfText(u"-"), 0u);
    EXPECT_EQ(TimeStampOfText(u""), 0u);
    // One second before the count starts would be negative, and reads as 0.
    EXPECT_EQ(TimeStampOfText(u"12/31/2000 23:59:59"), 0u);
    EXPECT_EQ(TimeStampOfText(u"1/1/2001 0:00:01"), 1u);
    // Forms the writer never makes still read as the general reader reads them.
    for (const char16_t* text : {u"12/25/2017 1:05:09 pm", u"13/25/2017 13:05:09", u"12/25/2017 13:05",
                                 u"2/30/2024 10:00:00", u"12/25/17 13:05:09"}) {
        // The general reader's result is raised to at least 0 before the cast, as a negative
        // double has no defined unsigned value.
        EXPECT_EQ(TimeStampOfText(text), uint64_t(std::max(0.0, ParseDateAndTime(text))))
            << QString::fromUtf16(text).toStdString();
    }
}

}  // namespace
