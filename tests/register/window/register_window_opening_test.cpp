// A register longer than its window opens on its last row, and the row is
// in view once the new window has laid out its menu bar and toolbar, which
// take room from the table after the row was scrolled to: a file named at
// launch, a file opened later, and unsaved changes recovered at launch.

#include "register/app/app_controller.h"
#include "shell/app/document_application.h"
#include "shell/documents/recovery_copies.h"
#include "tests/register/window/register_window_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <ostream>

namespace register_testing {
namespace {

enum class Opening { NamedAtLaunch, OpenedLater, Recovered };

struct OpeningCase {
    const char* name;
    int rows;
    Opening opening;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << c.name;
}

class RegisterOpeningTest : public RegisterWindowTest, public testing::WithParamInterface<OpeningCase> {
  protected:
    void SetUp() override {
        g_newTransactionDate = 20240301;
        QDir(KLRecoveryCopies::defaultFolder()).removeRecursively();
    }

    void TearDown() override {
        RegisterWindowTest::TearDown();
        QDir(KLRecoveryCopies::defaultFolder()).removeRecursively();
    }

    // A register of that many rows, one a day, in a frame smaller than the
    // screen, so that the window is not maximized.
    static void fill(PRDocument& document, int rows) {
        PRTransactionList& transactions = document.checkingAccount().transactions();
        transactions.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            transactions.append(MakeRow(
                -100, DayIndex(20000101 + (i / 28 / 12) * 10000 + (i / 28 % 12) * 100 + i % 28), "Row"));
        }
        document.setWindowFrame(QRectF(20, 40, 700, 500));
    }

    void launch(const QStringList& paths) {
        app = PRAppController::create();
        app->quitCoordinator().setTerminator([] {});
        StartDocumentApplication(*app, paths, nullptr);
        settle();
    }

    QTemporaryDir folder;
    std::unique_ptr<PRAppController> app;
};

TEST_P(RegisterOpeningTest, TheSelectedLastRowIsInView) {
    const OpeningCase& c = GetParam();
    const QString path = folder.filePath(QStringLiteral("long.HMpennyroll"));
    {
        PRDocument document;
        fill(document, c.rows);
        if (c.opening == Opening::Recovered) {
            KLRecoveryCopies store;
            KLError error;
            ASSERT_TRUE(document.writeRecoveryCopy(store, QStringLiteral("Untitled"), &error));
        } else {
            ASSERT_TRUE(document.saveTo(path, false, false));
        }
    }
    launch(c.opening == Opening::NamedAtLaunch ? QStringList{path} : QStringList{});
    if (c.opening == Opening::OpenedLater) {
        ASSERT_EQ(KLDocumentWC::openControllers().size(), 1);
        controller = qobject_cast<PRWindowController*>(KLDocumentWC::openControllers().front());
        guard = controller;
        // The blank window of the launch goes, and the file gets a window of its own.
        closeWindow();
        ASSERT_TRUE(app->openFile(path, true));
        settle();
    }
    ASSERT_EQ(KLDocumentWC::openControllers().size(), 1);
    controller = qobject_cast<PRWindowController*>(KLDocumentWC::openControllers().front());
    ASSERT_NE(controller, nullptr);
    guard = controller;
    ASSERT_EQ(doc().displayTrans().size(), c.rows);

    EXPECT_EQ(SelectedRow(&table()), c.rows - 1);
    const QRect row = table().visualRect(model().index(c.rows - 1, kColumnDescription));
    EXPECT_TRUE(table().viewport()->rect().contains(row))
        << "row at y " << row.y() << " to " << row.bottom() << " in a viewport of "
        << table().viewport()->height();
}

INSTANTIATE_TEST_SUITE_P(
    LongRegisters, RegisterOpeningTest,
    testing::Values(OpeningCase{"100,000 rows named at launch", 100000, Opening::NamedAtLaunch},
                    OpeningCase{"1,000,000 rows named at launch", 1000000, Opening::NamedAtLaunch},
                    OpeningCase{"100,000 rows opened later", 100000, Opening::OpenedLater},
                    OpeningCase{"100,000 rows recovered at launch", 100000, Opening::Recovered}));

}  // namespace
}  // namespace register_testing
