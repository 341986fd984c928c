#include "foundation/dates/time_stamp.h"

#include "foundation/dates/app_calendar.h"
#include "foundation/dates/day_index.h"
#include "foundation/strings/char_types.h"
#include "foundation/strings/decimal_writer.h"
#include "foundation/strings/foreign_digits.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// Larger numbers cannot name a moment anyway; capping keeps the sums below in range.
constexpr int64_t kLargestField = 1'000'000'000;
constexpr int64_t kSecondsPerDay = 86400;

enum Field { kMonth, kDay, kYear, kHour, kMinute, kSecond, kFieldCount };

struct TimeFields {
    int64_t value[kFieldCount] = {1, 1, 1, 0, 0, 0};
    // Seconds ahead of UTC of a zone the text names; local time without one.
    std::optional<int32_t> utcOffset;
};

qsizetype SkipBlanks(QStringView text, qsizetype i) {
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    return i;
}

// The digits at i, capped; i moves past them.
int64_t ReadNumber(QStringView text, qsizetype* i) {
    int64_t number = 0;
    for (; *i < text.size() && IsAsciiDigit(text[*i]); ++*i) {
        number = std::min(number * 10 + (text[*i].unicode() - u'0'), kLargestField);
    }
    return number;
}

// "am" or "pm" in either case: 12 am is midnight, 1 pm is 13:00.
bool ReadDayHalf(QStringView text, qsizetype* i, int64_t* hour) {
    if (text.size() - *i < 2) {
        return false;
    }
    const QStringView half = text.sliced(*i, 2);
    if (half.compare(u"pm", Qt::CaseInsensitive) == 0) {
        *hour += *hour != 12 ? 12 : 0;
    } else if (half.compare(u"am", Qt::CaseInsensitive) == 0) {
        *hour = *hour == 12 ? 0 : *hour;
    } else {
        return false;
    }
    *i += 2;
    return true;
}

// Up to two digits at i; how many were read.
int ReadTwoDigitsAt(QStringView text, qsizetype i, int64_t* value) {
    int count = 0;
    *value = 0;
    for (; count < 2 && i + count < text.size() && IsAsciiDigit(text[i + count]); ++count) {
        *value = *value * 10 + (text[i + count].unicode() - u'0');
    }
    return count;
}

// A sign, the hours and perhaps the minutes: "+01", "+0100", "-05:30".
bool ReadZoneOffset(QStringView text, qsizetype* i, int32_t* offset) {
    if (*i >= text.size() || (text[*i] != u'+' && text[*i] != u'-')) {
        return false;
    }
    qsizetype p = *i + 1;
    int64_t hours = 0;
    int64_t minutes = 0;
    const int hourDigits = ReadTwoDigitsAt(text, p, &hours);
    if (hourDigits == 0) {
        return false;
    }
    p += hourDigits;
    const qsizetype minutesAt = p + (p < text.size() && text[p] == u':' ? 1 : 0);
    if (ReadTwoDigitsAt(text, minutesAt, &minutes) == 2) {
        p = minutesAt + 2;
    } else {
        minutes = 0;
    }
    if (minutes > 59) {
        return false;
    }
    *offset = int32_t((text[*i] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60));
    *i = p;
    return true;
}

// "Z", "UTC" or "GMT", perhaps with an offset after the name, or an offset alone.
bool ReadZone(QStringView text, qsizetype* i, std::optional<int32_t>* offset) {
    const QStringView rest = text.sliced(*i);
    int32_t seconds = 0;
    if (rest.startsWith(u"Z", Qt::CaseInsensitive)) {
        *i += 1;
    } else if (rest.startsWith(u"UTC", Qt::CaseInsensitive) || rest.startsWith(u"GMT", Qt::CaseInsensitive)) {
        *i += 3;
        ReadZoneOffset(text, i, &seconds);
    } else if (!ReadZoneOffset(text, i, &seconds)) {
        return false;
    }
    *offset = seconds;
    return true;
}

// What may follow a time: blanks, "am" or "pm", a zone, and nothing else.
bool ReadTimeTail(QStringView text, qsizetype i, TimeFields* fields) {
    i = SkipBlanks(text, i);
    if (ReadDayHalf(text, &i, &fields->value[kHour])) {
        i = SkipBlanks(text, i);
    }
    if (i < text.size() && ReadZone(text, &i, &fields->utcOffset)) {
        i = SkipBlanks(text, i);
    }
    return i == text.size();
}

