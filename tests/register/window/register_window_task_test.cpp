// Whole tasks of a person at the register, from the launch on.

#include "register/app/app_controller.h"
#include "register/window/reconcile_pane.h"
#include "shell/app/document_application.h"
#include "tests/register/window/register_window_test_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>

namespace register_testing {
namespace {

// Starts the whole application instead of the bare window that the base fixture makes, so each
// test begins at the untitled register shown at launch. The inherited helpers all work through
// controller, and the inherited TearDown closes whatever guard points at. A test that moves on to
// another window therefore has to set both.
class RegisterTaskTest : public RegisterWindowTest {
  protected:
    // The base SetUp is deliberately not called, because it would open a second register beside
    // the one the application opens. What it would have set, g_newTransactionDate, controller and
    // guard, is set here instead.
    void SetUp() override {
        app = PRAppController::create();
        // The terminator does nothing, so a quit that reaches it leaves the test process running.
        app->quitCoordinator().setTerminator([] {});
        StartDocumentApplication(*app, {}, nullptr);
        settle();
        g_newTransactionDate = 20240301;
        // Started with no files to open, the application must come up with exactly one window, and
        // that window becomes the one under test.
        ASSERT_EQ(KLDocumentWC::openControllers().size(), 1);
        controller = qobject_cast<PRWindowController*>(KLDocumentWC::openControllers().front());
        guard = controller;
    }

    // Opens the file through the application and finds its window by path. The result is null if
    // the open fails or the window found is not a register's, so callers assert on it. It leaves
    // controller alone, which lets a test hold a second window beside the first.
    PRWindowController* openedWindow(const QString& path) {
        if (!app->openFile(path, true)) {
            return nullptr;
        }
        // The window selects its last row in a deferred call, which has to run before a test looks
        // at the selection.
        settle();
        return qobject_cast<PRWindowController*>(
            KLDocumentWC::controllerOfWindow(KLDocumentWC::windowForFile(path)));
    }

    // The export lines without their two time stamps.
    static QStringList exportedRows(const QString& path) {
        QFile file(path);
        // A file that can't be opened gives one marker line, so a comparison fails with a readable
        // difference rather than against an empty list.
        if (!file.open(QIODevice::ReadOnly)) {
            return {QStringLiteral("missing")};
        }
        QStringList rows;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            // Section 2 onwards drops the first two tab-separated fields, also from the heading
            // line. Empty fields at the end stay, so the expected strings need all their trailing
            // tabs.
            rows.append(line.section(u'\t', 2));
        }
        return rows;
    }

    // Declared before app, so it is destroyed after it: the folder and its files outlast the
    // application that has them open.
    QTemporaryDir folder;
    std::unique_ptr<PRAppController> app;
};

TEST_F(RegisterTaskTest, TypeAWeekSaveReopenAndExport) {
    // Return at the end of each of the first two rows opens the next one for typing, so enterCells
    // can follow enterCells. The last row ends with Enter, which begins no further row.
    press(Qt::Key_Return);  // a new row in the empty register
    enterCells({QStringLiteral("3/1/2024"), QString(), QStringLiteral("Paycheck"), QString(),
                QStringLiteral("2,000")});
    enterCells({QStringLiteral("3/2/2024"), QStringLiteral("101"), QStringLiteral("Landlord"),
                QStringLiteral("950"), QString(), QStringLiteral("March rent")});
    enterCells(
        {QStringLiteral("3/4/2024"), QStringLiteral("v"), QStringLiteral("Grocer"), QStringLiteral("82.40")},
        Qt::Key_Enter);
    clickCheckBox(1, kColumnCleared);
    // 2,000.00 - 950.00 - 82.40 = 967.60. Ticking Cleared on the rent row changes its state and
    // not the balance.
    EXPECT_EQ(controller->statusView()->balanceText(), QStringLiteral("$967.60"));

    const QString path = folder.filePath(QStringLiteral("week.HMpennyroll"));
    ASSERT_TRUE(doc().saveTo(path, false, false));
    EXPECT_EQ(controller->miniwindowTitle(), QStringLiteral("week.HMpennyroll"));
    closeWindow();

    controller = openedWindow(path);
    ASSERT_NE(controller, nullptr);
    // The old guard went null when its window was deleted. Without this line TearDown would leave
    // the reopened window open.
    guard = controller;
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Paycheck"), QStringLiteral("Landlord"),
                                           QStringLiteral("Grocer")}));
    EXPECT_EQ(cellText(2, kColumnBalance), QStringLiteral("$967.60"));
    EXPECT_EQ(doc().displayTrans()[1]->clearState(), kClearedNow);
    EXPECT_EQ(SelectedRow(&table()), 2) << "the last row is shown";

    ASSERT_TRUE(doc().exportToFolder(folder.path()));
    // The export is named after the document and the account. The single "v" typed in the # cell
    // comes out as "visa", and the ticked rent row has "-" under Cleared.
    EXPECT_EQ(exportedRows(folder.filePath(QStringLiteral("week Checking.txt"))),
              (QStringList{QStringLiteral("Date\t#\tDescription\tCleared\tPayment\tDeposit\tTax\tVoid\tMemo"),
                           QStringLiteral("03/01/2024\t\tPaycheck\t\t\t$2,000.00\t\t\t"),
                           QStringLiteral("03/02/2024\t101\tLandlord\t-\t$950.00\t\t\t\tMarch rent"),
                           QStringLiteral("03/04/2024\tvisa\tGrocer\t\t$82.40\t\t\t\t")}));
}

