/*
 * Finds a bookmark's guid and own text within the document's text, keeps the table that ties guid
 * entries to bookmark numbers, and computes what a variable shows. A bookmark reference goes from
 * guid index through that table to a bookmark number, then to the text between the bookmark's
 * kinks. Dates and times come from values held in the document record. ShownVariableText puts the
 * final limits on the result, and GetVariableUstring copies that into the caller's buffer.
 */
#include "text/model/bookmarks.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/dates/day_index.h"
#include "foundation/formatting/format_string.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"

#include <cstring>

namespace {

// With the length unit in front and the 0 behind, 255 units exactly fill the 257-unit buffer of
// GetVariableUstring.
constexpr int kMaxVariableUnits = 255;

// The text between two kinks of bookmark n (0: guid text, 1: own text).
QString BookmarkPart(DocRecord* doc, uint32_t bookmark, uint32_t part) {
    if (bookmark >= uint32_t(doc->bookmarkCps->count())) {
        return QString();
    }
    KnotRecord knot;
    FetchKnot(doc, doc->bookmarkCps->cpAtIndex(bookmark), &knot, kKnotBookmark);
    // A part needs the kinks on both its sides, so part 1 needs at least three; with fewer the
    // result is empty.
    if (knot.entryIndex < 0 || knot.kinkCount < part + 2) {
        return QString();
    }
    // The + 1 steps over the character at the opening kink, which is not part of the text.
    return RawTextString(doc, knot.kinkCps[part] + 1, knot.kinkCps[part + 1]).value_or(QString());
}

QString MonthName(int32_t month, bool shortName) {
    if (month < 1 || month > 12) {
        return QString();
    }
    return (shortName ? shortMonthNames : longMonthNames)[month - 1].toString();
}

// The day is a packed decimal number: 20240315 splits into year 2024, month 3 and date 15, and
// format 7 joins them again as 20240315. Format 1 and the default use the short month name,
// formats 0 and 3 the long one.
QString DateString(DayIndex day, uint32_t format) {
    const int32_t year = day / 10000;
    const int32_t month = day / 100 % 100;
    const int32_t date = day % 100;
    switch (format) {
        case 2:
            return FormatDayIndex(day, false);
        case 0:
        case 1:
            return FormatString(u"%@ %d, %02d", {MonthName(month, format == 1), date, year});
        case 6:
            return FormatString(u"%02d/%d/%d", {year, month, date});
        case 7:
            return FormatString(u"%02d%02d%02d", {year, month, date});
        case 5:
            return FormatString(u"%d/%d/%02d", {date, month, year});
        default:
            return FormatString(u"%02d %@ %d", {year, MonthName(month, format != 3), date});
    }
}

// Hours wrap at 24. 47105 seconds give hour 13, minute 5 and second 5, shown as 1:05 by the
// default and 13:05:05 by format 5. On the twelve-hour clock hour 0 shows as 12.
QString TimeString(uint32_t seconds, uint32_t format) {
    const int32_t hour = int32_t(seconds / 3600 % 24);
    const int32_t minute = int32_t(seconds / 60 % 60);
    const int32_t second = int32_t(seconds % 60);
    const int32_t hour12 = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    const QString word = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
    const char16_t* pattern = u"%d:%02d";
    bool twelve = true;
    switch (format) {
        case 1:
            pattern = u"%d:%02d:%02d";
            break;
        case 2:
            pattern = u"%d:%02d%t %@";
            break;
        case 3:
            pattern = u"%d:%02d:%02d %@";
            break;
        case 4:
            pattern = u"%02d:%02d";
            twelve = false;
            break;
        case 5:
            pattern = u"%02d:%02d:%02d";
            twelve = false;
            break;
        case 6:
            pattern = u"%02d%02d%02d";
            twelve = false;
            break;
        default:
            break;
    }
    // Every pattern gets the same four arguments in this order, so one that shows am or pm must
    // first account for the seconds.
    return FormatString(pattern, {twelve ? hour12 : hour, minute, second, word});
}

}  // namespace

QString BookmarkGuid(DocRecord* doc, uint32_t bookmark) {
    return BookmarkPart(doc, bookmark, 0);
}

uint32_t BookmarkIndexForGuidIndex(DocRecord* doc, uint32_t guidIndex) {
    if (guidIndex == kNoIndex || guidIndex >= uint32_t(doc->bookmarkGuids->count())) {
        return kNoIndex;
    }
    uint32_t bookmark;
    std::memcpy(&bookmark, doc->bookmarkGuids->entryAtIndex(guidIndex), sizeof bookmark);
    return bookmark;
}

void IdentifyBookmarks(DocRecord* doc) {
    const uint32_t count = uint32_t(doc->bookmarkCps->count());
    for (uint32_t n = 0; n < count; ++n) {
        bool present = false;
        // An entry stores the bookmark number as raw bytes beside its guid string. Looking for the
        // number first means a repeated call adds no second entry.
        for (int64_t i = doc->bookmarkGuids->count() - 1; i >= 0 && !present; --i) {
            uint32_t bookmark;
            std::memcpy(&bookmark, doc->bookmarkGuids->entryAtIndex(i), sizeof bookmark);
            present = bookmark == n;
        }
        if (!present) {
            doc->bookmarkGuids->addEntry(&n, BookmarkGuid(doc, n));
        }
    }
}

QString VariableString(DocRecord* doc, PaneRecord* pane, int32_t cp, uint32_t type, uint32_t format,
                       uint32_t guidIndex) {
    FetchParaProps(doc, pane, cp, nullptr, nullptr);
    switch (type) {
        case kBookRefVariable:
        case kLinkVariable: {
            QString text;
            const uint32_t bookmark = BookmarkIndexForGuidIndex(doc, guidIndex);
            if (bookmark != kNoIndex) {
                text = BookmarkPart(doc, bookmark, 1);
            }
            // A guid index without an entry, a missing bookmark and an empty one all show the same
            // three question marks.
            return text.isEmpty() ? QStringLiteral("???") : text;
        }
        case kDateVariable:
            return DateString(doc->variableDate, format);
        case kTimeVariable:
            return TimeString(doc->variableTime, format);
        default:
            return QStringLiteral("?");
    }
}

QString ShownVariableText(DocRecord* doc, PaneRecord* pane, int32_t cp, const KnotEntry& entry) {
    QString text = VariableString(doc, pane, cp, entry.value, entry.shortValue1, entry.value2);
    if (text.isEmpty()) {
        return QStringLiteral("?");
    }
    text.truncate(kMaxVariableUnits);
    return text;
}

void GetVariableUstring(const KnotRecord* knot, PaneRecord* pane, char16_t* buffer) {
    const QString text = ShownVariableText(knot->range.doc, pane, knot->range.start, knot->entry);
    // The length is 1 to 255, because ShownVariableText has already replaced empty text and cut
    // long text.
    const int length = int(text.size());
    buffer[0] = char16_t(length);
    std::memcpy(buffer + 1, text.utf16(), sizeof(char16_t) * length);
    buffer[length + 1] = 0;
}
