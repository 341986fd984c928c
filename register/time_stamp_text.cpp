#include "register/time_stamp_text.h"

#include "foundation/app_calendar.h"
#include "foundation/day_index.h"
#include "foundation/decimal_writer.h"
#include "foundation/time_stamp.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <limits>
#include <optional>
#include <unordered_map>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int32_t kChangingOffset = std::numeric_limits<int32_t>::min();
// Kept offsets are forgotten after this long, so a change of the system's
// time zone is followed soon.
constexpr auto kOffsetLifetime = std::chrono::seconds(5);

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Days since 1970-01-01 of a Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

DayIndex DayIndexFromDays(int64_t days) {
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth + (shiftedMonth < 10 ? 3 : -9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return DayIndex(year * 10000 + month * 100 + day);
}

// Offsets of local time kept per day: by UTC day for writing, by local day for
// reading; kChangingOffset for a day on which the offset changes.
class OffsetCache {
  public:
    static OffsetCache& shared() {
        static OffsetCache cache;
        return cache;
    }

    std::optional<int32_t> forUtcDay(int64_t day) {
        return lookup(utcDays_, day, [day] {
            const int32_t first = OffsetAtUtc(day * kSecondsPerDay);
            return first == OffsetAtUtc(day * kSecondsPerDay + kSecondsPerDay - 1) ? first : kChangingOffset;
        });
    }

    std::optional<int32_t> forLocalDay(int64_t day) {
        return lookup(localDays_, day, [day] {
            const QDate date = QDate(1970, 1, 1).addDays(day);
            const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
            const QDateTime last(date, QTime(23, 59, 59), Qt::LocalTime);
            const bool uniform =
                midnight.time() == QTime(0, 0) && midnight.offsetFromUtc() == last.offsetFromUtc();
            return uniform ? midnight.offsetFromUtc() : kChangingOffset;
        });
    }

    void clear() {
        utcDays_.clear();
        localDays_.clear();
    }

  private:
    static int32_t OffsetAtUtc(int64_t secondsSince1970) {
        return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime).offsetFromUtc();
    }

    template <class Compute>
    std::optional<int32_t> lookup(std::unordered_map<int64_t, int32_t>& days, int64_t day, Compute compute) {
        const auto now = std::chrono::steady_clock::now();
        if (now - filled_ > kOffsetLifetime) {
            clear();
            filled_ = now;
        }
        auto found = days.find(day);
        if (found == days.end()) {
            found = days.emplace(day, compute()).first;
        }
        if (found->second == kChangingOffset) {
            return std::nullopt;
        }
        return found->second;
    }

    std::unordered_map<int64_t, int32_t> utcDays_;
    std::unordered_map<int64_t, int32_t> localDays_;
    std::chrono::steady_clock::time_point filled_{};
};

// Reads up to maxDigits digits at i; nullopt without a digit.
std::optional<int64_t> ReadNumber(QStringView text, qsizetype* i, int maxDigits) {
    int64_t number = 0;
    int count = 0;
    while (*i < text.size() && count < maxDigits && text[*i] >= u'0' && text[*i] <= u'9') {
        number = number * 10 + (text[*i].unicode() - u'0');
        ++*i;
        ++count;
    }
    if (count == 0) {
        return std::nullopt;
    }
    return number;
}

bool Skip(QStringView text, qsizetype* i, char16_t separator) {
    if (*i < text.size() && text[*i] == separator) {
        ++*i;
        return true;
    }
    return false;
}

struct LocalMoment {
    int64_t day;  // since 1970-01-01
    int64_t second;
};

// "m/d/yyyy h:mm:ss" (day first where the locale writes it so) with every
// field in range; anything else is left to the general reader.
std::optional<LocalMoment> ReadWrittenForm(QStringView text) {
    qsizetype i = 0;
    std::optional<int64_t> n[6];
    const char16_t separators[6] = {u'/', u'/', u' ', u':', u':', 0};
    const int widths[6] = {2, 2, 4, 2, 2, 2};
    for (int field = 0; field < 6; ++field) {
        n[field] = ReadNumber(text, &i, widths[field]);
        if (!n[field] || (separators[field] && !Skip(text, &i, separators[field]))) {
            return std::nullopt;
        }
    }
    const bool dayFirst = IsDayFirstLocale();
    const int64_t month = dayFirst ? *n[1] : *n[0];
    const int64_t day = dayFirst ? *n[0] : *n[1];
    const int64_t year = *n[2];
    if (i != text.size() || year < 1900 || month < 1 || month > 12 || day < 1 ||
        day > LastDayOfMonth(DayIndex(year * 10000 + month * 100 + 1)) || *n[3] > 23 || *n[4] > 59 ||
        *n[5] > 59) {
        return std::nullopt;
    }
    return LocalMoment{DaysFromCivil(year, month, day), *n[3] * 3600 + *n[4] * 60 + *n[5]};
}

uint64_t WholeSeconds(double stamp) {
    return stamp > 0 ? uint64_t(stamp) : 0;
}

}  // namespace

QString TimeStampText(uint64_t stamp) {
    if (stamp == 0) {
        return QStringLiteral("-");
    }
    const int64_t utc = int64_t(stamp) + kReferenceDateOffset;
    const std::optional<int32_t> offset = OffsetCache::shared().forUtcDay(FloorDiv(utc, kSecondsPerDay));
    if (!offset) {
        return FormatTimeForApp(double(stamp));
    }
    const int64_t local = utc + *offset;
    const int64_t second = local - FloorDiv(local, kSecondsPerDay) * kSecondsPerDay;
    char16_t buffer[64];
    char16_t* end = WriteDayIndex(buffer, DayIndexFromDays(FloorDiv(local, kSecondsPerDay)), false);
    *end++ = u' ';
    end = WriteDecimal(end, second / 3600);
    *end++ = u':';
    end = WriteDecimal(end, second / 60 % 60, 2);
    *end++ = u':';
    end = WriteDecimal(end, second % 60, 2);
    return StringFromBuffer(buffer, end);
}

uint64_t TimeStampOfText(QStringView text) {
    if (const std::optional<LocalMoment> moment = ReadWrittenForm(text)) {
        if (const std::optional<int32_t> offset = OffsetCache::shared().forLocalDay(moment->day)) {
            const int64_t utc = moment->day * kSecondsPerDay + moment->second - *offset;
            return WholeSeconds(double(utc - kReferenceDateOffset));
        }
    }
    return WholeSeconds(ParseDateAndTime(text));
}

void ForgetTimeZoneOffsets() {
    OffsetCache::shared().clear();
}
