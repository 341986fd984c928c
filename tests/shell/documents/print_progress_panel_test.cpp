// The print's progress sheet stops the job when a quit from outside comes
// while its events run, as its Cancel button stops it: the program need not
// print to the last page before it can end.
#include "shell/documents/print_progress_panel.h"

#include "platform/lifecycle/quit_interruption.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>

#include <functional>
#include <ostream>

namespace {

class PagesThatRunEvents : public KLPrintView {
  public:
    int pageCount(QPrinter&) override { return 200; }
    void drawPage(QPainter& painter, QPrinter&, int page) override {
        ++drawn;
        if (onPage) {
            onPage(page);
        }
        painter.drawText(QPointF(100, 100), QStringLiteral("page %1").arg(page));
    }

    int drawn = 0;
    std::function<void(int)> onPage;
};

struct InterruptCase {
    const char* name;
    // The page during which the quit comes; 0: none comes.
    int quitDuring;
    int drawn;
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintProgressPanelTest : public testing::TestWithParam<InterruptCase> {
  protected:
    void TearDown() override { quit_interruption::reset(); }
};

TEST_P(PrintProgressPanelTest, AQuitFromOutsideStopsTheJobAfterThePageItCameDuring) {
    const InterruptCase& c = GetParam();
    const QString pdf = QDir(testing_support::TestHome()).filePath(QStringLiteral("progress.pdf"));
    QFile::remove(pdf);
    QMainWindow window;
    window.show();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PagesThatRunEvents view;
    // As the quit signals' notifier does while the sheet lets the events run.
    view.onPage = [&c](int page) {
        if (page == c.quitDuring) {
            quit_interruption::interrupt();
        }
    };
    KLPrintProgressPanel panel(&window);

    const bool printed = RunPrintOperation(view, printer, &panel);

    EXPECT_EQ(printed, c.quitDuring == 0);
    EXPECT_EQ(panel.wasCancelled(), c.quitDuring != 0);
    EXPECT_EQ(view.drawn, c.drawn);
    EXPECT_EQ(QFile::exists(pdf), printed);
}

INSTANTIATE_TEST_SUITE_P(Quits, PrintProgressPanelTest,
                         testing::Values(InterruptCase{"none", 0, 200},
                                         InterruptCase{"on the first page", 1, 1},
                                         InterruptCase{"on page 5", 5, 5}));

}  // namespace
