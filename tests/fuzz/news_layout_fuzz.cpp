// The news page read and laid out as the news view lays it out on the main
// thread, at the window's width: whatever the page (up to 256 KB), the layout
// ends within a few seconds, leaves no half of a character alone and has a
// place to break at least every 256 characters.
#include "tests/fuzz/fuzz_support.h"
#include "updates/news_text.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextBoundaryFinder>

namespace {

constexpr size_t kMaxPage = 256 << 10;
constexpr int kNewsViewWidth = 380;
// Generous for a sanitized build; a layout growing with the square of a run
// takes many times this on such a page.
constexpr qint64 kMaxMilliseconds = 3000;

void CheckCharacters(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate())) {
            fuzz_support::Fail("half of a character alone");
        }
        if (text[i].isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate())) {
            fuzz_support::Fail("half of a character alone");
        }
    }
}

void CheckBreaks(const QString& line) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    qsizetype last = 0;
    for (qsizetype next = breaks.toNextBoundary(); next > 0; next = breaks.toNextBoundary()) {
        qsizetype end = next;
        while (end > last && (line[end - 1] == u' ' || line[end - 1] == QChar(0x200b))) {
            --end;
        }
        if (end - last > 256) {
            fuzz_support::Fail("a run of more than 256 characters with nowhere to break");
        }
        last = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    if (size > kMaxPage) {
        return 0;
    }
    NewsDocument news;
    QElapsedTimer timer;
    timer.start();
    news.setPage(fuzz_support::Bytes(data, size));
    news.setTextWidth(kNewsViewWidth);
    (void)news.documentLayout()->documentSize();
    if (timer.elapsed() > kMaxMilliseconds) {
        fuzz_support::Fail("the page took the view too long to lay out");
    }
    CheckCharacters(news.toPlainText());
    for (QTextBlock block = news.begin(); block.isValid(); block = block.next()) {
        CheckBreaks(block.text());
    }
    return 0;
}