// A ":" or "." and the digits of the next field of a time.
bool ReadTimeField(QStringView text, qsizetype* i, int64_t* value) {
    if (*i + 1 >= text.size() || (text[*i] != u':' && text[*i] != u'.') || !IsAsciiDigit(text[*i + 1])) {
        return false;
    }
    ++*i;
    *value = ReadNumber(text, i);
    return true;
}

// The time at i to the end of the text: hours and minutes, perhaps the
// seconds, then what may follow a time. The end of the text ends a field as
// any separator does: "16:22" is 16:22:00.
bool ReadTimeOfDay(QStringView text, qsizetype i, TimeFields* fields) {
    if (i >= text.size() || !IsAsciiDigit(text[i])) {
        return false;
    }
    int64_t* value = fields->value;
    value[kHour] = ReadNumber(text, &i);
    if (!ReadTimeField(text, &i, &value[kMinute])) {
        return false;
    }
    ReadTimeField(text, &i, &value[kSecond]);
    return ReadTimeTail(text, i, fields);
}

// The fields in the order the text gives them.
const Field* FieldOrder(DateOrder order) {
    static constexpr Field kMonthFirst[kFieldCount] = {kMonth, kDay, kYear, kHour, kMinute, kSecond};
    static constexpr Field kDayFirst[kFieldCount] = {kDay, kMonth, kYear, kHour, kMinute, kSecond};
    static constexpr Field kYearFirst[kFieldCount] = {kYear, kMonth, kDay, kHour, kMinute, kSecond};
    switch (order) {
        case DateOrder::DayMonthYear:
            return kDayFirst;
        case DateOrder::YearMonthDay:
            return kYearFirst;
        case DateOrder::MonthDayYear:
            break;
    }
    return kMonthFirst;
}

qsizetype NextDigit(QStringView text, qsizetype i) {
    while (i < text.size() && !IsAsciiDigit(text[i])) {
        ++i;
    }
    return i;
}

// The date's three numbers, whatever parts them, then the time when digits
// follow (a date alone is its midnight). Nothing for text without a whole
// date, with a time that does not read, with digits of another script (they
// would part the digits around them), or whose year-first date does not
// begin with the year's four digits; a year of two digits is one of this
// century, as typed dates read it.
std::optional<TimeFields> ReadFields(QStringView text, DateOrder dateOrder) {
    if (!ForeignDigitsName(text).isNull()) {
        return std::nullopt;
    }
    const Field* order = FieldOrder(dateOrder);
    TimeFields fields;
    qsizetype yearDigits = 0;
    qsizetype i = 0;
    for (int count = 0; count < kHour; ++count) {
        i = NextDigit(text, i);
        if (i == text.size()) {
            return std::nullopt;
        }
        const qsizetype start = i;
        fields.value[order[count]] = ReadNumber(text, &i);
        if (order[count] == kYear) {
            yearDigits = i - start;
        }
    }
    if (dateOrder == DateOrder::YearMonthDay && yearDigits != 4) {
        return std::nullopt;
    }
    if (yearDigits == 2) {
        fields.value[kYear] += 100 * (DayIndexForToday() / 10000 / 100);
    }
    const qsizetype hour = NextDigit(text, i);
    if (hour < text.size() && !ReadTimeOfDay(text, hour, &fields)) {
        return std::nullopt;
    }
    return fields;
}

// Puts the fields together; invalid when one is outside its range: a month
// of 13 or a minute of 60 is no moment, not one of the next year or hour.
QDateTime MomentOf(const TimeFields& fields) {
    const int64_t* value = fields.value;
    if (value[kYear] > kLargestField / 2 || value[kMonth] < 1 || value[kMonth] > 12 || value[kHour] > 23 ||
        value[kMinute] > 59 || value[kSecond] > 59) {
        return QDateTime();
    }
    const QDate date(static_cast<int>(value[kYear]), static_cast<int>(value[kMonth]), 1);
    if (!date.isValid() || value[kDay] < 1 || value[kDay] > date.daysInMonth()) {
        return QDateTime();
    }
    const QDate day = date.addDays(value[kDay] - 1);
    const QTime clock(static_cast<int>(value[kHour]), static_cast<int>(value[kMinute]),
                      static_cast<int>(value[kSecond]));
    if (fields.utcOffset) {
        // A zone of more than 14 hours is none, and gives no moment.
        return QDateTime(day, clock, QTimeZone(*fields.utcOffset));
    }
    const QDateTime local(day, clock, Qt::LocalTime);
    if (local.isValid()) {
        return local;
    }
    // A time the clocks skip here (2:30 as summer time begins), written
    // where they did not: read with the offset in force before the skip, as
    // the day before at that time and a day on, so 2:30 is 3:30 summer time.
    const QDateTime dayBefore(day.addDays(-1), clock, Qt::LocalTime);
    return dayBefore.isValid() ? dayBefore.addSecs(kSecondsPerDay) : QDateTime();
}

