/*
 * Reads the stored dates of the automatic checks and decides whether the next check is due, taking
 * unreadable text as no date.
 */
#include "updates/check_schedule.h"

#include "foundation/dates/app_calendar.h"
#include "updates/decimal_text.h"

#include <QDate>

#include <limits>

namespace {

// Eighteen digits stay below the int64_t limit of about 9.22e18.
constexpr qsizetype kMaxStoredDigits = 18;

std::optional<int64_t> DecimalNumber(const QString& text) {
    return DecimalValue(QStringView(text).trimmed(), kMaxStoredDigits);
}

QDate CalendarDay(const QDateTime& moment) {
    return AppCalendarDateTime(moment).date();
}

}  // namespace

std::optional<int64_t> StoredCheckTime(const QString& text, const QDateTime& now) {
    const std::optional<int64_t> seconds = DecimalNumber(text);
    if (!seconds || *seconds == 0 || *seconds > now.toSecsSinceEpoch()) {
        return std::nullopt;
    }
    return seconds;
}

bool UpdateCheckDue(std::optional<int64_t> lastCheckSeconds, bool monthly, const QDateTime& now) {
    if (!lastCheckSeconds) {
        return true;
    }
    const QDate last = CalendarDay(QDateTime::fromSecsSinceEpoch(*lastCheckSeconds, Qt::UTC));
    // addMonths() stops at the end of a shorter month: a check on 31 January is due again on the
    // last day of February.
    const QDate due = monthly ? last.addMonths(1) : last.addDays(7);
    return CalendarDay(now) >= due;
}

DayIndex StoredDayIndex(const QString& text, DayIndex today) {
    const DayIndex day = StoredNewsDate(text);
    return day <= today ? day : 0;
}

DayIndex StoredNewsDate(const QString& text) {
    const std::optional<int64_t> value = DecimalNumber(text);
    // The bound is tested before the cast, which could otherwise turn a large number into a
    // valid-looking date.
    if (!value || *value > std::numeric_limits<DayIndex>::max()) {
        return 0;
    }
    const auto day = static_cast<DayIndex>(*value);
    // 20240315 splits into year 2024, month 3 and day 15.
    const QDate date(day / 10000, day / 100 % 100, day % 100);
    return date.isValid() ? day : 0;
}
