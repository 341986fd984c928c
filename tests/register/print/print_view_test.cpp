/*
 * Lays a register view out against PDF printers of many paper sizes, margins, fonts and locales,
 * and checks both the geometry the view reports and the PDF it prints. A fixture supplies a
 * document, a Letter printer and a fixed 12-point print font, and the parameterized suites derive
 * from it. Control runs from rows and settings to the view's layout in pageCount or
 * RunPrintOperation, and then to the measurements, which mean nothing before that layout. The
 * printed file is read back with the poppler command-line tools, and those checks are skipped
 * where a tool is missing. The print font lives in shared preferences, so it is saved before each
 * test and put back after it.
 */
#include "register/print/print_view.h"

#include "foundation/graphics/figure_text.h"
#include "foundation/graphics/font_helpers.h"
#include "register/model/register_document.h"
#include "register/prefs/preferences.h"
#include "register/prefs/print_settings_archive.h"
#include "shell/documents/document_window_controller.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;
using ::testing::ElementsAreArray;

// US Letter in points, 72 to the inch: 8.5 by 11 inches give 612 by 792. With the default margins
// of 54 left, top and right and 36 at the bottom, portrait leaves 504 by 702 to print on and
// landscape 684 by 522.
constexpr double kLetterWidth = 612.0;
constexpr double kLetterHeight = 792.0;

// findExecutable searches the PATH and answers with an empty string when the tool is not there,
// which the tests turn into a skip instead of a failure.
bool HavePdfTool(const char* tool) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// Returns what the tool wrote to its standard output, so callers that want text pass "-" as the
// output file. A tool that fails to start, runs longer than the timeout or exits with an error
// gives an empty string, which callers cannot tell from a run that printed nothing.
QString RunPdfTool(const char* tool, const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromLatin1(tool), arguments);
    // The timeout is in milliseconds, so a hanging tool holds a test up for at most 30 seconds
    // here.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A field of pdfinfo's answer ("Pages", "Title"), empty when missing.
QString PdfInfoField(const QString& pdf, const QString& field) {
    const QString info = RunPdfTool("pdfinfo", {pdf});
    // The multiline option lets ^ and $ match at each line of the answer instead of just at its
    // ends. The field name goes into the pattern unescaped, so it has to be plain text without
    // regular expression characters. A line "Pages:    2" is captured as "2".
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Shared ground of the suites: one empty document, one printer writing to pdf_, and a known print
// font. Tests change the printer and the document freely, since GoogleTest builds a new fixture
// object for each test. The preferences are the exception, because they outlive the fixture.
class PrintViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The font is read before it is replaced, so that TearDown can restore what later tests
        // and other suites expect to find in the shared preferences.
        savedFont_ = PRPreferences::sharedInstance().printFont();
        PRPreferences::sharedInstance().setPrintFont(DefaultUserFontOfSize(12.0));
        // The PDF has the same path in each test. Without the removal, a file left by an earlier
        // test would spoil the check that an empty register writes none, or be read as the result
        // of a print that never happened.
        QFile::remove(pdf_);
        printer_ = letterPrinter(pdf_);
    }
    void TearDown() override { PRPreferences::sharedInstance().setPrintFont(savedFont_); }

    // Builds a PDF printer for the given path with Letter paper in portrait. Tests that need other
    // paper or margins change it afterwards, and they must do so before pageCount, which takes the
    // layout from the printer as it stands at that moment.
    std::unique_ptr<QPrinter> letterPrinter(const QString& path) const {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Portrait);
        // As the register window sets it from the preferences.
        printer->setPageMargins(DefaultPrintMargins(), QPageLayout::Point);
        return printer;
    }

    // Shows `count` generated rows, payments and deposits by turns.
    void showRows(int count) {
        // Amounts are in cents and alternate in sign: row 0 is -1000, row 1 is 1025 and row 2 is
        // -1050, so the Payment and Deposit columns both get text. The day runs from 1 to 28 and
        // then starts over, which keeps each date valid within January 2024 however many rows are
        // asked for.
        PRTransactionList rows;
        for (int i = 0; i < count; ++i) {
            const Money amount = (i % 2 ? 1 : -1) * (1000 + 25 * i);
            rows.append(MakeRow(amount, 20240101 + i % 28, "Groceries"));
        }
        document_.setDisplayTrans(rows);
    }

    // The lines a Letter page holds in the 12-point print font.
    uint64_t linesPerLetterPage() {
        PRPrintView probe(&document_);
        probe.pageCount(*printer_);
        return probe.transactionsPerPage();
    }

    AlertRecorder alerts_;
    PRDocument document_;
    // Lies in the test home, so nothing is written to the user's own folders.
    QString pdf_ = QDir(testing_support::TestHome()).filePath(QStringLiteral("register.pdf"));
    std::unique_ptr<QPrinter> printer_;
    QFont savedFont_;
};

TEST_F(PrintViewTest, SetupTakesTheFontTheMarginsAndTheShownRows) {
    showRows(7);
    PRPrintView view(&document_);

    // The line height stays 0 until the view is laid out against a printer; pageCount does that
    // and fills in the measurements read below.
    EXPECT_EQ(view.lineHeight(), 0.0);
    view.pageCount(*printer_);

    EXPECT_EQ(view.transactionCount(), 7u);
    EXPECT_EQ(view.date(), DayIndexForToday());
    // Measured in points: a 12-point font's line is a little over 12 points.
    EXPECT_GT(view.lineHeight(), 12.0);
    // The upper bound catches a height measured in the printer's own resolution instead of points,
    // which would come out many times larger.
    EXPECT_LT(view.lineHeight(), 17.0);
    const QMarginsF margins = printer_->pageLayout().margins(QPageLayout::Point);
    EXPECT_EQ(margins, QMarginsF(54, 54, 54, 36));
}

// In landscape, as the page setup starts, every column fits at 100 %.
TEST_F(PrintViewTest, PaginatesTheLinesLeftUnderTheHeader) {
    printer_->setPageOrientation(QPageLayout::Landscape);
    PRPrintView view(&document_);
    view.pageCount(*printer_);

    EXPECT_EQ(view.pageScale(), 1.0);
    // Landscape swaps the sides: 792 less 54 left and right is 684 across, and 612 less 54 at the
    // top and 36 at the bottom is 522 down.
    EXPECT_EQ(view.pageRect(), QRectF(0, 0, kLetterHeight - 108, kLetterWidth - 90));
    const double line = view.lineHeight();
    // Three line heights and one more point are taken off the page before the rows are counted,
    // and a line that fits just in part is dropped. With a line of 14 points that is (522 - 42 -
    // 1) / 14 = 34.2, so 34 rows.
    EXPECT_EQ(view.transactionsPerPage(),
              static_cast<uint64_t>(std::floor((kLetterWidth - 90 - 3 * line - 1) / line)));
    // The pages stand one below the other in a single coordinate system without gaps or margins,
    // so page 3 begins two page heights down, at 1044.
    EXPECT_EQ(view.rectForPage(3),
              QRectF(0, 2 * (kLetterWidth - 90), kLetterHeight - 108, kLetterWidth - 90));
}

// Row counts are given relative to the page because the number of lines depends on the installed
// font. A negative expectedPages asks the test to work the number out from the rows.
struct PageCountCase {
    const char* name;
    int64_t pagesOfRows;  // in pages of rows; below 0 a fixed row count
    int64_t extraRows;
    int expectedPages;
};