// How the day of a moment is written: in the locale's order, or as the
// locale-free "yyyymmdd" that files keep.
using DayWriter = char16_t* (*)(char16_t* out, DayIndex day);

char16_t* WriteLocaleDay(char16_t* out, DayIndex day) {
    return WriteDayIndex(out, day, false);
}

// The general writer and reader: every call asks the system's local time.
QString FormatThroughCalendar(double timeStamp, DayWriter writeDay) {
    const QDateTime moment = DateTimeForTimeStamp(timeStamp);
    const QTime time = moment.time();
    char16_t buffer[64];
    char16_t* end = writeDay(buffer, DayIndexForDate(moment));
    *end++ = u' ';
    end = WriteDecimal(end, time.hour());
    *end++ = u':';
    end = WriteDecimal(end, time.minute(), 2);
    *end++ = u':';
    end = WriteDecimal(end, time.second(), 2);
    return StringFromBuffer(buffer, end);
}

std::optional<TimeFields> ReadRawForm(QStringView text);
bool BeginsWithDashedDay(QStringView text);
bool HasDashedDay(QStringView text);

// A text that begins "yyyy-" is read year first, and only with a whole
// dashed day: a mistyped field is no moment, never another day.
std::optional<TimeFields> FieldsOf(QStringView text, DateOrder order) {
    if (std::optional<TimeFields> raw = ReadRawForm(text)) {
        return raw;
    }
    if (BeginsWithDashedDay(text)) {
        return HasDashedDay(text) ? ReadFields(text, DateOrder::YearMonthDay) : std::nullopt;
    }
    return ReadFields(text, order);
}

std::optional<double> ParseThroughCalendar(QStringView text, DateOrder order) {
    const std::optional<TimeFields> fields = FieldsOf(text, order);
    const QDateTime moment = fields ? MomentOf(*fields) : QDateTime();
    if (!moment.isValid()) {
        return std::nullopt;
    }
    return TimeStampForDateTime(moment);
}

// The fast way: a register holds two time stamps per row, and every look-up of
// local time costs a check of the zone file, so the offset of local time from
// UTC is looked up once per week and kept.

constexpr int32_t kChangingOffset = std::numeric_limits<int32_t>::min();
// Kept offsets are forgotten after this long, so a change of the system's
// time zone is followed soon.
constexpr auto kOffsetLifetime = std::chrono::seconds(5);

// Bumped by ForgetTimeZoneOffsets; every thread's cache compares it.
std::atomic<uint32_t> g_zoneGeneration{0};

constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Days since 1970-01-01 of a Gregorian date, and back.
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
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

// The years the fast way takes; moments outside them go the general way.
constexpr int64_t kFirstFastYear = 1900;
constexpr int64_t kLastFastYear = 9999;
constexpr double kFirstFastStamp =
    double(DaysFromCivil(kFirstFastYear, 1, 1) * kSecondsPerDay - kReferenceDateOffset);
constexpr double kEndFastStamp =
    double(DaysFromCivil(kLastFastYear + 1, 1, 1) * kSecondsPerDay - kReferenceDateOffset);

// The spans and days any thread has looked up, behind the threads' own
// caches: the threads reading one file look each of them up once, not once
// each (every look-up checks the zone file under the system's lock). Dropped
// by the rules of those caches.
class SharedOffsets {
  public:
    static SharedOffsets& instance() {
        static SharedOffsets shared;
        return shared;
    }

