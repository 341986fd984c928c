#include "register/time_stamp_text.h"

#include "foundation/app_calendar.h"
#include "foundation/day_index.h"
#include "foundation/decimal_writer.h"
#include "foundation/time_stamp.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <iterator>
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
// reading. A week whose offset is the same at both ends is taken as one span
// (no zone changes its offset twice within a week); only the days of a week
// with a change are looked at one by one. Every look-up of the system's local
// time costs a check of its zone file, so they are kept few.
class OffsetCache {
  public:
    static OffsetCache& shared() {
        static OffsetCache cache;
        return cache;
    }

    std::optional<int32_t> forUtcDay(int64_t day) {
        return lookup(utc_, day, [](int64_t first, int64_t last) {
            const int32_t offset = OffsetAtUtc(first * kSecondsPerDay);
            return offset == OffsetAtUtc(last * kSecondsPerDay + kSecondsPerDay - 1) ? offset
                                                                                     : kChangingOffset;
        });
    }

    std::optional<int32_t> forLocalDay(int64_t day) {
        return lookup(local_, day, [](int64_t first, int64_t last) {
            const QDate epoch(1970, 1, 1);
            const QDateTime start(epoch.addDays(first), QTime(0, 0), Qt::LocalTime);
            const QDateTime end(epoch.addDays(last), QTime(23, 59, 59), Qt::LocalTime);
            const bool uniform = start.time() == QTime(0, 0) && start.offsetFromUtc() == end.offsetFromUtc();
            return uniform ? start.offsetFromUtc() : kChangingOffset;
        });
    }

    void clear() {
        utc_ = {};
        local_ = {};
        lookups_ = 0;
        lastLength_ = -1;
    }

    // The change time of a row is most often its entry time again: the last
    // text read is kept with its value.
    std::optional<uint64_t> lastReading(QStringView text) const {
        if (text.size() != lastLength_ || lastDayFirst_ != IsDayFirstLocale() ||
            !std::equal(text.utf16(), text.utf16() + text.size(), lastText_)) {
            return std::nullopt;
        }
        return lastValue_;
    }

    void setLastReading(QStringView text, uint64_t value) {
        if (text.size() <= qsizetype(std::size(lastText_))) {
            std::copy(text.utf16(), text.utf16() + text.size(), lastText_);
            lastLength_ = text.size();
            lastDayFirst_ = IsDayFirstLocale();
            lastValue_ = value;
        }
    }

  private:
    static constexpr int64_t kDaysPerSpan = 7;

    struct Days {
        std::unordered_map<int64_t, int32_t> weeks;
        std::unordered_map<int64_t, int32_t> days;
        // The last answer: rows of one register come in runs of nearby days.
        int64_t lastDay = std::numeric_limits<int64_t>::min();
        int32_t lastOffset = kChangingOffset;
    };

    static int32_t OffsetAtUtc(int64_t secondsSince1970) {
        return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime).offsetFromUtc();
    }

    // compute(first day, last day) gives the offset of the span or kChangingOffset.
    template <class Compute>
    std::optional<int32_t> lookup(Days& cache, int64_t day, Compute compute) {
        // The clock is read now and then, not at every look-up.
        if (++lookups_ % 256 == 1) {
            const auto now = std::chrono::steady_clock::now();
            if (now - filled_ > kOffsetLifetime) {
                clear();
                filled_ = now;
            }
        }
        if (day == cache.lastDay) {
            return cache.lastOffset == kChangingOffset ? std::nullopt
                                                       : std::optional<int32_t>(cache.lastOffset);
        }
        const int64_t week = FloorDiv(day, kDaysPerSpan);
        auto found = cache.weeks.find(week);
        if (found == cache.weeks.end()) {
            found = cache.weeks
                        .emplace(week, compute(week * kDaysPerSpan, week * kDaysPerSpan + kDaysPerSpan - 1))
                        .first;
        }
        if (found->second == kChangingOffset) {
            found = cache.days.find(day);
            if (found == cache.days.end()) {
                found = cache.days.emplace(day, compute(day, day)).first;
            }
        }
        cache.lastDay = day;
        cache.lastOffset = found->second;
        if (found->second == kChangingOffset) {
            return std::nullopt;
        }
        return found->second;
    }

    Days utc_;
    Days local_;
    std::chrono::steady_clock::time_point filled_{};
    uint64_t lookups_ = 0;
    char16_t lastText_[32] = {};
    qsizetype lastLength_ = -1;
    bool lastDayFirst_ = false;
    uint64_t lastValue_ = 0;
};

// Reads up to maxDigits digits at *at, then the separator (0: the end of the
// text); false when either is missing.
bool ReadField(const char16_t** at, const char16_t* end, int maxDigits, char16_t separator, int64_t* number) {
    const char16_t* p = *at;
    const char16_t* const first = p;
    int64_t value = 0;
    while (p < end && p - first < maxDigits && *p >= u'0' && *p <= u'9') {
        value = value * 10 + (*p++ - u'0');
    }
    if (p == first || (separator ? p == end || *p++ != separator : p != end)) {
        return false;
    }
    *at = p;
    *number = value;
    return true;
}

struct LocalMoment {
    int64_t day;  // since 1970-01-01
    int64_t second;
};

// "m/d/yyyy h:mm:ss" (day first where the locale writes it so) with every
// field in range; anything else is left to the general reader.
std::optional<LocalMoment> ReadWrittenForm(QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    int64_t first = 0;
    int64_t second = 0;
    int64_t year = 0;
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t seconds = 0;
    if (!ReadField(&p, end, 2, u'/', &first) || !ReadField(&p, end, 2, u'/', &second) ||
        !ReadField(&p, end, 4, u' ', &year) || !ReadField(&p, end, 2, u':', &hour) ||
        !ReadField(&p, end, 2, u':', &minute) || !ReadField(&p, end, 2, 0, &seconds)) {
        return std::nullopt;
    }
    const bool dayFirst = IsDayFirstLocale();
    const int64_t month = dayFirst ? second : first;
    const int64_t day = dayFirst ? first : second;
    if (year < 1900 || month < 1 || month > 12 || day < 1 ||
        day > LastDayOfMonth(DayIndex(year * 10000 + month * 100 + 1)) || hour > 23 || minute > 59 ||
        seconds > 59) {
        return std::nullopt;
    }
    return LocalMoment{DaysFromCivil(year, month, day), hour * 3600 + minute * 60 + seconds};
}

uint64_t WholeSeconds(double stamp) {
    return stamp > 0 ? uint64_t(stamp) : 0;
}

uint64_t ReadTimeStamp(QStringView text) {
    if (const std::optional<LocalMoment> moment = ReadWrittenForm(text)) {
        if (const std::optional<int32_t> offset = OffsetCache::shared().forLocalDay(moment->day)) {
            const int64_t utc = moment->day * kSecondsPerDay + moment->second - *offset;
            return WholeSeconds(double(utc - kReferenceDateOffset));
        }
    }
    return WholeSeconds(ParseDateAndTime(text));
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
    OffsetCache& cache = OffsetCache::shared();
    if (const std::optional<uint64_t> value = cache.lastReading(text)) {
        return *value;
    }
    const uint64_t value = ReadTimeStamp(text);
    cache.setLastReading(text, value);
    return value;
}

void ForgetTimeZoneOffsets() {
    OffsetCache::shared().clear();
}