// Return after the last cell leaves the next row open and empty: the window
// shows it, but neither the file nor the export holds it, and the export
// before a save has the same rows as the one after reopening.
TEST_F(RegisterTaskTest, TheEmptyRowReturnLeavesIsNeitherSavedNorExported) {
    enterRow({QStringLiteral("3/1/2024"), QString(), QStringLiteral("Paycheck"), QString(),
              QStringLiteral("2,000")});
    enterCells({QStringLiteral("3/2/2024"), QString(), QStringLiteral("Grocer"), QStringLiteral("12.50")});
    // Escape ends the editing of the third row but does not remove the row, which the next two
    // checks depend on.
    press(Qt::Key_Escape);
    ASSERT_EQ(doc().displayTrans().size(), 3) << "Return began a third row";
    ASSERT_FALSE(doc().displayTrans().back()->shouldSave());
    const QStringList expected{
        QStringLiteral("Date\t#\tDescription\tCleared\tPayment\tDeposit\tTax\tVoid\tMemo"),
        QStringLiteral("03/01/2024\t\tPaycheck\t\t\t$2,000.00\t\t\t"),
        QStringLiteral("03/02/2024\t\tGrocer\t\t$12.50\t\t\t\t")};
    // Nothing has been saved yet, so the export takes the name Untitled. After the reopening it is
    // named after the file, and the rows must still be the same.
    const QString exported = folder.filePath(QStringLiteral("Untitled Checking.txt"));
    ASSERT_TRUE(doc().exportToFolder(folder.path()));
    EXPECT_EQ(exportedRows(exported), expected);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Untitled Savings.txt"))));

    const QString path = folder.filePath(QStringLiteral("paid.HMpennyroll"));
    ASSERT_TRUE(doc().saveTo(path, false, false));
    closeWindow();
    controller = openedWindow(path);
    ASSERT_NE(controller, nullptr);
    guard = controller;
    EXPECT_EQ(doc().displayTrans().size(), 2);
    ASSERT_TRUE(doc().exportToFolder(folder.path()));
    EXPECT_EQ(exportedRows(folder.filePath(QStringLiteral("paid Checking.txt"))), expected);
}

// An account holding only rows that are not saved exports as an account
// without rows: no file, and with nothing in either account, the refusal.
TEST_F(RegisterTaskTest, AnAccountOfEmptyRowsExportsNothing) {
    controller->addTransaction();
    settle();
    press(Qt::Key_Escape);
    ASSERT_EQ(doc().displayTrans().size(), 1);
    EXPECT_FALSE(doc().exportToFolder(folder.path()));
    EXPECT_EQ(alerts.alerts.back().moreInfo,
              QStringLiteral("I can't export the document. There are no transactions."));
    // The row goes into savings while checking still holds its empty row. The export now succeeds,
    // with a file for savings alone.
    addRows({MakeRow(500, 20240301, "Interest", kTypeDeposit)}, false);
    ASSERT_TRUE(doc().exportToFolder(folder.path()));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Untitled Checking.txt"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Untitled Savings.txt"))));
}

