#include "updates/news_text.h"

#include "foundation/strings/char_types.h"
#include "updates/news_html.h"
#include "updates/page_charset.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>
#include <vector>

namespace {

constexpr DayIndex kFirstFourDigitYear = 2018;
// Month and day have at most two digits, a year four.
constexpr qsizetype kMaxMonthDigits = 2;
constexpr qsizetype kMaxYearDigits = 4;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The digits from `at` on, at most `limit` of them (a longer run is none).
qsizetype DigitRun(QStringView text, qsizetype at, qsizetype limit, int32_t* value) {
    qsizetype end = at;
    *value = 0;
    while (end < text.size() && IsDigit(text[end])) {
        if (end - at == limit) {
            return 0;
        }
        *value = *value * 10 + (text[end].unicode() - u'0');
        ++end;
    }
    return end - at;
}

// A date whose first "/" stands at slash: the prefix, or nothing.
std::optional<NewsItemRange> DateAtSlash(QStringView text, qsizetype start, qsizetype slash, DayIndex today,
                                         DayIndex* date) {
    qsizetype monthStart = slash;
    while (monthStart > start && slash - monthStart < kMaxMonthDigits + 1 && IsDigit(text[monthStart - 1])) {
        --monthStart;
    }
    const qsizetype monthDigits = slash - monthStart;
    if (monthDigits == 0 || monthDigits > kMaxMonthDigits || monthStart <= start ||
        text[monthStart - 1] != u'\n') {
        return std::nullopt;
    }
    int32_t month = 0;
    DigitRun(text, monthStart, kMaxMonthDigits, &month);
    int32_t day = 0;
    const qsizetype dayDigits = DigitRun(text, slash + 1, 2, &day);
    const qsizetype secondSlash = slash + 1 + dayDigits;
    if (month < 1 || month > 12 || dayDigits == 0 || day < 1 || day > 31 || secondSlash >= text.size() ||
        text[secondSlash] != u'/') {
        return std::nullopt;
    }
    int32_t year = 0;
    const qsizetype yearDigits = DigitRun(text, secondSlash + 1, kMaxYearDigits, &year);
    const qsizetype colon = secondSlash + 1 + yearDigits;
    if (yearDigits == 0 || colon + 1 >= text.size() || text[colon] != u':' || text[colon + 1] != u' ') {
        return std::nullopt;
    }
    if (year < 100) {
        year += today / 10000 / 100 * 100;
    } else if (year < kFirstFourDigitYear) {
        return std::nullopt;
    }
    *date = year * 10000 + month * 100 + day;
    return NewsItemRange{monthStart, colon + 1 - monthStart};
}

void DeleteRange(QTextDocument* text, qsizetype from, qsizetype to) {
    if (to <= from) {
        return;
    }
    QTextCursor cursor(text);
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Where the kept text [first, end) ends when every item is new: before the
// last line that ends in "news", unless that line is the kept text's first.
// The text's last line ends there too, though no line feed follows it.
qsizetype EndBeforeNewsLine(QStringView plain, qsizetype first, qsizetype end) {
    const QStringView kept = plain.sliced(first, end - first);
    const qsizetype match = kept.endsWith(u"news") ? kept.size() - 4 : kept.lastIndexOf(u"news\n");
    if (match < 0) {
        return end;
    }
    const qsizetype lineFeed = plain.sliced(first, match).lastIndexOf(u'\n');
    return lineFeed < 0 ? end : first + lineFeed + 1;
}

// The runs of text whose format is wanted, adjacent ones joined, all found
// before any is changed: changing a format merges fragments, which would
// leave a walk of them pointing at fragments that are gone.
template <typename Wanted>
QList<std::pair<int, int>> FormatRuns(const QTextDocument* text, Wanted wanted) {
    QList<std::pair<int, int>> runs;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!wanted(piece.charFormat())) {
                continue;
            }
            if (!runs.isEmpty() && runs.last().second == piece.position()) {
                runs.last().second += piece.length();
            } else {
                runs.append({piece.position(), piece.position() + piece.length()});
            }
        }
    }
    return runs;
}

void RemoveLinks(QTextDocument* text) {
    QTextCharFormat plain;
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.setAnchorNames({});
    plain.setFontUnderline(false);
    QTextCursor run(text);
    for (const auto& [from, to] : FormatRuns(text, [](const QTextCharFormat& f) { return f.isAnchor(); })) {
        run.setPosition(from);
        run.setPosition(to, QTextCursor::KeepAnchor);
        run.mergeCharFormat(plain);
    }
}

// Pictures are never loaded, so each would show as a broken image; Qt would
// also read a picture the page names by a plain path from the disk.
void RemovePictures(QTextDocument* text) {
    const QList<std::pair<int, int>> pictures =
        FormatRuns(text, [](const QTextCharFormat& f) { return f.isImageFormat(); });
    // From the end, so that the places before stay where they are.
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
        DeleteRange(text, it->first, it->second);
    }
}

void ColorWholeText(QTextDocument* text, const QColor& color) {
    QTextCursor all(text);
    all.select(QTextCursor::Document);
    QTextCharFormat colored;
    colored.setForeground(color);
    all.mergeCharFormat(colored);
}

}  // namespace

QVariant NewsDocument::loadResource(int type, const QUrl& name) {
    return {};
}

