#pragma once

#include "foundation/dates/day_index.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// When the automatic checks are due. Stored dates that are not plain
// numbers, or that lie in the future, count as none, so a damaged setting or
// a clock set back never stops the checks for good. The date of the newest
// news shown is no such time: it is read as stored (StoredNewsDate).

// The time of the last successful update check from its stored text (whole
// seconds since 1970); nothing when the text is no such time up to now.
std::optional<int64_t> StoredCheckTime(const QString& text, const QDateTime& now);

// Due when there is no last check, or when today (at midnight, in the
// application calendar) is not earlier than the last check's day plus 7 days,
// or plus one calendar month when monthly.
bool UpdateCheckDue(std::optional<int64_t> lastCheckSeconds, bool monthly, const QDateTime& now);

// A stored day index from its text; 0 when it is not a valid date up to today.
DayIndex StoredDayIndex(const QString& text, DayIndex today);

// The date of the newest news item shown, from its text: any valid date, one
// after today too, which the news checker counts as seen ahead of its day
// (news_updater.cpp). 0 when it is not a valid date.
DayIndex StoredNewsDate(const QString& text);