    // compute() gives the offset of the key when no thread has it yet.
    template <class Compute>
    int32_t get(int64_t key, Compute compute) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            dropIfStale();
            const auto found = offsets_.find(key);
            if (found != offsets_.end()) {
                return found->second;
            }
        }
        const int32_t offset = compute();
        const std::lock_guard<std::mutex> lock(mutex_);
        offsets_.emplace(key, offset);
        return offset;
    }

  private:
    void dropIfStale() {
        const uint32_t generation = g_zoneGeneration.load(std::memory_order_acquire);
        const auto now = std::chrono::steady_clock::now();
        if (generation != generation_ || now - filled_ > kOffsetLifetime) {
            offsets_.clear();
            generation_ = generation;
            filled_ = now;
        }
    }

    std::mutex mutex_;
    std::unordered_map<int64_t, int32_t> offsets_;
    uint32_t generation_ = 0;
    std::chrono::steady_clock::time_point filled_{};
};

// Offsets of local time kept per day: by UTC day for writing, by local day for
// reading. A week whose offset is the same at both ends is taken as one span
// (no zone changes its offset twice within a week); only the days of a week
// with a change are looked at one by one. One cache per thread, so the log and
// worker threads need no lock but on a miss.
class OffsetCache {
  public:
    static OffsetCache& forThisThread() {
        thread_local OffsetCache cache;
        cache.dropIfStale();
        return cache;
    }

    std::optional<int32_t> forUtcDay(int64_t day) {
        return lookup(utc_, kUtcKeys, day, [](int64_t first, int64_t last) {
            const int32_t offset = OffsetAtUtc(first * kSecondsPerDay);
            return offset == OffsetAtUtc(last * kSecondsPerDay + kSecondsPerDay - 1) ? offset
                                                                                     : kChangingOffset;
        });
    }

    std::optional<int32_t> forLocalDay(int64_t day) {
        return lookup(local_, kLocalKeys, day, [](int64_t first, int64_t last) {
            const QDate epoch(1970, 1, 1);
            const QDateTime start(epoch.addDays(first), QTime(0, 0), Qt::LocalTime);
            const QDateTime end(epoch.addDays(last), QTime(23, 59, 59), Qt::LocalTime);
            const bool uniform = start.time() == QTime(0, 0) && start.offsetFromUtc() == end.offsetFromUtc();
            return uniform ? start.offsetFromUtc() : kChangingOffset;
        });
    }

    // The change time of a row is most often its entry time again: the last
    // text read is kept with its value.
    std::optional<double> lastReading(QStringView text, DateOrder order) const {
        if (text.size() != lastLength_ || lastOrder_ != order ||
            !std::equal(text.utf16(), text.utf16() + text.size(), lastText_)) {
            return std::nullopt;
        }
        return lastValue_;
    }

    void setLastReading(QStringView text, DateOrder order, double value) {
        if (text.size() <= qsizetype(std::size(lastText_))) {
            std::copy(text.utf16(), text.utf16() + text.size(), lastText_);
            lastLength_ = text.size();
            lastOrder_ = order;
            lastValue_ = value;
        }
    }

  private:
    static constexpr int64_t kDaysPerSpan = 7;
    // The shared keys: the span's or day's number, then which of them and
    // which table in two bits.
    static constexpr int64_t kUtcKeys = 0;
    static constexpr int64_t kLocalKeys = 1;
    static constexpr int64_t kSpanKeys = 2;

    struct Days {
        std::unordered_map<int64_t, int32_t> weeks;
        std::unordered_map<int64_t, int32_t> days;
        // The last answer: rows of one register come in runs of nearby days.
        int64_t lastDay = std::numeric_limits<int64_t>::min();
        int32_t lastOffset = kChangingOffset;
    };

