// Printing a register through its window's print panel: the sheet that shows
// the job's progress by page, its Cancel button and the escape key, and what
// the window refuses while the pages print.
#include "foundation/graphics/font_helpers.h"
#include "foundation/logging/log_entry.h"
#include "register/model/register_document.h"
#include "register/prefs/preferences.h"
#include "register/print/print_view.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/alert_controller.h"
#include "shell/windows/application_windows.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;
using register_testing::ModalAlerts;

// Enough rows that the job runs past five pages on Letter and that the papers tried below give
// different page counts.
constexpr int kRows = 500;

// The print view of the register, calling `afterPage` after each page it
// draws.
class WatchedPrintView : public PRPrintView {
  public:
    WatchedPrintView(PRDocument* document, std::function<void(int)> afterPage)
        : PRPrintView(document), afterPage_(std::move(afterPage)) {}
    // The hook runs inside the job, once the page is painted and before the next one starts. A
    // test can therefore look at the progress sheet or press its button in the middle of a print.
    void drawPage(QPainter& painter, QPrinter& printer, int page) override {
        PRPrintView::drawPage(painter, printer, page);
        afterPage_(page);
    }

  private:
    std::function<void(int)> afterPage_;
};

// A register window whose print view reports back to the test. It owns the counters, which add up
// over all jobs the window runs.
class WatchedRegisterWindow : public KLDocumentWC {
  public:
    WatchedRegisterWindow() : KLDocumentWC(std::make_unique<PRDocument>()) {}
    std::unique_ptr<KLPrintView> printView() override {
        // The callback keeps a pointer to this window, so the view must not outlive it. It looks
        // up afterPage at each page, which lets a test set the hook after the window is built. The
        // page is counted before the hook runs, so the page on which a test cancels is included.
        return std::make_unique<WatchedPrintView>(static_cast<PRDocument*>(doc()), [this](int page) {
            ++drawnPages;
            if (afterPage) {
                afterPage(page);
            }
        });
    }
    // Counts the ends of print runs. The tests expect one for a finished job, for a cancelled one
    // and for one that had nothing to print.
    void printOperationWasRun() override { ++printRuns; }

    std::function<void(int)> afterPage;
    int drawnPages = 0;
    int printRuns = 0;
};

// Null when no sheet is attached, and also when the sheet is of another kind, such as the print
// panel.
QProgressDialog* ProgressOf(KLDocumentWC& controller) {
    return qobject_cast<QProgressDialog*>(AttachedSheet(controller.window()));
}

// Asks the pdfinfo tool for the page count of a file. It gives -1 if the tool fails, takes over a
// minute or prints no count, which can't equal a real number of pages.
int PdfPages(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return -1;
    }
    // The count stands on a line of its own among others, so ^ has to match at line starts:
    // "Pages:   12" yields 12.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

class PrintProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The preferences are shared by the whole process, so the user's print font is kept for
        // TearDown. A fixed 12 point font keeps the page counts independent of that setting.
        savedFont_ = PRPreferences::sharedInstance().printFont();
        PRPreferences::sharedInstance().setPrintFont(DefaultUserFontOfSize(12.0));
        // A file left by an earlier test would defeat the checks on whether this job wrote one.
        QFile::remove(pdf_);
        PRTransactionList rows;
        for (int i = 0; i < kRows; ++i) {
            // The remainder keeps the last two digits between 01 and 28: row 27 ends in 28 and row
            // 28 starts again at 01, so each value remains a real day of the month.
            rows.append(MakeRow(-1000 - i, 20240101 + i % 28, "Groceries"));
        }
        auto* document = static_cast<PRDocument*>(controller_->doc());
        document->setDisplayTrans(rows);
        // The alerts and the job name are expected to call the document Household, after this
        // path.
        document->setFilePath(QStringLiteral("/tmp/Household.HMpennyroll"));
        document->setWindowTitle();
        controller_->window()->resize(600, 400);
        controller_->window()->show();
    }
    void TearDown() override { PRPreferences::sharedInstance().setPrintFont(savedFont_); }

    // Each call gives a new printer set to Letter, so a paper chosen for one job or probe doesn't
    // carry over to the next.
    std::unique_ptr<QPrinter> pdfPrinter() const {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf_);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        return printer;
    }

    // Prints through the print panel, confirmed as the user would.
    void printThroughThePanel() {
        // The panel opens as a sheet and the call returns at once; kPrintLater says that the print
        // waits for the panel's answer.
        ASSERT_EQ(controller_->printWithInfo(pdfPrinter(), true), kPrintLater);
        auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(controller_->window()));
        ASSERT_NE(panel, nullptr);
        // The direct call runs the job before it returns, with the page hooks nested inside.
        // Callers rely on this and check the results on their next lines.
        QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
    }

    // Counts with a plain print view, so drawnPages stays untouched. The answer follows the rows
    // shown at the time of the call.
    int pagesOfTheJob() {
        PRPrintView probe(static_cast<PRDocument*>(controller_->doc()));
        return probe.pageCount(*pdfPrinter());
    }

    // Declared before the controller and so destroyed after it.
    AlertRecorder alerts_;
    std::unique_ptr<WatchedRegisterWindow> controller_ = std::make_unique<WatchedRegisterWindow>();
    QString pdf_ = QDir(testing_support::TestHome()).filePath(QStringLiteral("progress.pdf"));
    QFont savedFont_;
};

