#include "foundation/dates/day_index.h"

#include "foundation/dates/app_calendar.h"
#include "foundation/strings/char_types.h"
#include "foundation/strings/decimal_writer.h"
#include "foundation/strings/foreign_digits.h"
#include "foundation/strings/string_helpers.h"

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

struct LocaleForm {
    bool read = false;
    DateForm form;
    bool legacyDayFirst = false;
};
LocaleForm g_localeForm;

enum class DateFault { None, Raw, Dashed, NotInForm, NoForm, OtherDigits, Month, Day, Year, BeyondEnd };

// "month/day/year", "day.month.year", ...: the fields in the order, parted by the separator.
QString FieldsText(DateOrder order, char16_t separator) {
    const QChar sep(separator);
    switch (order) {
        case DateOrder::DayMonthYear:
            return QStringLiteral("day%1month%1year").arg(sep);
        case DateOrder::YearMonthDay:
            return QStringLiteral("year%1month%1day").arg(sep);
        case DateOrder::MonthDayYear:
            break;
    }
    return QStringLiteral("month%1day%1year").arg(sep);
}

// Names the forms of the locale that the text is in none of.
QString NotInFormText(DateForm form) {
    QString forms = FieldsText(form.order, form.separator);
    if (form.separator != u'/') {
        forms += QStringLiteral(" or ") + FieldsText(form.order, u'/');
    }
    return QStringLiteral("not in %1 format").arg(forms);
}

// Names every form the locale reads, for text in none of them.
QString NoFormText(DateForm form) {
    QString forms = FieldsText(form.order, form.separator);
    if (form.separator != u'/') {
        forms += QStringLiteral(", ") + FieldsText(form.order, u'/');
    }
    return QStringLiteral("not in %1, yyyy-mm-dd or yyyymmdd format").arg(forms);
}

QString ReasonText(DateFault fault, DateForm form, QStringView text) {
    switch (fault) {
        case DateFault::Raw:
            return QStringLiteral("invalid raw date (yyyymmdd)");
        case DateFault::Dashed:
            return QStringLiteral("invalid date (yyyy-mm-dd)");
        case DateFault::NotInForm:
            return NotInFormText(form);
        case DateFault::NoForm:
            return NoFormText(form);
        case DateFault::OtherDigits:
            return ForeignDigitsName(text);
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

bool IsInDayIndexYears(int64_t year) {
    return year >= 1 && year <= kLastYear;
}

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

bool IsAllDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return IsAsciiDigit(c); });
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

// The digits of a field of the dashed form, at most `longest` of them; a
// field that has another character, or none, is no field.
bool ReadDashedField(QStringView part, qsizetype longest, int64_t* value) {
    uint64_t digits = 0;
    if (part.isEmpty() || part.size() > longest || !ExtractValidInteger(part, &digits)) {
        return false;
    }
    *value = static_cast<int64_t>(digits);
    return true;
}

// Four digits and a dash begin the dashed form, wherever the locale writes dashes.
bool IsDashedForm(QStringView text) {
    return text.size() > 4 && text[4] == u'-' && IsAllDigits(text.first(4));
}

// "yyyy-mm-dd" with one or two digits for month and day, and nothing else.
DateFault ReadDashedDate(QStringView text, DateFields* f) {
    const qsizetype first = text.indexOf(u'-');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'-', first + 1);
    if (second < 0 || !ReadDashedField(text.first(first), 4, &f->year) ||
        !ReadDashedField(text.sliced(first + 1, second - first - 1), 2, &f->month) ||
        !ReadDashedField(text.sliced(second + 1), 2, &f->day)) {
        return DateFault::Dashed;
    }
    return IsInDateRange(*f) ? DateFault::None : DateFault::Dashed;
}

// Eight letters or digits and nothing else: the raw form, typed or mistyped.
bool IsRawForm(QStringView text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return c.unicode() < 0x80 && c.isLetterOrNumber();
           });
}