    // The C library's answer, which Qt's local time gives too, without Qt's
    // check of the zone file and lock at every call: threads writing rows
    // side by side would wait on each other there. The zone is read again
    // whenever the cache starts over.
    static int32_t OffsetAtUtc(int64_t secondsSince1970) {
        const time_t moment = time_t(secondsSince1970);
        struct tm fields = {};
        if (localtime_r(&moment, &fields)) {
            return int32_t(fields.tm_gmtoff);
        }
        return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime).offsetFromUtc();
    }

    void clear() {
        tzset();
        utc_ = {};
        local_ = {};
        lastLength_ = -1;
    }

    void dropIfStale() {
        const uint32_t generation = g_zoneGeneration.load(std::memory_order_acquire);
        if (generation != generation_) {
            clear();
            generation_ = generation;
        }
        // The clock is read now and then, not at every use.
        if (++uses_ % 256 == 1) {
            const auto now = std::chrono::steady_clock::now();
            if (now - filled_ > kOffsetLifetime) {
                clear();
                filled_ = now;
            }
        }
    }

    // compute(first day, last day) gives the offset of the span or kChangingOffset.
    template <class Compute>
    static std::optional<int32_t> lookup(Days& cache, int64_t table, int64_t day, Compute compute) {
        if (day != cache.lastDay) {
            cache.lastDay = day;
            cache.lastOffset = lookupSpan(cache, table, day, compute);
        }
        if (cache.lastOffset == kChangingOffset) {
            return std::nullopt;
        }
        return cache.lastOffset;
    }

    template <class Compute>
    static int32_t lookupSpan(Days& cache, int64_t table, int64_t day, Compute compute) {
        const int64_t week = FloorDiv(day, kDaysPerSpan);
        auto found = cache.weeks.find(week);
        if (found == cache.weeks.end()) {
            const int64_t first = week * kDaysPerSpan;
            const int32_t offset = SharedOffsets::instance().get(
                week * 4 + kSpanKeys + table, [&] { return compute(first, first + kDaysPerSpan - 1); });
            found = cache.weeks.emplace(week, offset).first;
        }
        if (found->second != kChangingOffset) {
            return found->second;
        }
        found = cache.days.find(day);
        if (found == cache.days.end()) {
            const int32_t offset =
                SharedOffsets::instance().get(day * 4 + table, [&] { return compute(day, day); });
            found = cache.days.emplace(day, offset).first;
        }
        return found->second;
    }

    Days utc_;
    Days local_;
    uint32_t generation_ = 0;
    std::chrono::steady_clock::time_point filled_{};
    uint64_t uses_ = 0;
    char16_t lastText_[32] = {};
    qsizetype lastLength_ = -1;
    DateOrder lastOrder_ = DateOrder::MonthDayYear;
    double lastValue_ = 0.0;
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

// "yyyymmdd h:mm:ss", the locale-free form files keep, as fields for the
// calendar; nothing for any other text.
// The digit at p as a number from 0 to 9; above 9 for any other character.
uint32_t DigitAt(const char16_t* p) {
    return uint32_t(*p) - u'0';
}

// The number of count digits at p; false when one is missing.
bool ReadDigits(const char16_t* p, int count, int64_t* number) {
    int64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t digit = DigitAt(p + i);
        if (digit > 9) {
            return false;
        }
        value = value * 10 + digit;
    }
    *number = value;
    return true;
}

// The form files write, "yyyymmdd h:mm:ss" with one or two digits of the hour,
// read at fixed places: the fields the general reader below gives, a register
// reading two per row.
bool ReadFixedRawForm(QStringView text, TimeFields* fields) {
    const qsizetype size = text.size();
    if (size != 16 && size != 17) {
        return false;
    }
    const char16_t* p = text.utf16();
    const char16_t* const clock = p + size - 6;
    int64_t date = 0;
    int64_t* value = fields->value;
    if (p[8] != u' ' || clock[0] != u':' || clock[3] != u':' || !ReadDigits(p, 8, &date) ||
        !ReadDigits(p + 9, int(clock - p - 9), &value[kHour]) || !ReadDigits(clock + 1, 2, &value[kMinute]) ||
        !ReadDigits(clock + 4, 2, &value[kSecond])) {
        return false;
    }
    value[kYear] = date / 10000;
    value[kMonth] = date / 100 % 100;
    value[kDay] = date % 100;
    return true;
}

// The last field of a date: up to maxDigits digits, then the end of the text
// or the blank or "T" before the time.
bool ReadLastDateField(const char16_t** at, const char16_t* end, int maxDigits, int64_t* number) {
    const char16_t* p = *at;
    if (!ReadField(&p, end, maxDigits, 0, number) && !ReadField(&p, end, maxDigits, u' ', number) &&
        !ReadField(&p, end, maxDigits, u'T', number)) {
        return false;
    }
    *at = p;
    return true;
}

// "yyyy-mm-dd", with one or two digits for month and day.
bool ReadDashedDay(const char16_t** p, const char16_t* end, TimeFields* fields) {
    int64_t* value = fields->value;
    return ReadField(p, end, 4, u'-', &value[kYear]) && ReadField(p, end, 2, u'-', &value[kMonth]) &&
           ReadLastDateField(p, end, 2, &value[kDay]);
}