struct CancelCase {
    const char* name;
    bool escape;  // else the Cancel button
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of its
// raw bytes.
void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintCancelTest : public PrintProgressTest, public ::testing::WithParamInterface<CancelCase> {};

// The log sink is a plain function without state of its own, so the lines are kept here. They
// outlast a single test, and each one that reads them must clear them first.
QStringList& LoggedLines() {
    static QStringList lines;
    return lines;
}

void KeepLogLine(const QString& message) {
    LoggedLines().append(message);
}

// Stopped after its third page, the job draws no further page, the sheet
// goes and the half-written file with it; that file never had the chosen
// name.
TEST_P(PrintCancelTest, StopsTheJobAndLeavesNoPartialFile) {
    // With three pages or fewer the job would end by itself at the stopping point, and the page
    // count below would prove nothing.
    ASSERT_GT(pagesOfTheJob(), 5);
    constexpr int kStopAfter = 3;
    bool stopped = false;
    // The hook holds references to locals of this test, so no page may be drawn through it after
    // the test body ends.
    controller_->afterPage = [&](int page) {
        if (page != kStopAfter) {
            return;
        }
        QProgressDialog* progress = ProgressOf(*controller_);
        ASSERT_NE(progress, nullptr);
        ASSERT_FALSE(QFile::exists(pdf_)) << "a part of a print under the chosen name";
        if (GetParam().escape) {
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            auto* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        // Set last: a failed ASSERT leaves only the hook, not the test, and the flag then stays
        // false for the check after the job.
        stopped = true;
    };

    LoggedLines().clear();
    const LogSink previous = SetLogSink(KeepLogLine);
    printThroughThePanel();
    // Put back before the checks, so that the sink is restored even if one of them ends the test.
    SetLogSink(previous);

    EXPECT_TRUE(stopped);
    // Page three is drawn before the cancel, so the count stops at exactly three.
    EXPECT_EQ(controller_->drawnPages, kStopAfter);
    EXPECT_FALSE(QFile::exists(pdf_));
    // Whoever finds no file afterwards can read why.
    EXPECT_TRUE(
        LoggedLines().contains(QStringLiteral("The print to \"%1\" was stopped after 3 of %2 pages; the "
                                              "file there was left as it was.")
                                   .arg(pdf_, QLocale().toString(pagesOfTheJob()))))
        << LoggedLines().join(u'\n').toStdString();
    EXPECT_EQ(controller_->printRuns, 1);
    EXPECT_FALSE(controller_->isPrinting());
    EXPECT_EQ(ProgressOf(*controller_), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, PrintCancelTest,
                         ::testing::Values(CancelCase{"CancelButton", false}, CancelCase{"EscapeKey", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Left alone, the job prints every page with the sheet counting them; the
// window neither closes nor starts another job meanwhile.
TEST_F(PrintProgressTest, UncancelledJobPrintsEveryPageAndGuardsTheWindow) {
    // Taken before the job starts, as the figure that the sheet's maximum, the drawn pages and the
    // file must all match.
    const int pages = pagesOfTheJob();
    int largestShown = 0;
    bool guarded = false;
    controller_->afterPage = [&](int page) {
        QProgressDialog* progress = ProgressOf(*controller_);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->maximum(), pages);
        largestShown = std::max(largestShown, progress->value());
        // Tries the guards once, with pages still to come: a second print without a panel fails at
        // once, and both ways of closing leave the window visible and open. The job then has to go
        // on to its last page undisturbed.
        if (page == 2) {
            EXPECT_TRUE(controller_->isPrinting());
            EXPECT_EQ(controller_->printWithInfo(pdfPrinter(), false), kPrintFailed);
            EXPECT_FALSE(controller_->window()->close());
            controller_->closeWindow();
            EXPECT_TRUE(controller_->window()->isVisible());
            EXPECT_FALSE(controller_->isClosed());
            guarded = true;
        }
    };

    printThroughThePanel();

    EXPECT_TRUE(guarded);
    EXPECT_EQ(controller_->drawnPages, pages);
    EXPECT_LE(largestShown, pages);
    EXPECT_EQ(controller_->printRuns, 1);
    EXPECT_EQ(ProgressOf(*controller_), nullptr);
    ASSERT_TRUE(QFile::exists(pdf_));
    // Skipping comes after the other checks, so a machine without the tool still tests everything
    // but the file's page count.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed; the page count of the file is not checked";
    }
    EXPECT_EQ(PdfPages(pdf_), pages);
}

// The print panel's paper, chosen in its properties as the user chooses it.
void ChoosePaperInThePanel(QPrintDialog* panel, QPageSize::PageSizeId paper) {
    // The object names looked up here and in the range test belong to Qt's own print dialogs.
    auto* properties = panel->findChild<QPushButton*>(QStringLiteral("properties"));
    ASSERT_NE(properties, nullptr);
    bool chosen = false;
    // The properties run a loop of their own once clicked.
    QTimer::singleShot(0, panel, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The panel itself may be the active modal widget; choosing there would mean that the
        // properties never opened.
        ASSERT_NE(dialog, panel);
        auto* sizes = dialog->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        ASSERT_NE(sizes, nullptr);
        const int index = sizes->findText(QPageSize(paper).name());
        ASSERT_GE(index, 0) << QPageSize(paper).name().toStdString();
        sizes->setCurrentIndex(index);
        dialog->accept();
        chosen = true;
    });
    properties->click();
    // False if the timer never ran or one of its ASSERTs left it early.
    ASSERT_TRUE(chosen);
}

// The ranges are functions of the two page counts, so the cases hold whatever the font makes those
// counts.
struct PaperChange {
    const char* name;
    QPageSize::PageSizeId paper;
    // The range asked for, from the pages of the paper before and after.
    std::function<std::pair<int, int>(int before, int after)> range;
    // The pages printed; none and a message when the range holds no page.
    std::function<int(int before, int after)> printed;
};

void PrintTo(const PaperChange& c, std::ostream* out) {
    *out << c.name;
}

class PaperChangeTest : public PrintProgressTest, public ::testing::WithParamInterface<PaperChange> {
  protected:
    // Lays the register out on the given paper without printing it, as the expected count for the
    // job.
    int pagesOn(QPageSize::PageSizeId paper) {
        std::unique_ptr<QPrinter> printer = pdfPrinter();
        printer->setPageSize(QPageSize(paper));
        PRPrintView probe(static_cast<PRDocument*>(controller_->doc()));
        return probe.pageCount(*printer);
    }
};

// After the paper is changed inside the print panel, the range asked for is
// read on the new paper's pages: pages past the first paper's last can be
// asked for, and a range past the new paper's last page says why nothing
// prints.
TEST_P(PaperChangeTest, TheRangeFollowsThePaperChosen) {
    const PaperChange& c = GetParam();
    const int before = pagesOn(QPageSize::Letter);
    const int after = pagesOn(c.paper);
    // With equal counts a range read against the old paper would look the same as one read against
    // the new.
    ASSERT_NE(before, after);
    const auto [from, to] = c.range(before, after);
    ModalAlerts alerts;

    ASSERT_EQ(controller_->printWithInfo(pdfPrinter(), true), kPrintLater);
    auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(controller_->window()));
    ASSERT_NE(panel, nullptr);
    ChoosePaperInThePanel(panel, c.paper);
    auto* range = panel->findChild<QRadioButton*>(QStringLiteral("printRange"));
    auto* first = panel->findChild<QSpinBox*>(QStringLiteral("from"));
    auto* last = panel->findChild<QSpinBox*>(QStringLiteral("to"));
    ASSERT_TRUE(range && first && last);
    range->click();
    last->setValue(to);
    first->setValue(from);
    // A spin box clamps what it is given to its limits, so this fails if the field still stops at
    // the first paper's last page.
    EXPECT_EQ(last->value(), to) << "the field takes the page";
    QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);

    const int printed = c.printed(before, after);
    EXPECT_EQ(controller_->drawnPages, printed);
    EXPECT_EQ(controller_->printRuns, 1);
    // Nothing in range: the run still ends once, with a single alert that names the paper and its
    // page count, and no file is made.
    if (printed == 0) {
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_TRUE(alerts.shown[0].contains(QStringLiteral("\"Household\" can't be printed.")))
            << alerts.shown[0].toStdString();
        EXPECT_TRUE(alerts.shown[0].contains(
            QStringLiteral("The pages asked for begin at page %1, but on %2 paper it prints on %3 pages.")
                .arg(from)
                .arg(QPageSize(c.paper).name())
                .arg(after)))
            << alerts.shown[0].toStdString();
        EXPECT_FALSE(QFile::exists(pdf_));
        return;
    }
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.shown.join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(pdf_));
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed; the page count of the file is not checked";
    }
    EXPECT_EQ(PdfPages(pdf_), printed);
}

