/*
 * Runs print jobs into PDF files and checks which pages come out, in what order and how often. A
 * view that records each page it draws and a progress object that records each report are handed
 * to RunPrintOperation together with a QPrinter set up per case. The view's record, the progress
 * counts and the text read back from the finished PDF must then agree with one expected list. A
 * last test ends a job partway through its copies by having the progress object refuse to go on.
 */
#include "shell/documents/print_view.h"

#include "tests/support/test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Counts the pages it is asked for and writes each one's number on it.
class RecordingView : public KLPrintView {
  public:
    explicit RecordingView(int pages) : pages_(pages) {}

    int pageCount(QPrinter&) override { return pages_; }
    void drawPage(QPainter& painter, QPrinter&, int page) override {
        // A page drawn again for another copy is recorded again, so this list shows copies and
        // order, not just which pages were used.
        drawn.push_back(page);
        painter.drawText(QPointF(100, 100), QStringLiteral("page %1").arg(page));
    }

    std::vector<int> drawn;

  private:
    int pages_;
};

class RecordingProgress : public KLPrintProgress {
  public:
    // The default of -1 matches no count of printed sheets, so such a job runs to its end.
    explicit RecordingProgress(int stopAfter = -1) : stopAfter_(stopAfter) {}

    void begin(int pages) override { announced = pages; }
    bool pagePrinted(int printed) override {
        reported.push_back(printed);
        return printed != stopAfter_;
    }

    // Stays -1 if begin is never called, which a job announcing 0 sheets would not.
    int announced = -1;
    std::vector<int> reported;

  private:
    int stopAfter_;
};

// The pages of the PDF file as pdftotext reads them: each one's number.
std::vector<int> PdfPageNumbers(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // A failed or slow run gives an empty list, which can't equal a case's expected pages, so the
    // test fails instead of passing unread.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    std::vector<int> numbers;
    // pdftotext ends each page with a form feed, so the last piece is empty; the prefix check
    // below drops it.
    for (const QString& page : QString::fromUtf8(process.readAllStandardOutput()).split(u'\f')) {
        const QString text = page.trimmed();
        if (text.startsWith(QStringLiteral("page "))) {
            numbers.push_back(text.mid(5).toInt());
        }
    }
    return numbers;
}

struct SheetsCase {
    const char* name;
    int pages;
    int from;  // 0: every page
    int to;
    int copies;
    bool collate;
    bool reverse;
    // Page numbers in the order they are drawn, copies included; its size is also the sheet count
    // that progress must announce.
    std::vector<int> printed;
};

// GoogleTest finds this overload by argument type and shows the case's name in place of its raw
// bytes.
void PrintTo(const SheetsCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintedSheetsTest : public ::testing::TestWithParam<SheetsCase> {
  protected:
    QString pdf_ = QDir(testing_support::TestHome()).filePath(QStringLiteral("sheets.pdf"));
};

// A PDF file makes no copies itself and Qt leaves the page order to the
// application: the print panel's Copies, Collate and Reverse used to be
// ignored, giving one copy first page first.
TEST_P(PrintedSheetsTest, PrintsThePanelsCopiesInItsOrder) {
    const SheetsCase& c = GetParam();
    // The cases share one path, so a file left by an earlier case could otherwise be read as this
    // one's output.
    QFile::remove(pdf_);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    // The expected lists count every copy as drawn pages, which holds only while the printer
    // doesn't multiply them itself.
    ASSERT_FALSE(printer.supportsMultipleCopies());
    if (c.from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(c.from, c.to);
    }
    printer.setCopyCount(c.copies);
    printer.setCollateCopies(c.collate);
    printer.setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
    RecordingView view(c.pages);
    RecordingProgress progress;

    ASSERT_TRUE(RunPrintOperation(view, printer, &progress));

    EXPECT_THAT(view.drawn, ElementsAreArray(c.printed));
    EXPECT_EQ(progress.announced, int(c.printed.size()));
    // Must stop the test on a mismatch: back() on an empty vector is undefined.
    ASSERT_EQ(progress.reported.size(), c.printed.size());
    EXPECT_EQ(progress.reported.back(), int(c.printed.size()));
    // Checked this late so that order and counts are tested even without the tool; only reading
    // the PDF is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    EXPECT_THAT(PdfPageNumbers(pdf_), ElementsAreArray(c.printed));
}

// RangeTwoCollated asks for pages 4 to 9 of 5: the range is cut to 4, 5 and then repeated whole
// for the second copy.
INSTANTIATE_TEST_SUITE_P(
    Panel, PrintedSheetsTest,
    ::testing::Values(SheetsCase{"OneCopy", 3, 0, 0, 1, true, false, {1, 2, 3}},
                      SheetsCase{"Reversed", 3, 0, 0, 1, true, true, {3, 2, 1}},
                      SheetsCase{"TwoCollated", 3, 0, 0, 2, true, false, {1, 2, 3, 1, 2, 3}},
                      SheetsCase{"TwoUncollated", 3, 0, 0, 2, false, false, {1, 1, 2, 2, 3, 3}},
                      SheetsCase{"TwoCollatedReversed", 3, 0, 0, 2, true, true, {3, 2, 1, 3, 2, 1}},
                      SheetsCase{"ThreeUncollatedReversed", 2, 0, 0, 3, false, true, {2, 2, 2, 1, 1, 1}},
                      SheetsCase{"RangeReversed", 5, 2, 4, 1, true, true, {4, 3, 2}},
                      SheetsCase{"RangeTwoCollated", 5, 4, 9, 2, true, false, {4, 5, 4, 5}},
                      SheetsCase{"OnePageThreeCopies", 1, 0, 0, 3, false, false, {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel in the progress sheet stops the copies too, and takes the file back.
TEST(PrintedSheets, StoppingDuringACopyEndsTheJob) {
    const QString pdf = QDir(testing_support::TestHome()).filePath(QStringLiteral("stopped.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setCopyCount(3);
    RecordingView view(2);
    // Two pages in three copies make 6 sheets; the third is page 1 of the second copy, so drawing
    // ends at 1, 2, 1.
    RecordingProgress progress(/*stopAfter=*/3);

    EXPECT_FALSE(RunPrintOperation(view, printer, &progress));

    EXPECT_EQ(progress.announced, 6);
    EXPECT_THAT(view.drawn, ElementsAreArray({1, 2, 1}));
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