// "yyyymmdd": eight digits, ten for the years past 9999 that a day index holds.
bool ReadRawDay(const char16_t** p, const char16_t* end, TimeFields* fields) {
    const char16_t* digitsEnd =
        std::find_if(*p, std::min(end, *p + 11), [](char16_t c) { return !IsAsciiDigit(char32_t(c)); });
    int64_t date = 0;
    if (digitsEnd - *p < 8 || digitsEnd - *p > 10 || !ReadLastDateField(p, end, 10, &date)) {
        return false;
    }
    fields->value[kYear] = date / 10000;
    fields->value[kMonth] = date / 100 % 100;
    fields->value[kDay] = date % 100;
    return true;
}

bool BeginsWithDashedDay(QStringView text) {
    return text.size() > 4 && text[4] == u'-' &&
           std::all_of(text.begin(), text.begin() + 4, [](QChar c) { return IsAsciiDigit(c); });
}

// "yyyy-m-d" alone or before a blank.
bool HasDashedDay(QStringView text) {
    const char16_t* p = text.utf16();
    TimeFields fields;
    return ReadDashedDay(&p, p + text.size(), &fields);
}

// The forms that name their own order: the raw or the dashed day, then the
// time, or nothing for midnight.
std::optional<TimeFields> ReadRawForm(QStringView text) {
    if (TimeFields fields; ReadFixedRawForm(text, &fields)) {
        return fields;
    }
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const bool dashed = text.size() > 4 && text[4] == u'-';
    TimeFields fields;
    if (!(dashed ? ReadDashedDay(&p, end, &fields) : ReadRawDay(&p, end, &fields))) {
        return std::nullopt;
    }
    if (p == end) {
        return IsAsciiDigit(text.back()) ? std::optional<TimeFields>(fields) : std::nullopt;
    }
    if (!ReadTimeOfDay(text, p - text.utf16(), &fields)) {
        return std::nullopt;
    }
    return fields;
}

// "m/d/yyyy" (day or year first in those orders) and its time, as fields.
std::optional<TimeFields> ReadSlashForm(QStringView text, DateOrder order) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    TimeFields fields;
    int64_t* value = fields.value;
    int64_t first = 0;
    int64_t second = 0;
    if (order == DateOrder::YearMonthDay) {
        if (!ReadField(&p, end, 4, u'/', &value[kYear]) || !ReadField(&p, end, 2, u'/', &value[kMonth]) ||
            !ReadField(&p, end, 2, u' ', &value[kDay])) {
            return std::nullopt;
        }
    } else if (ReadField(&p, end, 2, u'/', &first) && ReadField(&p, end, 2, u'/', &second) &&
               ReadField(&p, end, 4, u' ', &value[kYear])) {
        const bool dayFirst = order == DateOrder::DayMonthYear;
        value[kMonth] = dayFirst ? second : first;
        value[kDay] = dayFirst ? first : second;
    } else {
        return std::nullopt;
    }
    if (!ReadTimeOfDay(text, p - text.utf16(), &fields)) {
        return std::nullopt;
    }
    return fields;
}

// "m/d/yyyy h:mm:ss" (day or year first in those orders), or the raw form,
// in local time with every field in range; anything else, a zone the text
// names among it, is left to the general reader.
std::optional<LocalMoment> ReadWrittenForm(QStringView text, DateOrder order) {
    std::optional<TimeFields> fields = ReadRawForm(text);
    if (!fields) {
        fields = ReadSlashForm(text, order);
    }
    if (!fields || fields->utcOffset) {
        return std::nullopt;
    }
    const int64_t* value = fields->value;
    const int64_t year = value[kYear];
    const int64_t month = value[kMonth];
    const int64_t day = value[kDay];
    if (year < kFirstFastYear || year > kLastFastYear || month < 1 || month > 12 || day < 1 ||
        day > LastDayOfMonth(DayIndex(year * 10000 + month * 100 + 1)) || value[kHour] > 23 ||
        value[kMinute] > 59 || value[kSecond] > 59) {
        return std::nullopt;
    }
    return LocalMoment{DaysFromCivil(year, month, day),
                       value[kHour] * 3600 + value[kMinute] * 60 + value[kSecond]};
}

// Whole seconds count down to the earlier second, as the general way counts
// them; the same as std::floor for the fast years, whose milliseconds a double
// holds exactly.
int64_t FloorMilliseconds(double timeStamp) {
    const double milliseconds = timeStamp * 1000.0;
    const auto truncated = static_cast<int64_t>(milliseconds);
    return double(truncated) > milliseconds ? truncated - 1 : truncated;
}

