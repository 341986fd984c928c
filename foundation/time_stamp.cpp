#include "foundation/time_stamp.h"

#include "foundation/app_calendar.h"
#include "foundation/char_types.h"
#include "foundation/day_index.h"
#include "foundation/decimal_writer.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cstdint>

namespace {

// Larger numbers cannot name a moment anyway; capping keeps the sums below in range.
constexpr int64_t kLargestField = 1'000'000'000;

enum Field { kMonth, kDay, kYear, kHour, kMinute, kSecond, kFieldCount };

struct TimeFields {
    int64_t value[kFieldCount] = {1, 1, 1, 0, 0, 0};
};

// After the seconds: the character that ended them, any spaces, then "am" or "pm".
void ApplyDayHalf(QStringView text, qsizetype i, int64_t* hour) {
    ++i;
    while (i < text.size() && text[i] == u' ') {
        ++i;
    }
    if (text.size() - i < 2) {
        return;
    }
    const QStringView half = text.sliced(i, 2);
    if (half == u"pm" && *hour != 12) {
        *hour += 12;
    } else if (half == u"am" && *hour == 12) {
        *hour = 0;
    }
}

TimeFields ReadFields(QStringView text) {
    static constexpr Field kMonthFirst[kFieldCount] = {kMonth, kDay, kYear, kHour, kMinute, kSecond};
    static constexpr Field kDayFirst[kFieldCount] = {kDay, kMonth, kYear, kHour, kMinute, kSecond};
    const Field* order = IsDayFirstLocale() ? kDayFirst : kMonthFirst;
    TimeFields fields;
    int count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < kFieldCount) {
        if (!IsAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        int64_t number = 0;
        for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
            number = std::min(number * 10 + (text[i].unicode() - u'0'), kLargestField);
        }
        // A number cut off by the end of the text is only taken as the seconds.
        if (i == text.size() && count != kSecond) {
            break;
        }
        fields.value[order[count++]] = number;
        if (count == kFieldCount && i < text.size()) {
            ApplyDayHalf(text, i, &fields.value[kHour]);
        }
    }
    return fields;
}

// Puts the fields together as the calendar does: values past their range carry
// into the next larger field (month 13 is January of the next year).
QDateTime MomentOf(const TimeFields& fields) {
    // Month 0 is December of the year before.
    const int64_t monthsFromJanuary = fields.value[kMonth] - 1;
    const int64_t yearShift = monthsFromJanuary < 0 ? -1 : monthsFromJanuary / 12;
    const int64_t year = fields.value[kYear] + yearShift;
    const int month = static_cast<int>(monthsFromJanuary - 12 * yearShift) + 1;
    const QDate firstOfMonth(static_cast<int>(year), month, 1);
    if (!firstOfMonth.isValid()) {
        return QDateTime();
    }
    const QDate date = firstOfMonth.addDays(fields.value[kDay] - 1);
    if (!date.isValid()) {
        return QDateTime();
    }
    const int64_t seconds = fields.value[kHour] * 3600 + fields.value[kMinute] * 60 + fields.value[kSecond];
    if (seconds < 86400) {
        const int s = static_cast<int>(seconds);
        return QDateTime(date, QTime(s / 3600, s / 60 % 60, s % 60), Qt::LocalTime);
    }
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).addSecs(seconds);
}

}  // namespace

QString FormatTimeForApp(double timeStamp) {
    if (timeStamp == 0.0) {
        return QStringLiteral("-");
    }
    const QDateTime moment = DateTimeForTimeStamp(timeStamp);
    const QTime time = moment.time();
    char16_t buffer[64];
    char16_t* end = WriteDayIndex(buffer, DayIndexForDate(moment), false);
    *end++ = u' ';
    end = WriteDecimal(end, time.hour());
    *end++ = u':';
    end = WriteDecimal(end, time.minute(), 2);
    *end++ = u':';
    end = WriteDecimal(end, time.second(), 2);
    return StringFromBuffer(buffer, end);
}

double ParseDateAndTime(QStringView text) {
    if (text.isEmpty() || text == u"-") {
        return 0.0;
    }
    return TimeStampForDateTime(MomentOf(ReadFields(text)));
}
