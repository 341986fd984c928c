#include "foundation/dates/day_index.h"

#include "foundation/dates/app_calendar.h"
#include "foundation/strings/char_types.h"
#include "foundation/strings/decimal_writer.h"
#include "foundation/strings/string_helpers.h"
#include "platform/lenient_number.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// February holds 29; LastDayOfMonth applies the leap-year rule.
constexpr uint32_t kDaysInMonth[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The last year whose every date fits a day index.
constexpr int64_t kLastYear = std::numeric_limits<DayIndex>::max() / 10000;
static_assert(std::numeric_limits<DayIndex>::max() % 10000 >= 1231);

constexpr int8_t kNotTested = 23;
int8_t ukDateFormat = kNotTested;

enum class DateFault { None, Raw, Dashed, NotMonthDayYear, NotDayMonthYear, Month, Day, Year, BeyondEnd };

QString ReasonText(DateFault fault) {
    switch (fault) {
        case DateFault::Raw:
            return QStringLiteral("invalid raw date (yyyymmdd)");
        case DateFault::Dashed:
            return QStringLiteral("invalid date (yyyy-mm-dd)");
        case DateFault::NotMonthDayYear:
            return QStringLiteral("not in month/day/year format");
        case DateFault::NotDayMonthYear:
            return QStringLiteral("not in day/month/year format");
        case DateFault::Month:
            return QStringLiteral("invalid month value");
        case DateFault::Day:
            return QStringLiteral("invalid day value");
        case DateFault::Year:
            return QStringLiteral("invalid year value");
        case DateFault::BeyondEnd:
            return QStringLiteral("day is beyond the end of that month");
        case DateFault::None:
            break;
    }
    return QString();
}

struct DateFields {
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
};

bool IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t DaysInMonth(int64_t year, int64_t month) {
    if (month < 0 || month > 12) {
        return 0;
    }
    if (month == 2 && !IsLeapYear(year)) {
        return 28;
    }
    return kDaysInMonth[month];
}

// A part made only of decimal digits; an empty part reads as 0. Parts longer
// than 9 digits are refused rather than wrapped into a small number.
bool ExtractValidInteger(QStringView part, uint64_t* value) {
    if (part.size() > 9) {
        return false;
    }
    uint64_t result = 0;
    for (const QChar c : part) {
        if (!IsAsciiDigit(c)) {
            return false;
        }
        result = result * 10 + (c.unicode() - u'0');
    }
    *value = result;
    return true;
}

bool IsInDateRange(const DateFields& f) {
    return f.year >= 1900 && f.year <= 3000 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= kDaysInMonth[f.month];
}

DateFault ReadRawDate(QStringView text, DateFields* f) {
    uint64_t year = 0, month = 0, day = 0;
    if (!ExtractValidInteger(text.mid(0, 4), &year) || !ExtractValidInteger(text.mid(4, 2), &month) ||
        !ExtractValidInteger(text.mid(6, 2), &day)) {
        return DateFault::Raw;
    }
    *f = {static_cast<int64_t>(year), static_cast<int64_t>(month), static_cast<int64_t>(day)};
    return IsInDateRange(*f) ? DateFault::None : DateFault::Raw;
}

DateFault ReadDashedDate(QStringView text, DateFields* f) {
    const qsizetype first = text.indexOf(u'-');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'-', first + 1);
    if (second < 0 || text.indexOf(u'-', second + 1) >= 0) {
        return DateFault::Dashed;
    }
    f->year = LenientInteger(text.first(first));
    f->month = LenientInteger(text.sliced(first + 1, second - first - 1));
    f->day = LenientInteger(text.sliced(second + 1));
    return IsInDateRange(*f) ? DateFault::None : DateFault::Dashed;
}

