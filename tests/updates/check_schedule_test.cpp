#include "updates/check_schedule.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace {

QDateTime At(int year, int month, int day, int hour = 12, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

int64_t Seconds(const QDateTime& moment) {
    return moment.toSecsSinceEpoch();
}

TEST(UpdateCheckDueTest, WithoutALastCheckItIsDue) {
    EXPECT_TRUE(UpdateCheckDue(std::nullopt, false, At(2025, 3, 4)));
    EXPECT_TRUE(UpdateCheckDue(std::nullopt, true, At(2025, 3, 4)));
}

TEST(UpdateCheckDueTest, WeeklyCountsWholeDaysFromMidnight) {
    // Monday 3 March 2025, 23:59.
    const int64_t last = Seconds(At(2025, 3, 3, 23, 59));
    EXPECT_FALSE(UpdateCheckDue(last, false, At(2025, 3, 9, 23, 59)));  // Sunday
    EXPECT_TRUE(UpdateCheckDue(last, false, At(2025, 3, 10, 0, 0)));    // the next Monday
    EXPECT_TRUE(UpdateCheckDue(last, false, At(2025, 4, 10)));
}

TEST(UpdateCheckDueTest, MonthlyAddsACalendarMonth) {
    const int64_t last = Seconds(At(2025, 1, 31, 8));
    EXPECT_FALSE(UpdateCheckDue(last, true, At(2025, 2, 27)));
    EXPECT_TRUE(UpdateCheckDue(last, true, At(2025, 2, 28, 0, 1)));
    EXPECT_FALSE(UpdateCheckDue(Seconds(At(2025, 3, 15)), true, At(2025, 4, 14)));
    EXPECT_TRUE(UpdateCheckDue(Seconds(At(2025, 3, 15)), true, At(2025, 4, 15)));
}

TEST(StoredCheckTimeTest, OnlyPlainNumbersUpToNowCount) {
    const QDateTime now = At(2025, 3, 4);
    EXPECT_EQ(StoredCheckTime(QString::number(Seconds(now) - 60), now), Seconds(now) - 60);
    EXPECT_EQ(StoredCheckTime(QStringLiteral(" 1700000000 "), now), 1700000000);
    for (const char* text : {"", "0", "abc", "12x", "-5", "1e9", "99999999999999999999999"}) {
        EXPECT_FALSE(StoredCheckTime(QString::fromLatin1(text), now)) << text;
    }
    // A check "in the future" (a clock set back) would stop checks for good.
    EXPECT_FALSE(StoredCheckTime(QString::number(Seconds(now) + 86400), now));
}

TEST(StoredDayIndexTest, InvalidOrFutureDaysCountAsNone) {
    EXPECT_EQ(StoredDayIndex(QStringLiteral("20250304"), 20250304), 20250304);
    EXPECT_EQ(StoredDayIndex(QStringLiteral("20250301"), 20250304), 20250301);
    EXPECT_EQ(StoredDayIndex(QStringLiteral("20250305"), 20250304), 0);
    EXPECT_EQ(StoredDayIndex(QStringLiteral("20251399"), 20260101), 0);
    EXPECT_EQ(StoredDayIndex(QStringLiteral("yesterday"), 20250304), 0);
    EXPECT_EQ(StoredDayIndex(QString(), 20250304), 0);
}

TEST(StoredNewsDateTest, AnyValidDayCountsAFutureOneToo) {
    EXPECT_EQ(StoredNewsDate(QStringLiteral("20250304")), 20250304);
    EXPECT_EQ(StoredNewsDate(QStringLiteral("20991212")), 20991212);
    for (const char* text : {"", "0", "yesterday", "20251399", "20250230", "-20250304", "99999999999"}) {
        EXPECT_EQ(StoredNewsDate(QString::fromLatin1(text)), 0) << text;
    }
}

}  // namespace