// Null when the moment is outside the fast years or its offset is unknown.
template <DayWriter writeDay>
char16_t* WriteWithKeptOffset(char16_t* out, double timeStamp) {
    if (!(timeStamp >= kFirstFastStamp && timeStamp < kEndFastStamp)) {
        return nullptr;
    }
    const int64_t utc = FloorDiv(FloorMilliseconds(timeStamp), 1000) + kReferenceDateOffset;
    const std::optional<int32_t> offset =
        OffsetCache::forThisThread().forUtcDay(FloorDiv(utc, kSecondsPerDay));
    if (!offset) {
        return nullptr;
    }
    const int64_t local = utc + *offset;
    const int64_t localDay = FloorDiv(local, kSecondsPerDay);
    const int64_t second = local - localDay * kSecondsPerDay;
    char16_t* end = writeDay(out, DayIndexFromDays(localDay));
    *end++ = u' ';
    const int64_t hour = second / 3600;
    end = hour < 10 ? WriteDecimal(end, hour) : WriteTwoDigits(end, hour);
    *end++ = u':';
    end = WriteTwoDigits(end, second / 60 % 60);
    *end++ = u':';
    return WriteTwoDigits(end, second % 60);
}

std::optional<double> ParseWithKeptOffset(QStringView text, DateOrder order) {
    if (const std::optional<LocalMoment> moment = ReadWrittenForm(text, order)) {
        if (const std::optional<int32_t> offset = OffsetCache::forThisThread().forLocalDay(moment->day)) {
            return double(moment->day * kSecondsPerDay + moment->second - *offset - kReferenceDateOffset);
        }
    }
    return ParseThroughCalendar(text, order);
}

}  // namespace

namespace {

template <DayWriter writeDay>
char16_t* WriteTime(char16_t* out, double timeStamp) {
    if (timeStamp == 0.0) {
        *out = u'-';
        return out + 1;
    }
    if (char16_t* end = WriteWithKeptOffset<writeDay>(out, timeStamp)) {
        return end;
    }
    const QString text = FormatThroughCalendar(timeStamp, writeDay);
    return WriteText(out, QStringView(text).first(std::min<qsizetype>(text.size(), kTimeTextRoom)));
}

template <DayWriter writeDay>
QString FormatTime(double timeStamp) {
    char16_t buffer[kTimeTextRoom];
    return StringFromBuffer(buffer, WriteTime<writeDay>(buffer, timeStamp));
}

}  // namespace

QString FormatTimeForApp(double timeStamp) {
    return FormatTime<WriteLocaleDay>(timeStamp);
}

double LastDayIndexTimeStamp() {
    constexpr int64_t kLastYear = std::numeric_limits<DayIndex>::max() / 10000;
    // A day short of the year's end, for time zones ahead of UTC.
    return double((DaysFromCivil(kLastYear, 12, 31) - 1) * kSecondsPerDay - kReferenceDateOffset);
}

QString FormatTimeForFile(double timeStamp) {
    return FormatTime<WriteRawDayIndex>(timeStamp);
}

char16_t* WriteTimeForFile(char16_t* out, double timeStamp) {
    return WriteTime<WriteRawDayIndex>(out, timeStamp);
}

double ParseDateAndTime(QStringView text) {
    return ReadDateAndTime(text, LocaleDateOrder()).value_or(0.0);
}

std::optional<double> ReadDateAndTime(QStringView text, DateOrder order) {
    // Blanks around the text are left out, as dates read them.
    text = text.trimmed();
    if (text.isEmpty() || text == u"-") {
        return 0.0;
    }
    OffsetCache& cache = OffsetCache::forThisThread();
    if (const std::optional<double> value = cache.lastReading(text, order)) {
        return *value;
    }
    const std::optional<double> value = ParseWithKeptOffset(text, order);
    if (value) {
        cache.setLastReading(text, order, *value);
    }
    return value;
}

bool IsLocaleFreeTimeText(QStringView text) {
    text = text.trimmed();
    return text.isEmpty() || text == u"-" || BeginsWithDashedDay(text) || ReadRawForm(text).has_value();
}

void ForgetTimeZoneOffsets() {
    g_zoneGeneration.fetch_add(1, std::memory_order_acq_rel);
}