// GoogleTest finds this overload through the namespace of the argument and prints the case's name
// in failure messages instead of the bytes of the struct. The overloads for the other case types
// serve the same purpose.
void PrintTo(const PageCountCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintedPagesTest : public PrintViewTest, public ::testing::WithParamInterface<PageCountCase> {};

TEST_P(PrintedPagesTest, PdfHoldsTheViewsPageCount) {
    const PageCountCase& c = GetParam();
    // Counted while the document is still empty, because the rows to show are derived from it. The
    // page must therefore hold the same number of lines with rows as without them.
    const int64_t perPage = static_cast<int64_t>(linesPerLetterPage());
    // With a single line on a page the cases would no longer tell an exact page from one with a
    // row too many.
    ASSERT_GT(perPage, 1);
    const int64_t rows = c.pagesOfRows >= 0 ? c.pagesOfRows * perPage + c.extraRows : c.extraRows;
    showRows(static_cast<int>(rows));
    PRPrintView view(&document_);

    const int pages = view.pageCount(*printer_);
    // Rounds up in whole numbers: if a page held 46 lines, 200 rows would give (200 + 45) / 46 = 5
    // pages, the last one partly filled. No rows give no page.
    const int expected =
        c.expectedPages >= 0 ? c.expectedPages : static_cast<int>((rows + perPage - 1) / perPage);
    EXPECT_EQ(pages, expected);
    const bool printed = RunPrintOperation(view, *printer_);

    // With nothing to print the operation reports false and leaves no file behind. There is no PDF
    // to open then, so the test ends here.
    if (rows == 0) {
        EXPECT_FALSE(printed);
        EXPECT_FALSE(QFile::exists(pdf_));
        return;
    }
    ASSERT_TRUE(printed);
    if (!HavePdfTool("pdfinfo")) {
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed; the page count of the file is not checked";
    }
    // The view's own count is compared with the finished file, so a blank page added at the end or
    // a page left out while painting is noticed.
    EXPECT_EQ(PdfInfoField(pdf_, QStringLiteral("Pages")), QString::number(pages));
}

INSTANTIATE_TEST_SUITE_P(Rows, PrintedPagesTest,
                         ::testing::Values(PageCountCase{"NoRows", -1, 0, 0},
                                           PageCountCase{"OneRow", -1, 1, 1},
                                           PageCountCase{"ExactlyOnePage", 1, 0, 1},
                                           PageCountCase{"OnePagePlusOneRow", 1, 1, 2},
                                           PageCountCase{"TwoHundredRows", -1, 200, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintViewTest, HeaderNamesTheFileDatesThePageAndCountsThePages) {
    document_.setFilePath(QStringLiteral("/home/pat/Registers/Household 2024.HMpennyroll"));
    // One row more than a page holds forces a second page, which makes both the page number and
    // the total in the header vary from the simplest case.
    showRows(static_cast<int>(linesPerLetterPage()) + 1);
    PRPrintView view(&document_);
    ASSERT_EQ(view.pageCount(*printer_), 2);

    // Both pages are checked since their rectangles differ: positions worked out from the top of
    // the view instead of the page's own rectangle would be right on page 1 and wrong on page 2.
    for (int page : {1, 2}) {
        const QRectF r = view.rectForPage(page);
        const PrintHeader header = view.headerForPage(page);
        // The folder and the extension are dropped from the path, while the blank inside the name
        // is kept.
        EXPECT_EQ(header.name.text, QStringLiteral("Household 2024"));
        EXPECT_EQ(header.name.origin, r.topLeft());
        EXPECT_EQ(header.date.text, FormatDayIndex(view.date(), false));
        const double dateWidth = SizeOfTextInFont(header.date.text, view.font()).width();
        // The date is centred by its measured width: its left edge plus half the width is the
        // middle of the page. The page number is set flush right in the same way, with left edge
        // plus width on the right edge.
        EXPECT_DOUBLE_EQ(header.date.origin.x() + dateWidth / 2, r.center().x());
        EXPECT_EQ(header.date.origin.y(), r.y());
        EXPECT_EQ(header.pageNumber.text, QStringLiteral("Page %1 of 2").arg(page));
        const double numberWidth = SizeOfTextInFont(header.pageNumber.text, view.font()).width();
        EXPECT_DOUBLE_EQ(header.pageNumber.origin.x() + numberWidth, r.right());
        EXPECT_EQ(header.pageNumber.origin.y(), r.y());
    }
}

TEST_F(PrintViewTest, DocumentNeverSavedIsUntitled) {
    showRows(1);
    PRPrintView view(&document_);
    view.pageCount(*printer_);

    EXPECT_EQ(view.headerForPage(1).name.text, QStringLiteral("Untitled"));
}

// The printed columns, left to right, with the widths the layout gives them.
struct ExpectedColumns {
    QList<RegisterColumn> columns;
    QList<double> widths;
};

// Works the layout out a second time, from the font and the page width, to compare the view
// against. The view has to be laid out already and must stand at 100 %, since the widths below
// leave scaling out of account.
ExpectedColumns ColumnsFor(const PRPrintView& view, bool entryDate, bool changeDate) {
    const double digit = SizeOfTextInFont(QStringLiteral("0"), view.font()).width();
    ExpectedColumns expected;
    double fixed = 0;
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        // The Balance column is never expected on paper, the two date columns depend on the
        // arguments, and the remaining ones are shown.
        const bool shown = column == kColumnEntryDate    ? entryDate
                           : column == kColumnChangeDate ? changeDate
                                                         : column != kColumnBalance;
        if (!shown) {
            continue;
        }
        expected.columns.append(column);
        const bool flexible = column == kColumnDescription || column == kColumnMemo;
        // A fixed column is a number of digit widths plus 9 points of gap to its neighbour.
        // Description and Memo are entered as 0 for now, because their share is known only once
        // the fixed widths are summed up; a fixed column cannot be taken for one of them, as the
        // gap alone makes it wider than 0.
        const double width = flexible ? 0 : PRPrintView::columnCharacters(column) * digit + 9;
        expected.widths.append(width);
        fixed += width;
    }
    // Description and Memo keep room for ten digits or for the Description title, whichever is
    // wider, plus the gap.
    const double least =
        std::max(10 * digit, SizeOfTextInFont(g_columNames[kColumnDescription], view.font()).width()) + 9;
    EXPECT_NEAR(view.minimumFlexibleWidth(), least, 1e-4);
    EXPECT_EQ(view.pageScale(), 1.0);
    // The two flexible columns halve what the fixed ones leave, but never go below their least
    // width. On a page 684 wide with 400 taken by fixed columns, each gets 142.
    const double flexible = std::max(least, (view.pageRect().width() - fixed) / 2);
    for (qsizetype i = 0; i < expected.columns.size(); ++i) {
        if (expected.widths[i] == 0) {
            expected.widths[i] = flexible;
        }
    }
    return expected;
}

struct ColumnCase {
    const char* name;
    bool entryDate;
    bool changeDate;
    double paperWidth;
};

void PrintTo(const ColumnCase& c, std::ostream* out) {
    *out << c.name;
}

class ColumnLayoutTest : public PrintViewTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnLayoutTest, ColumnsStandSideBySideWithTheirGaps) {
    const ColumnCase& c = GetParam();
    document_.setShowEntryDate(c.entryDate);
    document_.setShowChangeDate(c.changeDate);
    // The exact match policy keeps the odd size as it is; a fuzzy match could snap it to a
    // standard size nearby and change the widths under test.
    printer_->setPageSize(
        QPageSize(QSizeF(c.paperWidth, kLetterHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    showRows(3);
    PRPrintView view(&document_);
    view.pageCount(*printer_);

    const ExpectedColumns expected = ColumnsFor(view, c.entryDate, c.changeDate);
    // The argument is the top of the line in view coordinates. The cells span the columns but not
    // the gaps, so each is 9 points narrower than its column.
    const QList<PrintCell> cells = view.cellsAt(100);
    ASSERT_EQ(cells.size(), expected.columns.size());
    // Columns start at the left edge of the page rectangle, without the margin. Since x grows by
    // the whole column width, a gap counted twice or left out would shift the cells after it and
    // show up there.
    double x = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(g_columNames[cells[i].column].toStdString());
        EXPECT_EQ(cells[i].column, expected.columns[i]);
        EXPECT_NEAR(view.columnWidth(cells[i].column), expected.widths[i], 1e-4);
        EXPECT_NEAR(cells[i].rect.x(), x, 1e-3);
        EXPECT_EQ(cells[i].rect.y(), 100.0);
        EXPECT_NEAR(cells[i].rect.width(), expected.widths[i] - 9, 1e-4);
        EXPECT_EQ(cells[i].rect.height(), view.lineHeight());
        EXPECT_EQ(cells[i].alignment, PRPrintView::columnAlignment(cells[i].column));
        x += view.columnWidth(cells[i].column);
    }
    // A column that is not printed reports no width, so code that sums up widths may include it
    // without harm.
    EXPECT_EQ(view.columnWidth(kColumnBalance), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Shown, ColumnLayoutTest,
                         ::testing::Values(ColumnCase{"DatesHidden", false, false, kLetterHeight},
                                           ColumnCase{"EntryDateShown", true, false, 1000},
                                           ColumnCase{"BothDatesShown", true, true, 1200}),
                         [](const auto& info) { return std::string(info.param.name); });

// Paper too narrow for the columns at their widths gives each no more than
// its title or widest text needs, and where that is still too wide, prints
// smaller, to the paper's width.
TEST_F(PrintViewTest, NarrowPaperNarrowsTheColumnsToTheirTextThenScales) {
    for (const bool dates : {false, true}) {
        SCOPED_TRACE(dates);
        document_.setShowEntryDate(dates);
        document_.setShowChangeDate(dates);
        // Checks with and without the star of a duplicate number, other types
        // and a row without a date.
        PRTransactionList rows = {MakeRow(-700, 20240115, "Rent", kTypeCheck),
                                  MakeRow(-800, 20240116, "Rent", kTypeCheck), MakeRow(-900, 0, "Fee"),
                                  MakeRow(5000, 20240117, "Pay", kTypeDeposit), MakeRow(-100, 20240118)};
        rows[0]->setCheckNumber(99999);
        rows[1]->setCheckNumber(1234567);
        rows[1]->setDuplicate(true);
        document_.setDisplayTrans(rows);
        // Laid out on paper 2000 points wide, this view gives the widths the columns take when
        // there is room to spare. It keeps them after the printer is switched to narrower paper
        // below, so its pageCount has to run first.
        PRPrintView wide(&document_);
        printer_->setPageSize(
            QPageSize(QSizeF(2000, kLetterHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
        wide.pageCount(*printer_);
        for (const double paper : {kLetterWidth, 400.0}) {
            SCOPED_TRACE(paper);
            printer_->setPageSize(
                QPageSize(QSizeF(paper, kLetterHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
            PRPrintView view(&document_);
            view.pageCount(*printer_);
            double fixed = 0;
            for (const PrintCell& cell : view.cellsAt(100)) {
                const RegisterColumn column = cell.column;
                // Description and Memo are held to their least width only; their sum enters the
                // scale formula below separately from the fixed columns.
                if (column == kColumnDescription || column == kColumnMemo) {
                    EXPECT_GE(view.columnWidth(column), view.minimumFlexibleWidth() - 1e-9);
                    continue;
                }
                SCOPED_TRACE(g_columNames[column].toStdString());
                fixed += view.columnWidth(column);
                EXPECT_LE(view.columnWidth(column), wide.columnWidth(column));
                // The Cleared column is headed by a check mark and not by its name, so its title
                // asks for far less room.
                const QString& title =
                    column == kColumnCleared ? QStringLiteral("\u2713") : g_columNames[column];
                // What the texts take, and at most, with every digit the widest.
                const QFontMetricsF metrics(view.font());
                double widest = SizeOfTextInFont(title, view.font()).width();
                double most = widest;
                for (const PRTransactionRef& row : document_.displayTrans()) {
                    const QString text = row->displayTextForColumn(column);
                    widest = std::max(widest, SizeOfTextInFont(text, view.font()).width());
                    most = std::max(most, WidestFiguresWidth(text, metrics));
                }
                // The first bound keeps the texts whole, the second stops the column from taking
                // more than it needs. Rounding up allows the layout to use whole points, and the
                // tiny tolerance covers floating-point error.
                EXPECT_GE(cell.rect.width(), widest - 1e-9);
                EXPECT_LE(view.columnWidth(column), std::ceil(most) + 9 + 1e-9);
            }
            const double printable = paper - view.margins().left() - view.margins().right();
            // The page shrinks just when the narrowed columns still do not fit. Paper of 400
            // points leaves 292 between the margins; if the columns needed 584, the scale would be
            // 0.5.
            EXPECT_NEAR(view.pageScale(),
                        std::min(1.0, printable / (fixed + 2 * view.minimumFlexibleWidth())), 1e-9);
            // Scaling makes the page larger in view units by as much as printing makes it smaller,
            // so 584 units at 0.5 cover the 292 points again.
            EXPECT_NEAR(view.pageRect().width() * view.pageScale(), printable, 1e-9);
        }
    }
}

TEST_F(PrintViewTest, EntryDateTakesHalfItsWidthFromDescriptionAndMemo) {
    printer_->setPageSize(QPageSize(QPageSize::A3));
    printer_->setPageOrientation(QPageLayout::Landscape);
    showRows(1);
    PRPrintView without(&document_);
    without.pageCount(*printer_);
    // The first view is laid out before the column is switched on and keeps its widths, although
    // both views share one document.
    document_.setShowEntryDate(true);
    PRPrintView with(&document_);
    with.pageCount(*printer_);

    ASSERT_EQ(with.pageScale(), 1.0);
    // If Description already stood at its least width, it could not give anything up and the
    // halves compared below would not come out.
    ASSERT_GT(with.columnWidth(kColumnDescription), with.minimumFlexibleWidth());
    const double entry = with.columnWidth(kColumnEntryDate);
    EXPECT_NEAR(entry, 18 * SizeOfTextInFont(QStringLiteral("0"), with.font()).width() + 9, 1e-4);
    // An Entry date column of 146 points, for example, makes Description and Memo 73 narrower
    // each.
    EXPECT_NEAR(without.columnWidth(kColumnDescription) - with.columnWidth(kColumnDescription), entry / 2,
                1e-3);
    EXPECT_NEAR(without.columnWidth(kColumnMemo) - with.columnWidth(kColumnMemo), entry / 2, 1e-3);
}

TEST_F(PrintViewTest, TitlesRuleAndFirstLineStandUnderTheHeaderLine) {
    printer_->setPageOrientation(QPageLayout::Landscape);
    showRows(2);
    PRPrintView view(&document_);
    view.pageCount(*printer_);

    const double line = view.lineHeight();
    // Two rows fill just one page, but the positions of page 2 can be asked for all the same. They
    // show that rule and lines are placed from the top of their own page and not from the top of
    // the view.
    const double top = view.rectForPage(2).y();
    // The position is the middle of the rule: 0.25 is half its width of 0.5. It thus covers the
    // first half point under the three header lines, and the rows begin half a point below it, at
    // 1.
    EXPECT_DOUBLE_EQ(view.ruleY(2), top + 3 * line + 0.25);
    EXPECT_DOUBLE_EQ(view.ruleWidth(), 0.5);
    EXPECT_DOUBLE_EQ(view.linesOfPage(2).front().rect.y(), top + 3 * line + 1);
}

// 45 rows at 40 lines a page: the second page holds 5 rows and is striped
// down to its bottom.
TEST_F(PrintViewTest, LastPageIsStripedBelowItsLastRow) {
    PRPrintView probe(&document_);
    probe.pageCount(*printer_);
    const double line = probe.lineHeight();
    // Paper made to measure: 40 rows, three line heights for header and titles, the extra point,
    // and 90 points of top and bottom margins. Rounding up adds less than a point, too little for
    // a 41st line. The width of 792 leaves the columns the same room as Letter in landscape.
    printer_->setPageSize(QPageSize(QSizeF(kLetterHeight, std::ceil(43 * line + 1 + 90)), QPageSize::Point,
                                    QString(), QPageSize::ExactMatch));
    showRows(45);
    PRPrintView view(&document_);

    ASSERT_EQ(view.pageCount(*printer_), 2);
    ASSERT_EQ(view.transactionsPerPage(), 40u);
    const QList<PrintLine> lines = view.linesOfPage(2);
    ASSERT_EQ(lines.size(), 40);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        // The shading goes by the place on the page, every second line beginning with the second,
        // whether or not a row stands there.
        EXPECT_EQ(lines[k].shaded, k % 2 == 1);
        // Row indexes count from 0, so the second page holds rows 40 to 44 in its first five
        // lines; the remaining 35 lines carry kNotFound.
        EXPECT_EQ(lines[k].row, k < 5 ? 40 + k : kNotFound);
        EXPECT_DOUBLE_EQ(lines[k].rect.height(), line);
        EXPECT_EQ(lines[k].rect.width(), view.pageRect().width());
        // Each band begins where the one above ends, so no white seam or overlap shows between the
        // stripes.
        if (k > 0) {
            EXPECT_DOUBLE_EQ(lines[k].rect.y(), lines[k - 1].rect.bottom());
        }
    }
    EXPECT_EQ(view.headerForPage(2).pageNumber.text, QStringLiteral("Page 2 of 2"));
}

TEST_F(PrintViewTest, HalfScaleFitsAboutTwiceTheLines) {
    printer_->setPageOrientation(QPageLayout::Landscape);
    showRows(200);
    PRPrintView full(&document_);
    full.pageCount(*printer_);
    PRPrintView half(&document_);
    // The scaling has to be set before pageCount, which works it into the page rectangle and the
    // number of lines.
    half.setScaling(0.5);
    half.pageCount(*printer_);

    EXPECT_EQ(half.pageScale(), 0.5);
    EXPECT_EQ(half.pageRect().size(), full.pageRect().size() * 2);
    EXPECT_GE(half.transactionsPerPage(), 2 * full.transactionsPerPage());
    // The header takes its three lines from the page once and not twice, which leaves room for a
    // few more rows. With a line of 14 points the full page holds 479 / 14 = 34 rows and the
    // half-size one 1001 / 14 = 71, three more than twice as many.
    EXPECT_LE(half.transactionsPerPage(), 2 * full.transactionsPerPage() + 3);
    // The rule is twice as wide in view units so that it still measures half a point on paper, and
    // its middle moves down with it from 0.25 to 0.5.
    EXPECT_DOUBLE_EQ(half.ruleWidth(), 1.0);
    EXPECT_DOUBLE_EQ(half.ruleY(1), 3 * half.lineHeight() + 0.5);
}

// A scale that is not positive would divide every length by zero or flip
// the page: it prints at 100 %.
TEST_F(PrintViewTest, ScaleThatIsNotPositivePrintsAtFullSize) {
    printer_->setPageOrientation(QPageLayout::Landscape);
    showRows(60);
    PRPrintView full(&document_);
    const int fullPages = full.pageCount(*printer_);

    // NaN compares false with any number, so a plain check for a scaling of zero or less would let
    // it through.
    for (double scaling : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(scaling);
        PRPrintView view(&document_);
        view.setScaling(scaling);
        EXPECT_EQ(view.pageCount(*printer_), fullPages);
        EXPECT_EQ(view.pageScale(), 1.0);
        EXPECT_EQ(view.pageRect(), full.pageRect());
        EXPECT_TRUE(std::isfinite(view.ruleWidth()));
    }
}

// A font so large that not one line fits under the header, on paper wide
// enough for its columns, still prints every row, one a page, instead of
// dividing by no lines.
TEST_F(PrintViewTest, FontTooLargeForOneLinePrintsOneRowPerPage) {
    QFont huge = DefaultUserFontOfSize(12.0);
    huge.setPointSizeF(400.0);
    PRPreferences::sharedInstance().setPrintFont(huge);
    // The margins leave 110 points of the height, far less than one line of a 400-point font. The
    // great width keeps the columns from forcing a smaller scale that might let a line fit.
    printer_->setPageSize(QPageSize(QSizeF(5000, 200), QPageSize::Point, QString(), QPageSize::ExactMatch));
    showRows(3);
    PRPrintView view(&document_);

    EXPECT_EQ(view.pageCount(*printer_), 3);
    EXPECT_EQ(view.transactionsPerPage(), 1u);
    // The third page shows the third row, index 2, so no row is lost or repeated when the page is
    // treated as holding one line.
    EXPECT_EQ(view.linesOfPage(3).front().row, 2);
    ASSERT_TRUE(RunPrintOperation(view, *printer_));
    if (!HavePdfTool("pdfinfo")) {
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed; the page count of the file is not checked";
    }
    EXPECT_EQ(PdfInfoField(pdf_, QStringLiteral("Pages")), QStringLiteral("3"));
}

// A font that measures no height would put every line on one spot and leave
// no line height to divide the page by: the default print font stands in.
// The rows of ink in the image between x0 and x1 (pixels darker than the
// shading), top and bottom; nullopt where there is none.
std::optional<std::pair<int, int>> InkRows(const QImage& image, int x0, int x1, int y0, int y1) {
    // The limits are cut to the image, so callers may pass bounds that reach past its edges. x1
    // and y1 are exclusive, but the rows returned are both inclusive.
    std::optional<std::pair<int, int>> rows;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // The first row with ink sets both ends and later ones move only the bottom. Blank
                // rows in between do not split the range, and one dark pixel settles a row, so the
                // rest of it is not read.
                rows = rows ? std::make_pair(rows->first, y) : std::make_pair(y, y);
                break;
            }
        }
    }
    return rows;
}

// A description in Japanese falls back to a CJK font whose ascent is taller
// than the print font's: it still stands on the row's baseline, inside its
// band, and nothing of it reaches the shaded line below.
TEST_F(PrintViewTest, TextInAFallbackFontStaysInsideItsRow) {
    if (!HavePdfTool("pdftoppm")) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    // The font must be present, otherwise the characters would come from some other font or be
    // drawn as missing glyphs, and the test would prove nothing about a taller ascent.
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK JP"))) << "./dev installs it";
    QFont printFont(QStringLiteral("DejaVu Sans"));
    printFont.setPointSizeF(12.0);
    PRPreferences::sharedInstance().setPrintFont(printFont);
    document_.setDisplayTrans({MakeRow(-1250, 20241224, "\u98df\u6599\u54c1\u306e\u8cb7\u3044\u7269")});
    PRPrintView view(&document_);
    ASSERT_TRUE(RunPrintOperation(view, *printer_));
    // At 144 dots per inch a point is exactly two pixels, which makes the limits below easy to
    // follow.
    constexpr int kDpi = 144;
    const QString stem = QDir(testing_support::TestHome()).filePath(QStringLiteral("fallback"));
    // With -singlefile pdftoppm writes one page and adds no page number to the name, so the
    // picture is found under the stem plus ".png".
    RunPdfTool("pdftoppm", {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), pdf_, stem});
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());

    // View units to pixels of the rendered page.
    const double scale = view.pageScale() * kDpi / 72.0;
    // The margins are lengths on paper and are not multiplied by the page scale; the view's own
    // coordinates are, and they begin where the margins end.
    const QPointF origin(view.margins().left() * kDpi / 72.0, view.margins().top() * kDpi / 72.0);
    const auto toPixels = [&](const QRectF& rect) {
        // Rounds outwards to whole pixels, so neighbouring bands may share a pixel row. The limits
        // below give way by one pixel for that reason.
        return QRectF(origin + rect.topLeft() * scale, rect.size() * scale).toAlignedRect();
    };
    const QList<PrintLine> lines = view.linesOfPage(1);
    const QRect band = toPixels(lines[0].rect);
    const QRect below = toPixels(lines[1].rect);
    QRect description, date;
    for (const PrintCell& cell : view.cellsAt(lines[0].rect.y())) {
        if (cell.column == kColumnDescription) {
            description = toPixels(cell.rect);
        } else if (cell.column == kColumnDate) {
            date = toPixels(cell.rect);
        }
    }
    // The search covers the row and the whole line below it. Text hanging too low is therefore
    // measured to its real end and not cut off at the band.
    const auto cjk =
        InkRows(page, description.left(), description.right(), band.top() + 1, below.bottom() + 1);
    const auto digits = InkRows(page, date.left(), date.right(), band.top() + 1, below.bottom() + 1);
    ASSERT_TRUE(cjk && digits);
    EXPECT_LE(cjk->second, band.bottom() + 1);
    // The register has one row, so the shaded line below is empty and dark pixels in it could only
    // have come down from the description.
    EXPECT_FALSE(InkRows(page, description.left(), description.right(), below.top() + 1, below.bottom() + 1));
    // Digits stand on the baseline; CJK glyphs reach a little below it.
    EXPECT_LE(std::abs(cjk->second - digits->second), 0.12 * 12.0 * scale);
}

TEST_F(PrintViewTest, FontWithoutHeightFallsBackToTheDefaultPrintFont) {
    QFont tiny = DefaultUserFontOfSize(12.0);
    // A tenth of a point is a valid size for a font but leaves no usable line height.
    tiny.setPointSizeF(0.1);
    PRPreferences::sharedInstance().setPrintFont(tiny);
    showRows(100);
    PRPrintView view(&document_);
    const int pages = view.pageCount(*printer_);

    // The second view is laid out with the standard font in the preferences, while the first keeps
    // what it measured before. Equal pages and heights show that the first had taken the standard
    // font too.
    PRPreferences::sharedInstance().setPrintFont(DefaultUserFontOfSize(12.0));
    PRPrintView standard(&document_);
    EXPECT_EQ(pages, standard.pageCount(*printer_));
    EXPECT_GT(view.lineHeight(), 0.0);
    EXPECT_EQ(view.lineHeight(), standard.lineHeight());
    EXPECT_EQ(view.font().pointSizeF(), 12.0);
}

// The words land in the file where the view laid them out, in points from
// the paper's corner.
TEST_F(PrintViewTest, PrintedHeaderStandsInsideTheMargins) {
    if (!HavePdfTool("pdftotext")) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    document_.setFilePath(QStringLiteral("/tmp/Household.HMpennyroll"));
    showRows(static_cast<int>(linesPerLetterPage()) + 1);
    PRPrintView view(&document_);
    ASSERT_TRUE(RunPrintOperation(view, *printer_));

    // Asks for the second page alone. The answer holds one element per word with its box in
    // points, measured from the top left corner of the paper.
    const QString boxes =
        RunPdfTool("pdftotext", {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"),
                                 QStringLiteral("-l"), QStringLiteral("2"), pdf_, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QHash<QString, QRectF> found;
    // A word found again replaces the earlier one. Of the two "2" in "Page 2 of 2" the later one
    // is thus kept, and that is the one standing at the right margin. The boxes have no height, as
    // only left, top and right are checked.
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
        found.insert(m.captured(4), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                           QPointF(m.captured(3).toDouble(), m.captured(2).toDouble())));
    }
    ASSERT_TRUE(found.contains(QStringLiteral("Household")));
    ASSERT_TRUE(found.contains(QStringLiteral("2")));
    EXPECT_NEAR(found[QStringLiteral("Household")].left(), 54, 1.5);
    // The box follows the font's own measures and need not begin exactly at the top of the line,
    // so the height is checked more loosely than the sides.
    EXPECT_NEAR(found[QStringLiteral("Household")].top(), 54, 4);
    // "Page 2 of 2" ends at the right margin.
    EXPECT_NEAR(found[QStringLiteral("2")].right(), kLetterWidth - 54, 1.5);
}

// The printed text of the whole file, empty without pdftotext, which gives
// no-break spaces as blanks.
QString PdfText(const QString& pdf) {
    return RunPdfTool("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Digits followed by an ellipsis.
const QRegularExpression& CutNumber() {
    static const QRegularExpression cut(QStringLiteral("[0-9][\\x{2026}\\x{22ef}]"));
    return cut;
}

// Some locales, French among them, group digits with a narrow no-break space. Both the expected
// and the printed text must pass through here, or equal amounts would not match.
QString WithPlainBlanks(QString text) {
    return text.replace(u'\u202f', u' ').replace(u'\u00a0', u' ');
}

// Payment and Deposit are as wide as their widest amount in the print font,
// in every locale, where the page has the room (here in landscape): a 7-digit
// payment and a 9-digit deposit print whole.
TEST_F(PrintViewTest, AmountColumnsHoldTheWidestAmountInEveryLocale) {
    for (const char* name : {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN", "ja_JP", "en_GB"}) {
        SCOPED_TRACE(name);
        testing_support::ScopedLocale locale(QString::fromLatin1(name), [] { LoadMoneyFormat(); });
        // Amounts are in cents: 1,234,567.89 as a payment, 987,654,321.00 as a deposit, and a
        // small payment of 5.00 that must not decide the width.
        document_.setDisplayTrans({MakeRow(-123456789, 20240301, "Car"),
                                   MakeRow(98765432100, 20240302, "Pay"), MakeRow(-500, 20240303, "Coffee")});
        // A new file and a new printer for each locale, so that the text read at the end of a pass
        // cannot stem from the pass before.
        QFile::remove(pdf_);
        printer_ = letterPrinter(pdf_);
        printer_->setPageOrientation(QPageLayout::Landscape);
        PRPrintView view(&document_);
        ASSERT_EQ(view.pageCount(*printer_), 1);
        const QFontMetricsF metrics(view.font());
        for (const PRTransactionRef& row : document_.displayTrans()) {
            for (const PrintCell& cell : view.cellsAt(100)) {
                if (cell.column != kColumnPayment && cell.column != kColumnDeposit) {
                    continue;
                }
                const QString text = row->displayTextForColumn(cell.column);
                // cellText gives what is printed in the cell. Being equal to the full text shows
                // that nothing was cut, and the width below shows that it also fits without
                // running into the next column.
                EXPECT_EQ(view.cellText(*row, cell), text);
                EXPECT_LE(metrics.horizontalAdvance(text), cell.rect.width()) << text.toStdString();
            }
        }
        // Growing for long amounts is allowed, but a column does not fall below its usual number
        // of digits plus the gap when the page has room.
        EXPECT_GE(view.columnWidth(kColumnPayment),
                  PRPrintView::columnCharacters(kColumnPayment) * metrics.horizontalAdvance(u'0') + 9);
        ASSERT_TRUE(RunPrintOperation(view, *printer_));
        if (!HavePdfTool("pdftotext")) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
        const QString printed = WithPlainBlanks(PdfText(pdf_));
        // The digits and separators after the symbol, which a font may lack.
        for (const Money cents : {Money{123456789}, Money{98765432100}}) {
            EXPECT_TRUE(printed.contains(WithPlainBlanks(FormatMoney(cents).mid(g_currencySymbol.size()))))
                << FormatMoney(cents).toStdString() << " in " << printed.toStdString();
        }
        EXPECT_FALSE(printed.contains(CutNumber())) << printed.toStdString();
    }
}

// Paper that leaves the amount columns no room to grow prints smaller, and
// the largest amount stands whole in its column, never cut nor "###".
TEST_F(PrintViewTest, TheLargestAmountPrintsWholeOnPaperWithoutRoomForIt) {
    showRows(1);
    PRPrintView probe(&document_);
    probe.pageCount(*printer_);
    const QFontMetricsF metrics(probe.font());
    // Adds up the paper from the parts of a layout with one small amount: margins, two least
    // flexible widths and the fixed columns. This fills the page completely, so any column that
    // needs more must push the scale below 1.
    double paper =
        DefaultPrintMargins().left() + DefaultPrintMargins().right() + 2 * probe.minimumFlexibleWidth();
    for (const RegisterColumn column : {kColumnDate, kColumnNumber, kColumnCleared, kColumnTax, kColumnVoid,
                                        kColumnPayment, kColumnDeposit}) {
        paper += probe.columnWidth(column);
    }
    printer_->setPageSize(
        QPageSize(QSizeF(paper, kLetterHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    const Money most = std::numeric_limits<Money>::max();
    // The payment is the negated maximum and not the type's minimum, whose amount without the sign
    // would not fit into the type.
    document_.setDisplayTrans({MakeRow(-most, 20240301, "Everything"), MakeRow(most, 20240302, "Back")});
    PRPrintView view(&document_);
    view.pageCount(*printer_);
    EXPECT_LT(view.pageScale(), 1.0);
    for (const PRTransactionRef& row : document_.displayTrans()) {
        for (const PrintCell& cell : view.cellsAt(100)) {
            if (cell.column == kColumnPayment || cell.column == kColumnDeposit) {
                const QString text = view.cellText(*row, cell);
                EXPECT_EQ(text, row->displayTextForColumn(cell.column));
                EXPECT_LE(metrics.horizontalAdvance(text), cell.rect.width());
            }
        }
    }
    ASSERT_TRUE(RunPrintOperation(view, *printer_));
    if (!HavePdfTool("pdftotext")) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const QString printed = PdfText(pdf_);
    // The maximum is 9223372036854775807 cents. It appears twice, once as a payment and once as a
    // deposit.
    EXPECT_EQ(printed.count(QStringLiteral("92,233,720,368,547,758.07")), 2) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("###"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(CutNumber())) << printed.toStdString();
}

// The words pdftotext finds on each page of a file, with their boxes in points.
QList<QPair<QString, QRectF>> PdfWords(const QString& pdf) {
    const QString boxes = RunPdfTool("pdftotext", {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                       "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<QPair<QString, QRectF>> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

struct PageCase {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
};

// The locale goes with the font, so that amounts are written as a user of that script would see
// them.
struct FontCase {
    const char* name;
    const char* family;
    const char* locale;
};

void PrintTo(const std::tuple<PageCase, FontCase>& c, std::ostream* out) {
    *out << std::get<0>(c).name << " " << std::get<1>(c).name;
}

class PageLayoutTest : public PrintViewTest,
                       public ::testing::WithParamInterface<std::tuple<PageCase, FontCase>> {};

// On every page size and orientation, in a Latin and a CJK font, every
// column lies on the page, Description and Memo keep room for ten digits and
// their titles, and the longest amount stands whole.
TEST_P(PageLayoutTest, EveryColumnFitsThePageWithRoomForTheDescription) {
    const auto& [page, font] = GetParam();
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(font.family)))
        << font.family << " is missing: ./dev installs it";
    testing_support::ScopedLocale locale(QString::fromLatin1(font.locale), [] { LoadMoneyFormat(); });
    QFont printFont(QString::fromLatin1(font.family));
    printFont.setPointSizeF(12.0);
    PRPreferences::sharedInstance().setPrintFont(printFont);
    printer_->setPageSize(QPageSize(page.size));
    printer_->setPageOrientation(page.orientation);
    document_.setFilePath(QStringLiteral("/tmp/Household.HMpennyroll"));
    document_.setDisplayTrans({MakeRow(-123456789, 20241224, "Groceries for the holidays"),
                               MakeRow(98765432100, 20241225, "Salary"), MakeRow(-500, 20241226, "Bakery")});
    PRPrintView view(&document_);
    // One page is required, since PdfWords does not keep pages apart and the checks below take all
    // words to share one sheet.
    ASSERT_EQ(view.pageCount(*printer_), 1);

    const QRectF r = view.rectForPage(1);
    const QFontMetricsF metrics(view.font());
    const double digit = metrics.horizontalAdvance(u'0');
    for (const PrintCell& cell : view.cellsAt(r.y() + 100)) {
        SCOPED_TRACE(g_columNames[cell.column].toStdString());
        EXPECT_GE(cell.rect.left(), r.left());
        EXPECT_LE(cell.rect.right(), r.right());
        // The room is measured in the cell, without the gap, so ten digits really fit. Portrait A6
        // is the hard case: there the page has to shrink and must not squeeze these two columns
        // instead.
        if (cell.column == kColumnDescription || cell.column == kColumnMemo) {
            EXPECT_GE(cell.rect.width(), 10 * digit - 1e-9);
            EXPECT_GE(cell.rect.width(), metrics.horizontalAdvance(g_columNames[cell.column]));
        }
    }
    for (const PRTransactionRef& row : document_.displayTrans()) {
        for (const PrintCell& cell : view.cellsAt(r.y() + 100)) {
            if (cell.column == kColumnPayment || cell.column == kColumnDeposit) {
                const QString text = row->displayTextForColumn(cell.column);
                EXPECT_EQ(view.cellText(*row, cell), text);
                EXPECT_LE(metrics.horizontalAdvance(text), cell.rect.width()) << text.toStdString();
            }
        }
    }
    const PrintHeader header = view.headerForPage(1);
    EXPECT_GE(header.name.origin.x(), r.left());
    EXPECT_LE(header.pageNumber.origin.x() + metrics.horizontalAdvance(header.pageNumber.text),
              r.right() + 1e-6);

    ASSERT_TRUE(RunPrintOperation(view, *printer_));
    if (!HavePdfTool("pdftotext")) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const double paperWidth = printer_->pageLayout().fullRect(QPageLayout::Point).width();
    QStringList printed;
    for (const auto& [text, box] : PdfWords(pdf_)) {
        printed.append(text);
        // A point of tolerance, because the boxes come from the font's measures and not from the
        // ink.
        EXPECT_GE(box.left(), view.margins().left() - 1) << text.toStdString();
        EXPECT_LE(box.right(), paperWidth - view.margins().right() + 1) << text.toStdString();
    }
    // Each title is looked for as a whole word of the list, so a title that was cut short or ran
    // into its neighbour would not be found.
    for (const char* title : {"Date", "Description", "Payment", "Deposit", "Tax", "Void", "Memo", "Groceries",
                              "Salary", "Bakery"}) {
        EXPECT_TRUE(printed.contains(QString::fromLatin1(title)))
            << title << " in " << printed.join(u' ').toStdString();
    }
    // Joined again because an amount with blanks between its digits would reach the list as
    // several words.
    const QString text = WithPlainBlanks(printed.join(u' '));
    for (const Money cents : {Money{123456789}, Money{98765432100}}) {
        const QString digits = WithPlainBlanks(FormatMoney(cents).mid(g_currencySymbol.size()));
        EXPECT_TRUE(text.contains(digits)) << digits.toStdString() << " in " << text.toStdString();
    }
}

// Shared by two suites and combined with both fonts, which makes 16 cases in each: eight papers
// times two fonts.
const auto kPageCases =
    ::testing::Values(PageCase{"A4Portrait", QPageSize::A4, QPageLayout::Portrait},
                      PageCase{"A4Landscape", QPageSize::A4, QPageLayout::Landscape},
                      PageCase{"A5Portrait", QPageSize::A5, QPageLayout::Portrait},
                      PageCase{"A5Landscape", QPageSize::A5, QPageLayout::Landscape},
                      PageCase{"LetterPortrait", QPageSize::Letter, QPageLayout::Portrait},
                      PageCase{"LetterLandscape", QPageSize::Letter, QPageLayout::Landscape},
                      PageCase{"A6Portrait", QPageSize::A6, QPageLayout::Portrait},
                      PageCase{"A6Landscape", QPageSize::A6, QPageLayout::Landscape});
const auto kFontCases = ::testing::Values(FontCase{"DejaVu", "DejaVu Sans", "en_US"},
                                          FontCase{"NotoCjk", "Noto Sans CJK JP", "ja_JP"});

// Test names may hold only letters, digits and underscores and must differ within a suite. Joining
// the two names gives, for example, "A4PortraitDejaVu".
std::string PageAndFontName(const ::testing::TestParamInfo<std::tuple<PageCase, FontCase>>& info) {
    return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayoutTest, ::testing::Combine(kPageCases, kFontCases), PageAndFontName);

// chosen is what the page setup hands to the printer, printed what the view has to end up with.
// They are kept apart so that a view which quietly changes margins typed by the user is caught.
struct MarginCase {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    std::optional<QMarginsF> chosen;  // none: the default margins
    QMarginsF printed;
};

void PrintTo(const MarginCase& c, std::ostream* out) {
    *out << c.name;
}

class PageSetupMarginsTest : public PrintViewTest, public ::testing::WithParamInterface<MarginCase> {};

// The page prints inside the margins of the page setup: the header line
// stands at the top margin and the left one, the page number ends at the
// right one, and no word crosses them.
TEST_P(PageSetupMarginsTest, PagePrintsInsideThePageSetupsMargins) {
    if (!HavePdfTool("pdftotext")) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const MarginCase& c = GetParam();
    printer_->setPageSize(QPageSize(c.size));
    printer_->setPageOrientation(c.orientation);
    // Size and orientation are set first, since the default margins depend on both.
    printer_->setPageMargins(c.chosen.value_or(DefaultPrintMarginsFor(QPageSize(c.size), c.orientation)),
                             QPageLayout::Point);
    document_.setFilePath(QStringLiteral("/tmp/Household.HMpennyroll"));
    showRows(3);
    PRPrintView view(&document_);
    ASSERT_TRUE(RunPrintOperation(view, *printer_));

    EXPECT_NEAR(view.margins().left(), c.printed.left(), 0.01);
    EXPECT_NEAR(view.margins().top(), c.printed.top(), 0.01);
    EXPECT_NEAR(view.margins().right(), c.printed.right(), 0.01);
    EXPECT_NEAR(view.margins().bottom(), c.printed.bottom(), 0.01);
    const QSizeF paper = printer_->pageLayout().fullRect(QPageLayout::Point).size();
    const auto words = PdfWords(pdf_);
    ASSERT_FALSE(words.isEmpty());
    const auto household = std::find_if(words.begin(), words.end(), [](const auto& word) {
        return word.first == QStringLiteral("Household");
    });
    ASSERT_NE(household, words.end());
    EXPECT_NEAR(household->second.left(), c.printed.left(), 1.5);
    // The tolerance shrinks with the page, because the distance between the top of the line and
    // the word's box is scaled too.
    EXPECT_NEAR(household->second.top(), c.printed.top(), 4 * view.pageScale());
    for (const auto& [text, box] : words) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_GE(box.left(), c.printed.left() - 1);
        EXPECT_LE(box.right(), paper.width() - c.printed.right() + 1);
        EXPECT_GE(box.top(), c.printed.top() - 1);
        EXPECT_LE(box.bottom(), paper.height() - c.printed.bottom() + 1);
    }
}

// A6 is narrower than A5: its default margins are narrower in proportion,
// and margins typed as A4's defaults print as typed.
const double kA6Share = QPageSize(QPageSize::A6).size(QPageSize::Point).width() /
                        QPageSize(QPageSize::A5).size(QPageSize::Point).width();

// Only portrait A6 gets reduced defaults. Turned to landscape it is as wide as A5 in portrait and
// keeps the full 54 points. Margins that were chosen come through unchanged on A6, even when they
// equal the full defaults.
INSTANTIATE_TEST_SUITE_P(
    Margins, PageSetupMarginsTest,
    ::testing::Values(MarginCase{"A4PortraitDefault", QPageSize::A4, QPageLayout::Portrait, std::nullopt,
                                 QMarginsF(54, 54, 54, 36)},
                      MarginCase{"LetterLandscapeTwoInchesAtTheTop", QPageSize::Letter,
                                 QPageLayout::Landscape, QMarginsF(54, 144, 54, 36),
                                 QMarginsF(54, 144, 54, 36)},
                      MarginCase{"A4PortraitNone", QPageSize::A4, QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0), QMarginsF(0, 0, 0, 0)},
                      MarginCase{"A5PortraitDefault", QPageSize::A5, QPageLayout::Portrait, std::nullopt,
                                 QMarginsF(54, 54, 54, 36)},
                      MarginCase{"A6PortraitDefault", QPageSize::A6, QPageLayout::Portrait, std::nullopt,
                                 QMarginsF(54, 54, 54, 36) * kA6Share},
                      MarginCase{"A6PortraitTypedAsTheDefaults", QPageSize::A6, QPageLayout::Portrait,
                                 QMarginsF(54, 54, 54, 36), QMarginsF(54, 54, 54, 36)},
                      MarginCase{"A6PortraitChosen", QPageSize::A6, QPageLayout::Portrait,
                                 QMarginsF(20, 30, 20, 30), QMarginsF(20, 30, 20, 30)},
                      MarginCase{"A6LandscapeDefault", QPageSize::A6, QPageLayout::Landscape, std::nullopt,
                                 QMarginsF(54, 54, 54, 36)},
                      MarginCase{"A6LandscapeChosen", QPageSize::A6, QPageLayout::Landscape,
                                 QMarginsF(28, 20, 28, 20), QMarginsF(28, 20, 28, 20)},
                      MarginCase{"A4LandscapeDefault", QPageSize::A4, QPageLayout::Landscape, std::nullopt,
                                 QMarginsF(54, 54, 54, 36)},
                      MarginCase{"LetterPortraitDefault", QPageSize::Letter, QPageLayout::Portrait,
                                 std::nullopt, QMarginsF(54, 54, 54, 36)}),
    [](const auto& info) { return std::string(info.param.name); });

struct TypeSizeCase {
    const char* name;
    QPageSize::PageSizeId size;
    bool dates;
    double least;  // the effective type size at least, in points
};

class TypeSizeTest : public PrintViewTest, public ::testing::WithParamInterface<TypeSizeCase> {};

// Small paper prints the 12-point font larger than it did with the full
// default margins and the Entry and Change dates at their 18 digits
// (A5 6.6, A6 4 and, with both dates, 2.6 points).
TEST_P(TypeSizeTest, SmallPaperKeepsTheTypeReadable) {
    const TypeSizeCase& c = GetParam();
    printer_->setPageSize(QPageSize(c.size));
    // As the page setup gives them for the paper.
    printer_->setPageMargins(DefaultPrintMarginsFor(QPageSize(c.size), QPageLayout::Portrait),
                             QPageLayout::Point);
    document_.setShowEntryDate(c.dates);
    document_.setShowChangeDate(c.dates);
    document_.setDisplayTrans({MakeRow(-123456, 20241224, "Groceries for the holidays"),
                               MakeRow(98765, 20241225, "Salary"), MakeRow(-500, 20241226, "Bakery")});
    // The Entry and Change columns can be fitted to their texts only if the rows have times to
    // show; without them the cases with dates would measure little more than the titles.
    for (const PRTransactionRef& row : document_.displayTrans()) {
        // 24 December 2026, 16:22:05 and 23:59:59 UTC, in seconds since 2001.
        row->setEntryTime(819822125);
        row->setModificationTime(819849599);
    }
    PRPrintView view(&document_);
    view.pageCount(*printer_);
    // The size on paper is the font size times the page scale. The 7.5 points asked of A5 mean a
    // scale of at least 0.625, the 3.4 of A6 with both dates one of about 0.28.
    const double typeSize = view.font().pointSizeF() * view.pageScale();
    EXPECT_GE(typeSize, c.least);
}

INSTANTIATE_TEST_SUITE_P(Paper, TypeSizeTest,
                         ::testing::Values(TypeSizeCase{"A5", QPageSize::A5, false, 7.5},
                                           TypeSizeCase{"A5WithDates", QPageSize::A5, true, 4.9},
                                           TypeSizeCase{"A6", QPageSize::A6, false, 5.4},
                                           TypeSizeCase{"A6WithDates", QPageSize::A6, true, 3.4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes over the parameters of PageLayoutTest but not its tests, as GoogleTest ties those to the
// suite's name. It therefore needs its own instantiation.
class LongNameHeaderTest : public PageLayoutTest {};

// A file name longer than the room left of the date is cut in its middle
// and ends before the date, in a Latin and a CJK font on every page: the
// header's three parts never print over each other.
TEST_P(LongNameHeaderTest, NameEndsBeforeTheDate) {
    const auto& [page, font] = GetParam();
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(font.family)))
        << font.family << " is missing: ./dev installs it";
    const bool cjk = QString::fromLatin1(font.locale) == u"ja_JP";
    const QString name =
        cjk ? QStringLiteral("山田家の家計簿・普通預金口座・二〇二六年一月から十二月までの全取引")
            : QStringLiteral("Household checking account of the Miller family, 2026 to 2027");
    QFont printFont(QString::fromLatin1(font.family));
    printFont.setPointSizeF(12.0);
    PRPreferences::sharedInstance().setPrintFont(printFont);
    printer_->setPageSize(QPageSize(page.size));
    printer_->setPageOrientation(page.orientation);
    document_.setFilePath(QStringLiteral("/tmp/%1.HMpennyroll").arg(name));
    showRows(3);
    PRPrintView view(&document_);
    ASSERT_EQ(view.pageCount(*printer_), 1);

    const PrintHeader header = view.headerForPage(1);
    const double nameRight = header.name.origin.x() + SizeOfTextInFont(header.name.text, view.font()).width();
    // The name keeps at least a column gap from the date, so the two never read as one text.
    EXPECT_LE(nameRight, header.date.origin.x() - PRPrintView::kColumnGap + 1e-6);
    const double dateRight = header.date.origin.x() + SizeOfTextInFont(header.date.text, view.font()).width();
    EXPECT_LT(dateRight, header.pageNumber.origin.x());
    ASSERT_FALSE(header.name.text.isEmpty());
    // A cut in the middle leaves both ends in place. The first and last characters would be lost
    // if the name were cut at its start or its end.
    EXPECT_EQ(header.name.text.front(), name.front()) << header.name.text.toStdString();
    EXPECT_EQ(header.name.text.back(), name.back()) << header.name.text.toStdString();

    ASSERT_TRUE(RunPrintOperation(view, *printer_));
    if (!HavePdfTool("pdftotext")) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const QList<QPair<QString, QRectF>> words = PdfWords(pdf_);
    ASSERT_FALSE(words.isEmpty());
    // The header is the topmost line of the page, so the smallest top of a word marks it. Words
    // within half a point of that count as part of the same line.
    double top = std::numeric_limits<double>::max();
    for (const auto& word : words) {
        top = std::min(top, word.second.top());
    }
    QList<QRectF> headerLine;
    for (const auto& [text, box] : words) {
        if (std::abs(box.top() - top) < 0.5) {
            headerLine.append(box);
        }
    }
    // pdftotext need not list the words from left to right. Once sorted, comparing neighbours is
    // enough to find an overlap anywhere in the line.
    std::sort(headerLine.begin(), headerLine.end(),
              [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    for (qsizetype i = 1; i < headerLine.size(); ++i) {
        EXPECT_GE(headerLine[i].left(), headerLine[i - 1].right() - 0.5) << "word " << i << " of the header";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, LongNameHeaderTest, ::testing::Combine(kPageCases, kFontCases),
                         PageAndFontName);

// Margins that leave less than an inch across or down are refused before
// anything prints, and the refusal says why; any other page setup prints.
TEST_F(PrintViewTest, MarginsThatLeaveNoRoomAreRefused) {
    // An inch is 72 points. Across Letter, 612 - 270 - 270 leaves exactly 72 and is allowed, while
    // half a point more margin leaves 71.5 and is refused. Down the page the same limit falls at
    // 792 - 360 - 360. In the landscape case the margins together are wider than the paper, which
    // leaves less than nothing.
    const struct {
        const char* name;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        bool refused;
    } cases[] = {
        {"the defaults", QPageLayout::Portrait, QMarginsF(54, 54, 54, 36), false},
        {"ten inches left and right on 11 in", QPageLayout::Landscape, QMarginsF(720, 54, 720, 36), true},
        {"an inch across is left", QPageLayout::Portrait, QMarginsF(270, 54, 270, 36), false},
        {"less than an inch across", QPageLayout::Portrait, QMarginsF(270.5, 54, 270, 36), true},
        {"an inch down is left", QPageLayout::Portrait, QMarginsF(54, 360, 54, 360), false},
        {"less than an inch down", QPageLayout::Portrait, QMarginsF(54, 360, 54, 360.5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer_->setPageOrientation(c.orientation);
        printer_->setPageMargins(c.margins, QPageLayout::Point);
        // Qt can reject margins and keep the previous ones, and the printer is shared by all the
        // cases. Without this check a rejected case would test the margins of the case before it.
        ASSERT_EQ(printer_->pageLayout().margins(QPageLayout::Point), c.margins);
        const PRPrintView view(&document_);
        // The view is asked before any layout. Just the one phrase is looked for, so an accepted
        // case says nothing about refusals for other reasons.
        EXPECT_EQ(view.refusal(*printer_).contains(QStringLiteral("no room to print on")), c.refused);
    }
}

// The window controller prints the view under the job title of the
// application's display name and the window.
class RegisterWindowForPrinting : public KLDocumentWC {
  public:
    RegisterWindowForPrinting() : KLDocumentWC(std::make_unique<PRDocument>()) {}
    std::unique_ptr<KLPrintView> printView() override {
        // The cast holds because the constructor hands the base class a PRDocument and nothing
        // else.
        return std::make_unique<PRPrintView>(static_cast<PRDocument*>(doc()));
    }
};

TEST_F(PrintViewTest, WindowPrintsTheRegisterUnderItsJobTitle) {
    auto controller = std::make_unique<RegisterWindowForPrinting>();
    // The controller owns this document; it is not the fixture's document_, so rows and path have
    // to be set on it here.
    auto* document = static_cast<PRDocument*>(controller->doc());
    document->setDisplayTrans({MakeRow(-2500), MakeRow(100000)});
    document->setFilePath(QStringLiteral("/tmp/Household.HMpennyroll"));
    document->setWindowTitle();

    // The controller receives a printer of its own, which writes to the same path as printer_.
    // SetUp has removed that file, so the one read below comes from this call.
    EXPECT_EQ(controller->printWithInfo(letterPrinter(pdf_), false), kPrintRan);

    if (!HavePdfTool("pdfinfo")) {
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    }
    EXPECT_EQ(PdfInfoField(pdf_, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(PdfInfoField(pdf_, QStringLiteral("Title")),
              QGuiApplication::applicationDisplayName() + QStringLiteral(" \u2014 Household"));
}

}  // namespace