// An empty year part is no year of this century: a text without a year has
// only two parts.
DateFault ReadYearPart(QStringView part, int64_t* year) {
    uint64_t value = 0;
    if (part.isEmpty() || !ExtractValidInteger(part, &value)) {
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

// The two or three parts of a date in the order of the form.
struct DateParts {
    QStringView month;
    QStringView day;
    std::optional<QStringView> year;
};

DateParts PartsInOrder(DateOrder order, QStringView a, QStringView b, std::optional<QStringView> c) {
    switch (order) {
        case DateOrder::DayMonthYear:
            return {b, a, c};
        case DateOrder::YearMonthDay:
            // Without a year, month and day keep their order.
            return c ? DateParts{b, *c, a} : DateParts{a, b, std::nullopt};
        case DateOrder::MonthDayYear:
            break;
    }
    return {a, b, c};
}

// Three or more significant digits can only be a year.
bool IsYearOnly(QStringView part) {
    uint64_t value = 0;
    return ExtractValidInteger(part, &value) && value >= 100;
}

// A part after a separator, with the blanks the locale writes there left out.
QStringView PartAfterSeparator(QStringView part, char16_t separator, DateForm form) {
    if (separator != form.separator || !form.blanksAfterSeparator) {
        return part;
    }
    while (!part.isEmpty() && part.front().isSpace()) {
        part = part.sliced(1);
    }
    return part;
}

// Parts separated by "/" or by the locale's own separator. A separator with
// nothing after it adds nothing ("24/12/" is "24/12"), and the locale's own
// may also end its form ("24.12." is 24 December, and so is "24.12..").
DateFault ReadPartedDate(QStringView text, char16_t separator, DateForm form, DateFields* f) {
    if (text.endsWith(separator)) {
        text.chop(1);
    }
    if (separator != u'/' && text.endsWith(separator)) {
        text.chop(1);
    }
    const qsizetype first = text.indexOf(separator);
    const qsizetype second = first < 0 ? -1 : text.indexOf(separator, first + 1);
    if (first < 0 || (second >= 0 && text.indexOf(separator, second + 1) >= 0)) {
        return DateFault::NotInForm;
    }
    const QStringView a = text.first(first);
    const QStringView b = PartAfterSeparator(
        second < 0 ? text.sliced(first + 1) : text.sliced(first + 1, second - first - 1), separator, form);
    const std::optional<QStringView> c =
        second < 0 ? std::nullopt
                   : std::optional<QStringView>(PartAfterSeparator(text.sliced(second + 1), separator, form));
    const DateParts parts = PartsInOrder(form.order, a, b, c);
    // A year where the locale's order has day or month ("2026/12/24" month
    // or day first) is in none of its forms.
    if (IsYearOnly(parts.month) || IsYearOnly(parts.day)) {
        return DateFault::NoForm;
    }
    uint64_t month = 0, day = 0;
    if (!ExtractValidInteger(parts.month, &month) || month == 0 || month > 12) {
        return DateFault::Month;
    }
    if (!ExtractValidInteger(parts.day, &day) || day == 0 || day > kDaysInMonth[month]) {
        return DateFault::Day;
    }
    f->month = static_cast<int64_t>(month);
    f->day = static_cast<int64_t>(day);
    if (!parts.year) {
        f->year = DayIndexForToday() / 10000;
        return DateFault::None;
    }
    return ReadYearPart(*parts.year, &f->year);
}

// The form is told by the text's separators, never by its length.
DateFault ReadDate(QStringView text, DateForm form, DateFields* f) {
    // Digits of another script are named wherever they stand.
    if (!ForeignDigitsName(text).isNull()) {
        return DateFault::OtherDigits;
    }
    if (text.contains(u'/')) {
        return ReadPartedDate(text, u'/', form, f);
    }
    // Where the locale parts dates with "-", "yyyy-mm-dd" still reads as itself.
    if (IsDashedForm(text)) {
        return ReadDashedDate(text, f);
    }
    if (form.separator != u'/' && text.contains(form.separator)) {
        return ReadPartedDate(text, form.separator, form, f);
    }
    if (IsRawForm(text)) {
        return ReadRawDate(text, f);
    }
    return DateFault::NoForm;
}

// The order of the first day, month and year letters of a date format, quoted
// text left out.
DateOrder OrderOfFormat(QStringView format) {
    constexpr qsizetype kNone = std::numeric_limits<qsizetype>::max();
    qsizetype day = kNone, month = kNone, year = kNone;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u'd') {
            day = std::min(day, i);
        } else if (!quoted && c == u'M') {
            month = std::min(month, i);
        } else if (!quoted && c == u'y') {
            year = std::min(year, i);
        }
    }
    if (year < month && year < day) {
        return DateOrder::YearMonthDay;
    }
    return day < month ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
}

// The punctuation after the format's first field ("." of "dd.MM.yy"); "/"
// when there is none ("d MMM yyyy").
char16_t SeparatorOfFormat(QStringView format) {
    qsizetype i = 0;
    while (i < format.size() && !format[i].isLetter()) {
        ++i;
    }
    const QChar field = i < format.size() ? format[i] : QChar();
    while (i < format.size() && format[i] == field) {
        ++i;
    }
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c.isPunct() && c != u'\'') {
            return c.unicode();
        }
        if (!c.isSpace() && c.category() != QChar::Other_Format) {
            break;
        }
    }
    return u'/';
}

