#pragma once

#include "foundation/dates/day_index.h"

#include <QColor>
#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <optional>

// The text of the maker's news page. A news item starts right after a line
// feed with its date, month/day/year and a colon followed by a blank (month 1
// to 12, day 1 to 31, a two-digit year in today's century or a four-digit
// year from 2018), and runs to the next item; items stand newest first.

// The news page as rich text that loads nothing from outside: no images,
// style sheets or files the page names.
class NewsDocument : public QTextDocument {
  public:
    explicit NewsDocument(QObject* parent = nullptr) : QTextDocument(parent) {}

    // The page's HTML, in the encoding it declares (UTF-8 when it declares
    // none), without its <link> elements: they load nothing here, and Qt
    // reads one outside the head as holding the rest of the page.
    void setPage(const QByteArray& page);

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

// Keeps the items newer than the previous date, from the first item on: with
// no previous date every item, ending before the last line that ends in
// "news". Trailing white space, every link and every picture go, and the whole
// text takes the colour. NO when the text holds no item; latest is then
// untouched.
bool HandleNewsText(QTextDocument* text, DayIndex previous, DayIndex today, const QColor& color,
                    DayIndex* latest);

// "December 5, 2024"; "" for 0.
QString DayIndexLongText(DayIndex day);