TEST_F(RegisterTaskTest, ALongRegisterOpensOnItsLastRowInView) {
    PRDocument document;
    constexpr int kRows = 10000;
    for (int i = 0; i < kRows; ++i) {
        // Counts 28 days to a month and 12 months to a year, so each date exists and is later than
        // the one before. For i = 9999, i / 28 is 357, which is 29 years and 9 months, and the day
        // offset is 3: 20000101 + 290000 + 900 + 3 = 20291004. The last row appended is thus also
        // the last by date.
        document.checkingAccount().transactions().append(
            MakeRow(-100, DayIndex(20000101 + (i / 28 / 12) * 10000 + (i / 28 % 12) * 100 + i % 28), "Row"));
    }
    const QString path = folder.filePath(QStringLiteral("long.HMpennyroll"));
    ASSERT_TRUE(document.saveTo(path, false, false));

    controller = openedWindow(path);
    ASSERT_NE(controller, nullptr);
    guard = controller;
    ASSERT_EQ(doc().displayTrans().size(), kRows);
    EXPECT_EQ(SelectedRow(&table()), kRows - 1);
    const QRect row = table().visualRect(model().index(kRows - 1, kColumnDescription));
    // The whole cell has to lie inside the viewport, so a last row cut off at the bottom edge
    // fails too.
    EXPECT_TRUE(table().viewport()->rect().contains(row))
        << "row at y " << row.y() << " in a viewport of " << table().viewport()->height();
}

// A window's frame, its title bar included, lies on the screen: a stored
// frame that fits keeps its place and size, one from a bigger screen shrinks.
// (The offscreen screen is as wide as the window's narrowest layout, so only
// the vertical fit shows here; the fitting itself is tested alone.)
TEST_F(RegisterTaskTest, StoredFramesAreFittedToTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int title = controller->window()->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // geometry() leaves out the title bar, so the topmost y allowed is the screen's top plus the
    // title height. On a screen 600 high from y 0 with a title bar of 20, this frame has y 30 and
    // height 560 and ends 10 above the bottom. The doubled frame must come to y 20 and height 580,
    // and the one stored at y -5 moves down to y 20 with its height of 560 kept.
    const QRect fitting(screen.x() + 10, screen.y() + title + 10, screen.width() - 20,
                        screen.height() - title - 20);
    const struct {
        QRect stored;
        QRect expected;
    } cases[] = {
        {fitting, fitting},
        {QRect(screen.x(), screen.y(), screen.width() * 2, screen.height() * 2),
         QRect(screen.x(), screen.y() + title, screen.width(), screen.height() - title)},
        {QRect(screen.x() + 10, screen.y() - 5, fitting.width(), fitting.height()),
         QRect(screen.x() + 10, screen.y() + title, fitting.width(), fitting.height())},
    };
    for (const auto& c : cases) {
        PRDocument document;
        document.setWindowFrame(c.stored);
        // The index comes from the element's address, so each case has a file of its own. The loop
        // variable must stay a reference, since a copy would not lie in the array.
        const QString path = folder.filePath(QStringLiteral("framed %1.HMpennyroll").arg(&c - cases));
        ASSERT_TRUE(document.saveTo(path, false, false));
        PRWindowController* window = openedWindow(path);
        ASSERT_NE(window, nullptr);
        const QRect placed = window->window()->geometry();
        EXPECT_EQ(placed.y(), c.expected.y()) << "stored at y " << c.stored.y();
        EXPECT_EQ(placed.height(), c.expected.height()) << "stored " << c.stored.height() << " high";
        EXPECT_GE(placed.x(), screen.x());
        window->closeWindow();
        settle();
    }
}