// Say Letter takes 10 pages. If A5 takes 20, the first case asks for 11 to 20 and prints 20 - 10 =
// 10. If A3 takes 7, the second asks for 8 to 10 and prints none, and the third asks for 6 to 10
// and prints 6 and 7. The tests are named by index, because these descriptions hold spaces and
// commas that test names can't.
INSTANTIATE_TEST_SUITE_P(
    Papers, PaperChangeTest,
    ::testing::Values(PaperChange{"smaller paper, pages past the first paper's last", QPageSize::A5,
                                  [](int before, int after) { return std::pair(before + 1, after); },
                                  [](int before, int after) { return after - before; }},
                      PaperChange{"larger paper, a range past its last page", QPageSize::A3,
                                  [](int before, int after) { return std::pair(after + 1, before); },
                                  [](int, int) { return 0; }},
                      PaperChange{"larger paper, a range over its last page", QPageSize::A3,
                                  [](int before, int after) { return std::pair(after - 1, before); },
                                  [](int, int) { return 2; }}),
    [](const auto& info) { return std::to_string(info.index); });

// A register that shows no transactions has no page to print: the print
// says so, rather than end with no file and no word.
TEST_F(PrintProgressTest, ARegisterShowingNoTransactionsSaysThereIsNothingToPrint) {
    // Empties the list that SetUp filled, leaving the same document and window.
    static_cast<PRDocument*>(controller_->doc())->setDisplayTrans({});
    ModalAlerts alerts;

    printThroughThePanel();

    EXPECT_EQ(controller_->drawnPages, 0);
    EXPECT_EQ(controller_->printRuns, 1);
    EXPECT_FALSE(QFile::exists(pdf_));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(alerts.shown[0].contains(QStringLiteral("\"Household\" can't be printed.")))
        << alerts.shown[0].toStdString();
    EXPECT_TRUE(alerts.shown[0].contains(QStringLiteral("The register shows no transactions.")))
        << alerts.shown[0].toStdString();
}

// The job, and the PDF file the print panel proposes, are named after the
// application as the user knows it, not after its executable file.
TEST_F(PrintProgressTest, JobIsNamedAfterTheApplicationsDisplayName) {
    // The display name belongs to the whole application, so it is kept and put back before the
    // final check.
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pennyroll"));

    ASSERT_EQ(controller_->printWithInfo(pdfPrinter(), true), kPrintLater);
    auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(controller_->window()));
    ASSERT_NE(panel, nullptr);
    // Read while the panel is still open; rejecting it afterwards ends the print without a job.
    const QString jobName = panel->printer()->docName();
    panel->reject();
    QGuiApplication::setApplicationDisplayName(savedName);

    EXPECT_EQ(jobName, QStringLiteral("Pennyroll \u2014 Household"));
}

}  // namespace
