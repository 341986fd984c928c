#pragma once

#include "foundation/dates/day_index.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <memory>
#include <optional>

// The text of the maker's news page. A news item starts right after a line
// feed with its date, month/day/year and a colon followed by a blank (month 1
// to 12, day 1 to 31, a two-digit year in today's century or a four-digit
// year from 2018), and runs to the next item; items stand newest first.

// The news page as rich text that loads nothing from outside: no images,
// style sheets or files the page names.
class NewsDocument : public QTextDocument {
  public:
    explicit NewsDocument(QObject* parent = nullptr) : QTextDocument(parent) { setUndoRedoEnabled(false); }

    // The page's HTML, in the encoding its header or itself declares
    // (PageDecoder), read as AppendNewsHtml reads it: in time linear in its length.
    void setPage(const QByteArray& page, QByteArrayView contentType = {});

  protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The place of a news item's date prefix ("12/5/24: "): from the month's
// first digit to just after the colon.
struct NewsItemRange {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The first item whose date starts after `start` (the line feed before it
// may be at start), with its date as a day index. Linear in the text's length.
std::optional<NewsItemRange> FindNextNewsItem(QStringView text, qsizetype start, DayIndex today,
                                              DayIndex* date);

// The news already shown: every item dated up to `newest`, which is never
// later than the day it was shown, and the items dated later than that day
// (a site a time zone ahead, a mistyped year) by their dates, so that such an
// item neither comes back nor hides the news dated before it.
struct NewsSeen {
    DayIndex newest = 0;
    QList<DayIndex> ahead;

    bool holds(DayIndex date) const { return date <= newest || ahead.contains(date); }
    bool operator==(const NewsSeen&) const = default;
};

// At most this many dates later than their day are remembered; the nearest stay.
inline constexpr qsizetype kMaxNewsSeenAhead = 16;

// The new items a news text kept, and what is seen once they are shown.
struct NewsKept {
    int items = 0;
    NewsSeen seen;
};

// Keeps the items the seen news does not hold, from the first new one on: up
// to the first item dated no later than the newest seen, and without the
// items seen ahead of their day; with nothing seen every item, ending before
// the last line that ends in "news". Trailing white space, every link and
// every picture go, and the whole text takes the colour. Nothing when the text
// holds no item at all.
std::optional<NewsKept> HandleNewsText(QTextDocument* text, const NewsSeen& seen, DayIndex today,
                                       const QColor& color);

// A fetched page, with the "Content-Type" it came with, read as the news
// check reads it: set into a NewsDocument, then handled as above. The document, made on and belonging to the
// calling thread, is there only when it holds new items; kept is nothing when the page holds no item at all.
// Any thread may read a page.
struct NewsReading {
    std::unique_ptr<NewsDocument> news;
    std::optional<NewsKept> kept;
};
NewsReading ReadNewsPage(const QByteArray& page, const NewsSeen& seen, DayIndex today, const QColor& color,
                         QByteArrayView contentType = {});

// "December 5, 2024"; "" for 0.
QString DayIndexLongText(DayIndex day);