void NewsDocument::setPage(const QByteArray& page, QByteArrayView contentType) {
    QStringDecoder decoder = PageDecoder(page, contentType);
    const QString html = decoder.decode(page);
    clear();
    AppendNewsHtml(html, this);
}

std::optional<NewsItemRange> FindNextNewsItem(QStringView text, qsizetype start, DayIndex today,
                                              DayIndex* date) {
    for (qsizetype slash = text.indexOf(u'/', start); slash >= 0; slash = text.indexOf(u'/', slash + 1)) {
        if (slash == start) {
            continue;
        }
        if (std::optional<NewsItemRange> item = DateAtSlash(text, start, slash, today, date)) {
            return item;
        }
    }
    return std::nullopt;
}

namespace {

struct DatedItem {
    NewsItemRange range;
    DayIndex date = 0;
};

std::vector<DatedItem> DatedItems(QStringView plain, DayIndex today) {
    std::vector<DatedItem> items;
    DayIndex date = 0;
    for (std::optional<NewsItemRange> item = FindNextNewsItem(plain, 0, today, &date); item;
         item = FindNextNewsItem(plain, item->start + item->length, today, &date)) {
        items.push_back({*item, date});
    }
    return items;
}

// What is seen once the new item of that date is shown too.
void SeeItem(NewsSeen* seen, DayIndex date, DayIndex today) {
    if (date <= today) {
        seen->newest = std::max(seen->newest, date);
    } else if (!seen->ahead.contains(date)) {
        seen->ahead.append(date);
    }
}

// Dates the newest one covers go; of the rest the nearest stay.
void PruneAhead(NewsSeen* seen) {
    seen->ahead.removeIf([&](DayIndex date) { return date <= seen->newest; });
    std::sort(seen->ahead.begin(), seen->ahead.end());
    if (seen->ahead.size() > kMaxNewsSeenAhead) {
        seen->ahead.resize(kMaxNewsSeenAhead);
    }
}

struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Takes away the line that ends a page cut short; YES when there was one.
bool TakeRestLine(QTextDocument* text) {
    const QTextBlock last = text->lastBlock();
    if (!IsNewsRestLine(last)) {
        return false;
    }
    DeleteRange(text, std::max(0, last.position() - 1), text->characterCount() - 1);
    if (IsNewsRestLine(text->lastBlock())) {
        QTextCursor(text).setBlockFormat(QTextBlockFormat());
    }
    return true;
}

}  // namespace

std::optional<NewsKept> HandleNewsText(QTextDocument* text, const NewsSeen& seen, DayIndex today,
                                       const QColor& color) {
    const bool cutShort = TakeRestLine(text);
    // The plain text has one unit per cursor position of the document.
    const QString plain = text->toPlainText();
    const std::vector<DatedItem> items = DatedItems(plain, today);
    if (items.empty()) {
        return std::nullopt;
    }
    NewsKept kept{0, seen};
    qsizetype first = -1;
    qsizetype end = plain.size();
    bool cutOlder = false;
    std::vector<Span> seenBetween;
    for (size_t i = 0; i < items.size(); ++i) {
        const DatedItem& item = items[i];
        const qsizetype next = i + 1 < items.size() ? items[i + 1].range.start : plain.size();
        if (item.date <= seen.newest) {
            end = item.range.start;
            cutOlder = true;
            break;
        }
        if (seen.holds(item.date)) {
            if (first >= 0) {
                seenBetween.push_back({item.range.start, next});
            }
            continue;
        }
        first = first < 0 ? item.range.start : first;
        ++kept.items;
        SeeItem(&kept.seen, item.date, today);
    }
    PruneAhead(&kept.seen);
    if (first < 0) {
        return kept;
    }
    // A page cut short lost the line that ends in "news" with the rest.
    if (!cutOlder && !cutShort) {
        end = EndBeforeNewsLine(plain, first, end);
    }
    while (end > first && TypeOfChar(plain[end - 1].unicode()) == CharType::Space) {
        --end;
    }
    DeleteRange(text, end, plain.size());
    // From the end, so that the places before stay where they are.
    for (auto span = seenBetween.crbegin(); span != seenBetween.crend(); ++span) {
        DeleteRange(text, std::min(span->start, end), std::min(span->end, end));
    }
    DeleteRange(text, 0, first);
    if (cutShort && !cutOlder) {
        AppendNewsRestLine(text);
    }
    RemoveLinks(text);
    RemovePictures(text);
    ColorWholeText(text, color);
    return kept;
}

NewsReading ReadNewsPage(const QByteArray& page, const NewsSeen& seen, DayIndex today, const QColor& color,
                         QByteArrayView contentType) {
    NewsReading reading;
    reading.news = std::make_unique<NewsDocument>();
    reading.news->setPage(page, contentType);
    reading.kept = HandleNewsText(reading.news.get(), seen, today, color);
    if (!reading.kept || reading.kept->items == 0) {
        reading.news.reset();
    }
    return reading;
}

QString DayIndexLongText(DayIndex day) {
    if (day == 0) {
        return {};
    }
    const int month = day / 100 % 100;
    const QString name = month >= 1 && month <= 12 ? longMonthNames[month - 1].toString() : QString();
    return QStringLiteral("%1 %2, %3").arg(name).arg(day % 100).arg(day / 10000);
}