DateFault ReadYearPart(QStringView part, int64_t* year) {
    uint64_t value = 0;
    if (!ExtractValidInteger(part, &value)) {
        return DateFault::Year;
    }
    if (value < 100) {
        *year = static_cast<int64_t>(value) + 100 * (DayIndexForToday() / 10000 / 100);
        return DateFault::None;
    }
    if (value < 1900 || value > 3000) {
        return DateFault::Year;
    }
    *year = static_cast<int64_t>(value);
    return DateFault::None;
}

DateFault ReadSlashDate(QStringView text, bool dayFirst, DateFields* f) {
    const qsizetype first = text.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'/', first + 1);
    if (first < 0 || (second >= 0 && text.indexOf(u'/', second + 1) >= 0)) {
        return dayFirst ? DateFault::NotDayMonthYear : DateFault::NotMonthDayYear;
    }
    const QStringView a = text.first(first);
    const QStringView b = second < 0 ? text.sliced(first + 1) : text.sliced(first + 1, second - first - 1);
    uint64_t month = 0, day = 0;
    if (!ExtractValidInteger(dayFirst ? b : a, &month) || month == 0 || month > 12) {
        return DateFault::Month;
    }
    if (!ExtractValidInteger(dayFirst ? a : b, &day) || day == 0 || day > kDaysInMonth[month]) {
        return DateFault::Day;
    }
    f->month = static_cast<int64_t>(month);
    f->day = static_cast<int64_t>(day);
    if (second < 0) {
        f->year = DayIndexForToday() / 10000;
        return DateFault::None;
    }
    return ReadYearPart(text.sliced(second + 1), &f->year);
}

DateFault ReadDate(QStringView text, DateFields* f) {
    const bool hasSlash = text.contains(u'/');
    if (!hasSlash && text.size() == 8) {
        return ReadRawDate(text, f);
    }
    if (!hasSlash && text.size() == 10) {
        return ReadDashedDate(text, f);
    }
    return ReadSlashDate(text, IsDayFirstLocale(), f);
}

bool IsInDayIndexYears(int64_t year) {
    return year >= 1 && year <= kLastYear;
}

// Moves forward month by month, each step to the first of the next month; false
// once the date leaves the years a day index holds.
bool MoveForward(DateFields* f, int64_t days) {
    while (days >= DaysInMonth(f->year, f->month) - f->day + 1) {
        days -= DaysInMonth(f->year, f->month) - f->day + 1;
        if (++f->month > 12) {
            f->month = 1;
            ++f->year;
        }
        f->day = 1;
        if (!IsInDayIndexYears(f->year)) {
            return false;
        }
    }
    f->day += days;
    return true;
}

// Moves back month by month, each step to the last day of the month before.
bool MoveBackward(DateFields* f, int64_t days) {
    while (f->day + days <= 0) {
        days += f->day;
        if (--f->month < 1) {
            f->month = 12;
            --f->year;
        }
        f->day = DaysInMonth(f->year, f->month);
        if (!IsInDayIndexYears(f->year)) {
            return false;
        }
    }
    f->day += days;
    return true;
}

// 0 for a date whose year a day index cannot hold.
DayIndex DayIndexOfDate(QDate date) {
    if (!date.isValid() || !IsInDayIndexYears(date.year())) {
        return 0;
    }
    return static_cast<DayIndex>(int64_t(date.year()) * 10000 + date.month() * 100 + date.day());
}

}  // namespace

uint32_t LastDayOfMonth(DayIndex day) {
    return static_cast<uint32_t>(DaysInMonth(day / 10000, (day / 100) % 100));
}

DayIndex DayIndexForDate(const QDateTime& date) {
    return DayIndexOfDate(AppCalendarDateTime(date).date());
}

DayIndex DayIndexForDate(double date) {
    return DayIndexOfDate(DateTimeForTimeStamp(date).date());
}

DayIndex DayIndexForToday() {
    return DayIndexForDate(QDateTime::currentDateTime());
}

bool IsDayFirstLocale() {
    if (ukDateFormat == kNotTested) {
        RereadDateOrder();
    }
    return ukDateFormat == 1;
}

