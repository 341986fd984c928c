// The news page as the news check reads it: set into a news document and
// handled against a few states of the news already seen, then its items
// walked as the check walks them, and decoded as its first line were the
// "Content-Type" it came with. Whatever the page holds, the reading ends,
// keeps no link and no trailing blank, and counts no more new items than the
// page has, and a charset is always found.
#include "tests/fuzz/fuzz_support.h"
#include "updates/news_text.h"
#include "updates/page_charset.h"

#include <QTextBlock>
#include <QTextCharFormat>

namespace {

constexpr DayIndex kToday = 20261225;

int ItemCount(QStringView text) {
    int items = 0;
    DayIndex date = 0;
    for (std::optional<NewsItemRange> item = FindNextNewsItem(text, 0, kToday, &date); item;
         item = FindNextNewsItem(text, item->start + item->length, kToday, &date)) {
        if (item->length <= 0 || item->start < 0 || item->start + item->length > text.size()) {
            fuzz_support::Fail("an item outside the text");
        }
        ++items;
    }
    return items;
}

bool HoldsLinks(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor()) {
                return true;
            }
        }
    }
    return false;
}

void Check(const QByteArray& page, const NewsSeen& seen) {
    NewsDocument plain;
    plain.setPage(page);
    const int items = ItemCount(plain.toPlainText());
    const NewsReading reading = ReadNewsPage(page, seen, kToday, QColor(10, 20, 30));
    if (reading.kept.has_value() != (items > 0)) {
        fuzz_support::Fail("a page with items read as none, or one without as some");
    }
    if (!reading.news) {
        return;
    }
    if (reading.kept->items > items) {
        fuzz_support::Fail("more new items kept than the page has");
    }
    const QString kept = reading.news->toPlainText();
    if (!kept.isEmpty() && kept.back().isSpace()) {
        fuzz_support::Fail("trailing white space kept");
    }
    if (HoldsLinks(*reading.news)) {
        fuzz_support::Fail("a link kept");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    const QByteArray page = fuzz_support::Bytes(data, size);
    Check(page, {});
    Check(page, {20250105, {20991212}});
    const qsizetype lineEnd = page.indexOf('\n');
    if (!PageDecoder(page, QByteArrayView(page).first(lineEnd < 0 ? 0 : lineEnd)).isValid()) {
        fuzz_support::Fail("no charset to read the page in");
    }
    return 0;
}