// Whether the format writes a blank after the separator ("d. MMMM yyyy"),
// quoted text left out.
bool HasBlankAfter(QStringView format, char16_t separator) {
    bool quoted = false;
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if (format[i] == u'\'') {
            quoted = !quoted;
        } else if (!quoted && format[i] == separator && format[i + 1].isSpace()) {
            return true;
        }
    }
    return false;
}

const LocaleForm& ReadLocaleForm() {
    if (!g_localeForm.read) {
        RereadDateOrder();
    }
    return g_localeForm;
}

// Any valid date of the years a day index holds, as "yyyymmdd" (or more
// digits past the year 9999).
std::optional<DayIndex> ReadStoredRawDate(QStringView text) {
    int64_t value = 0;
    for (const QChar c : text) {
        value = value * 10 + (c.unicode() - u'0');
    }
    const DateFields f{value / 10000, value / 100 % 100, value % 100};
    if (!IsInDayIndexYears(f.year) || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > DaysInMonth(f.year, f.month)) {
        return std::nullopt;
    }
    return static_cast<DayIndex>(value);
}

// Files that write the year first write it whole: "2/11/26" is month or
// day first, not the year 2002. A date without a year begins with its month.
bool BeginsWithWholeYear(QStringView text) {
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 || text.indexOf(u'/', slash + 1) < 0 || (slash == 4 && IsAllDigits(text.first(4)));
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

DateForm LocaleDateForm() {
    return ReadLocaleForm().form;
}

DateOrder LocaleDateOrder() {
    return ReadLocaleForm().form.order;
}

bool IsLegacyDayFirstLocale() {
    return ReadLocaleForm().legacyDayFirst;
}

void RereadDateOrder() {
    const QLocale locale = AppLocale();
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const QString text = locale.toString(QDate(2017, 12, 25), QLocale::ShortFormat);
    const char16_t separator = SeparatorOfFormat(format);
    g_localeForm.form = {
        OrderOfFormat(format), separator,
        separator != u'/' && HasBlankAfter(locale.dateFormat(QLocale::LongFormat), separator)};
    g_localeForm.legacyDayFirst = !text.isEmpty() && text.front() == u'2';
    g_localeForm.read = true;
}

char16_t* WriteDayIndex(char16_t* out, DayIndex day, bool padded) {
    if (day >= -9999 && day <= 9999) {
        return WriteText(out, u"<Unknown>");
    }
    const int32_t year = day / 10000;
    const int32_t month = (day / 100) % 100;
    const int32_t dayOfMonth = day % 100;
    const int width = padded ? 2 : 1;
    switch (LocaleDateOrder()) {
        case DateOrder::YearMonthDay:
            out = WriteDecimal(out, year);
            *out++ = u'/';
            out = WriteDecimal(out, month, width);
            *out++ = u'/';
            return WriteDecimal(out, dayOfMonth, width);
        case DateOrder::DayMonthYear:
            out = WriteDecimal(out, dayOfMonth, width);
            *out++ = u'/';
            out = WriteDecimal(out, month, width);
            break;
        case DateOrder::MonthDayYear:
            out = WriteDecimal(out, month, width);
            *out++ = u'/';
            out = WriteDecimal(out, dayOfMonth, width);
            break;
    }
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
    return ParseIntoDayIndex(text, LocaleDateForm(), error);
}

std::optional<DayIndex> ReadStoredDayIndex(QStringView text, DateOrder order) {
    // Blanks around the text are left out, as typed dates read them.
    text = text.trimmed();
    if (text == u"0") {
        return 0;
    }
    if (text.size() >= 8 && text.size() <= 10 && IsAllDigits(text)) {
        return ReadStoredRawDate(text);
    }
    if (order == DateOrder::YearMonthDay && !BeginsWithWholeYear(text)) {
        return std::nullopt;
    }
    QString reason;
    const DayIndex day = ParseIntoDayIndex(text, DateForm{order, u'/'}, &reason);
    if (!reason.isNull()) {
        return std::nullopt;
    }
    return day;
}

DayIndex ParseIntoDayIndex(QStringView text, DateForm form, QString* error) {
    if (error) {
        *error = QString();
    }
    text = text.trimmed();
    if (text.isEmpty() || text == u"?" || isFuzzyEqualToString(text, u"<Unknown>")) {
        return 0;
    }
    DateFields f;
    DateFault fault = ReadDate(text, form, &f);
    if (fault == DateFault::None && f.day > DaysInMonth(f.year, f.month)) {
        fault = DateFault::BeyondEnd;
    }
    if (fault != DateFault::None) {
        if (error) {
            *error = ReasonText(fault, form, text);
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
