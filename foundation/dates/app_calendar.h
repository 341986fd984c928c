#pragma once

#include <QDateTime>
#include <QLocale>

#include <cstdint>

// The locale and time zone every date, time and amount of the program is read
// and written in: the user's locale, and the user's time zone with the 2001
// reference date of time stamps. The calendar's fields are Gregorian, as
// QDate counts and as the kernel's g_calendar is; no kernel global offers the
// locale or the time zone, so they come from here.

// Seconds from 1970-01-01 to 2001-01-01 UTC, the reference date of time stamps.
inline constexpr int64_t kReferenceDateOffset = 978307200;

// The locale whose date order and money format the program follows.
QLocale AppLocale();

// The moment in the application calendar's time zone.
QDateTime AppCalendarDateTime(const QDateTime& moment);

// A time stamp (seconds since 2001-01-01 UTC) as a moment of the application calendar.
QDateTime DateTimeForTimeStamp(double timeStamp);

// The time stamp of a moment; 0 for an invalid one.
double TimeStampForDateTime(const QDateTime& moment);