void RereadDateOrder() {
    const QString text = AppLocale().toString(QDate(2017, 12, 25), QLocale::ShortFormat);
    ukDateFormat = !text.isEmpty() && text.front() == u'2' ? 1 : 0;
}

char16_t* WriteDayIndex(char16_t* out, DayIndex day, bool padded) {
    if (day >= -9999 && day <= 9999) {
        return WriteText(out, u"<Unknown>");
    }
    const int32_t year = day / 10000;
    const int32_t month = (day / 100) % 100;
    const int32_t dayOfMonth = day % 100;
    const bool dayFirst = IsDayFirstLocale();
    const int width = padded ? 2 : 1;
    out = WriteDecimal(out, dayFirst ? dayOfMonth : month, width);
    *out++ = u'/';
    out = WriteDecimal(out, dayFirst ? month : dayOfMonth, width);
    *out++ = u'/';
    return WriteDecimal(out, year);
}

char16_t* WriteRawDayIndex(char16_t* out, DayIndex day) {
    if (day >= -9999 && day <= 9999) {
        return WriteText(out, u"<Unknown>");
    }
    // Files hold two or three of these per row: the common eight digits by pairs.
    if (day >= 10'000'000 && day <= 99'999'999) {
        out = WriteTwoDigits(out, day / 1'000'000);
        out = WriteTwoDigits(out, day / 10'000 % 100);
        out = WriteTwoDigits(out, day / 100 % 100);
        return WriteTwoDigits(out, day % 100);
    }
    return WriteDecimal(out, day, 8);
}

QString FormatRawDayIndex(DayIndex day) {
    char16_t buffer[16];
    return StringFromBuffer(buffer, WriteRawDayIndex(buffer, day));
}

QString FormatDayIndex(DayIndex day, bool padded) {
    if (day >= -9999 && day <= 9999) {
        return QStringLiteral("<Unknown>");
    }
    char16_t buffer[40];
    return StringFromBuffer(buffer, WriteDayIndex(buffer, day, padded));
}

DayIndex ParseIntoDayIndex(QStringView text, QString* error) {
    if (error) {
        *error = QString();
    }
    if (text.isEmpty() || text == u"?" || isFuzzyEqualToString(text, u"<Unknown>")) {
        return 0;
    }
    DateFields f;
    DateFault fault = ReadDate(text, &f);
    if (fault == DateFault::None && f.day > DaysInMonth(f.year, f.month)) {
        fault = DateFault::BeyondEnd;
    }
    if (fault != DateFault::None) {
        if (error) {
            *error = ReasonText(fault);
        }
        return 0;
    }
    return static_cast<DayIndex>(f.year * 10000 + f.month * 100 + f.day);
}

DayIndex AddToDayIndex(DayIndex index, int32_t months, int32_t days) {
    if (index == 0) {
        return 0;
    }
    // 64-bit fields, so that no amount of months or days overflows on the way.
    DateFields f{index / 10000, (index / 100) % 100 + int64_t(months), index % 100};
    // Bring the month into 1..12, moving whole years.
    const int64_t yearShift = f.month >= 1 ? (f.month - 1) / 12 : -((12 - f.month) / 12);
    f.year += yearShift;
    f.month -= 12 * yearShift;
    if (!IsInDayIndexYears(f.year)) {
        return index;
    }
    f.day = std::min(f.day, DaysInMonth(f.year, f.month));
    const bool moved = days > 0 ? MoveForward(&f, days) : MoveBackward(&f, days);
    if (!moved) {
        return index;
    }
    return static_cast<DayIndex>(f.year * 10000 + f.month * 100 + f.day);
}

QVariant NumberWithDayIndex(DayIndex day) {
    return QVariant::fromValue(static_cast<uint32_t>(day));
}

uint32_t DayIndexValue(const QVariant& number) {
    return static_cast<uint32_t>(number.toLongLong());
}