TEST_F(RegisterTaskTest, ReconcileAStatementInThePane) {
    addRows({MakeRow(100000, 20240201, "Opening", kTypeDeposit), MakeRow(-15000, 20240205, "Power"),
             MakeRow(40000, 20240210, "Pay", kTypeDeposit), MakeRow(-999, 20240212, "Not on the statement")});
    // The statement opens at 1,000.00 and closes at 1,250.00, so the ticked rows must add up to
    // 25000 before Finish is enabled.
    controller->reconciliation()->begin({100000, 125000, 20240201, 20240229});
    settle();
    PRReconcilePane* pane = controller->reconciliation()->pane();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_FALSE(controller->accountSwitch()->isEnabled());
    EXPECT_TRUE(controller->statusView()->balanceText().isNull()) << "no balance while reconciling";
    clickCheckBox(1, kColumnCleared);
    // Power alone gives -15000. With Pay ticked as well the sum is -15000 + 40000 = 25000, which
    // matches.
    EXPECT_FALSE(pane->finishButton->isEnabled());
    clickCheckBox(2, kColumnCleared);
    EXPECT_TRUE(pane->finishButton->isEnabled());
    // A ticked amount typed anew counts at once.
    doubleClickCell(2, kColumnDeposit);
    type(QStringLiteral("400.01"));
    press(Qt::Key_Return);
    EXPECT_FALSE(pane->finishButton->isEnabled());
    // 40001 - 15000 = 25001, one cent too much, so Finish is disabled until the undo restores the
    // amount.
    EXPECT_EQ(doc().amountCleared(), 25001);
    controller->undoEdit();
    EXPECT_EQ(doc().amountCleared(), 25000);
    ASSERT_TRUE(pane->finishButton->isEnabled());
    QTest::mouseClick(pane->finishButton, Qt::LeftButton);
    settle();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(doc().reconciling());
    EXPECT_EQ(doc().displayTrans()[1]->clearState(), kReconciled);
    // Finishing turns the ticked rows to reconciled and leaves a row that was never ticked as it
    // was.
    EXPECT_EQ(doc().displayTrans()[3]->clearState(), kNotCleared);
    EXPECT_TRUE(controller->accountSwitch()->isEnabled());
}

TEST_F(RegisterTaskTest, ArchiveOldYearsIntoAnotherRegister) {
    addRows({MakeRow(10000, 20220105, "Old deposit", kTypeDeposit), MakeRow(-2000, 20230610, "Old payment"),
             MakeRow(-500, 20240110, "This year")});
    const QString own = folder.filePath(QStringLiteral("own.HMpennyroll"));
    ASSERT_TRUE(doc().saveTo(own, false, false));
    // A register can't be archived into its own file: the call fails with an alert and all three
    // rows stay.
    EXPECT_FALSE(controller->archiveToFile(own, 2023));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Can't archive transactions.")});
    EXPECT_EQ(doc().displayTrans().size(), 3);

    const QString archive = folder.filePath(QStringLiteral("own 2022.HMpennyroll"));
    // The year given is the last one archived, so the rows of 2022 and 2023 go and the one of 2024
    // stays.
    ASSERT_TRUE(controller->archiveToFile(archive, 2023));
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("This year")});
    // The balance still counts the archived rows: 100.00 - 20.00 - 5.00 = 75.00, although the one
    // row left is a payment of 5.00.
    EXPECT_EQ(controller->statusView()->balanceText(), QStringLiteral("$75.00"));
    PRWindowController* old = openedWindow(archive);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->document()->displayTrans().size(), 2);
    old->closeWindow();
    settle();

    // Undo acts on the first register, which controller still points at, and brings the two
    // archived rows back into it.
    controller->undoEdit();
    EXPECT_EQ(doc().displayTrans().size(), 3);
}

TEST_F(RegisterTaskTest, ASingleYearIsNotArchived) {
    addRows({MakeRow(-500, 20240110, "This year")});
    controller->archiveTransactions();
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Can't archive transactions.")});
    EXPECT_EQ(alerts.alerts.front().moreInfo,
              QStringLiteral("The document does not contain transactions for more than one year."));
}

TEST_F(RegisterTaskTest, RevertShowsTheSavedRows) {
    addRows({MakeRow(-500, 20240110, "Saved")});
    const QString path = folder.filePath(QStringLiteral("revert.HMpennyroll"));
    ASSERT_TRUE(doc().saveTo(path, false, false));
    // Ended with Enter so that no empty third row is begun, which the count below would include.
    enterRow({QString(), QString(), QStringLiteral("Not saved"), QStringLiteral("5")}, Qt::Key_Enter);
    ASSERT_EQ(doc().displayTrans().size(), 2);
    ASSERT_TRUE(doc().revert());
    // The test itself tells the window of the revert, after the document has its saved rows back,
    // so that the table is rebuilt from those.
    controller->documentDidRevert();
    settle();
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("Saved")});
    // The model has one row more than the document has transactions, hence 2 for the single saved
    // row.
    EXPECT_EQ(model().rowCount(), 2);
    EXPECT_FALSE(doc().isDirty());
}

}  // namespace
}  // namespace register_testing
