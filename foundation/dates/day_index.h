#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

// A calendar date without a time of day: year * 10000 + month * 100 + day
// (25 December 2017 is 20171225). 0 means no date; integer order is date order.
using DayIndex = int32_t;

// Fixed English month names, index month - 1 (log lines, news dates, text variables).
inline constexpr std::array<QStringView, 12> longMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
inline constexpr std::array<QStringView, 12> shortMonthNames = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// The number of days of the month of the index (the day is ignored); 0 for
// month 0 or a month outside 1..12.
uint32_t LastDayOfMonth(DayIndex day);

// The date of a moment in the application calendar; the double is a time stamp
// (seconds since 2001-01-01 UTC). 0 for a moment whose year a day index
// cannot hold.
DayIndex DayIndexForDate(const QDateTime& date);
DayIndex DayIndexForDate(double date);
DayIndex DayIndexForToday();

// The order in which day, month and year are written.
enum class DateOrder : uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };
inline constexpr int kDateOrderCount = 3;

// How typed dates are read: the order of day, month and year and the
// character between them besides "/" (the locale's own, "." or "-"; "/" when
// it has no other), and whether blanks may follow that character, as where
// the locale writes "24. Dezember 2026".
struct DateForm {
    DateOrder order = DateOrder::MonthDayYear;
    char16_t separator = u'/';
    bool blanksAfterSeparator = false;
};

// "m/d/yyyy", "d/m/yyyy" or "yyyy/m/d" in the locale's order; padded gives
// two-digit day and month. "<Unknown>" for -9999..9999.
QString FormatDayIndex(DayIndex day, bool padded);
// The same text written at out; returns the position after it (at most 40 units).
char16_t* WriteDayIndex(char16_t* out, DayIndex day, bool padded);

// The locale-free form files keep: "yyyymmdd", "<Unknown>" for -9999..9999.
QString FormatRawDayIndex(DayIndex day);
char16_t* WriteRawDayIndex(char16_t* out, DayIndex day);

// Reads "yyyymmdd", "yyyy-mm-dd" (one or two digits for month and day) or
// day, month and an optional year in the locale's order, parted by "/" or the
// locale's own separator; without a year, month and day in their order (year
// first: month, then day). A separator that ends the text adds nothing
// ("24/12/" is "24/12"). The separators tell the form, and blanks around
// the text are left out. Empty text, "?" and "<Unknown>" give 0 with no
// error; a failure gives 0 and a short reason through error, which is always
// reset first; text in no form, or with a year where the order has none,
// names the forms the locale reads, and digits of other scripts are named.
DayIndex ParseIntoDayIndex(QStringView text, QString* error = nullptr);
// The same in the form given.
DayIndex ParseIntoDayIndex(QStringView text, DateForm form, QString* error);

// A date as a file keeps it: "yyyymmdd" of any year a day index holds, the
// other forms of ParseIntoDayIndex with "/" in the order given (year first
// only with the year's four digits), and "0" and the texts of no date as 0;
// blanks around the text are left out. Nothing for text that is no date in
// that order.
std::optional<DayIndex> ReadStoredDayIndex(QStringView text, DateOrder order);

// The date moved by whole months (the day clamped to the new month), then by days.
// 0 stays 0; a result before year 1 or past the range of a day index gives the
// input back.
DayIndex AddToDayIndex(DayIndex day, int32_t months, int32_t days);

// The locale's form of dates: the order of day, month and year of its short
// date format, the separator that follows its first field, and whether its
// long format writes a blank after that separator. Read once, at the first use.
DateForm LocaleDateForm();
DateOrder LocaleDateOrder();
// Whether the locale's short date of 25 December 2017 begins with the digit 2,
// the test of day-first locales of earlier releases: it tells which order
// their files took where the locale writes the year first.
bool IsLegacyDayFirstLocale();
// Reads the locale again, after the default locale has been changed.
void RereadDateOrder();

// A day index boxed as an unsigned 32-bit number, and back.
QVariant NumberWithDayIndex(DayIndex day);
uint32_t DayIndexValue(const QVariant& number);
