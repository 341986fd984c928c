#pragma once

#include "foundation/dates/day_index.h"

#include <QString>
#include <QStringView>

#include <optional>

// A moment as seconds since 2001-01-01 00:00:00 UTC; 0 means none.
//
// Text form: the day as FormatDayIndex writes it unpadded, a space and the
// 24-hour local time, "12/25/2017 13:05:09"; "-" for none.
QString FormatTimeForApp(double timeStamp);
// The same with the day in the locale-free form "yyyymmdd", as files keep it:
// "20171225 13:05:09". ParseDateAndTime reads both.
QString FormatTimeForFile(double timeStamp);
// The same text written at out, which has room for kTimeTextRoom characters;
// answers the end. For writers of many rows, without a string per row.
constexpr int kTimeTextRoom = 64;
char16_t* WriteTimeForFile(char16_t* out, double timeStamp);

// The latest time stamp whose date, in any time zone, a day index holds.
double LastDayIndexTimeStamp();

// Reads the first three numbers of the text as month, day and year (day and
// month, or year, month and day, in the locale's order), then the time when
// digits follow: hours and minutes, perhaps the seconds, parted by ":" or
// ".", then perhaps "am" or "pm" and a zone ("Z", "UTC", "+01:00", "-0500"),
// which move the moment from that zone's time to the moment it names. A year
// of two digits is one of this century, and year first the year has four. A
// date alone is its midnight; text that names no moment (without a whole
// date, with a field outside its range, a time without its minutes or with
// anything else after it, digits of another script) gives 0. Text that
// begins with an 8-digit "yyyymmdd" or a "yyyy-mm-dd" day is read in that
// form, whatever the order; a "T" may stand between it and the time. Blanks
// around the text are left out, and a local time the clocks skip (2:30 as
// summer time begins) is read with the offset in force before the skip.
double ParseDateAndTime(QStringView text);
// The same in the order given; nothing for text that names no moment ("-" and
// the empty text give 0).
std::optional<double> ReadDateAndTime(QStringView text, DateOrder order);
// Whether the text reads alike in every order: none, or a raw or dashed day.
bool IsLocaleFreeTimeText(QStringView text);

// Both look up the offset of local time from UTC once per week and keep it a
// few seconds, in each thread. This drops what every thread keeps, for use
// right after the time zone changed.
void ForgetTimeZoneOffsets();
