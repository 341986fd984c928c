/*
 * Runs a reconciliation from begin through ticks to finish, cancel or restart, and resumes one
 * read back from a file. The controller works on a fake window that holds a real document and undo
 * manager and merely counts or stores the other requests made of it. A tick changes the row, then
 * the document's cleared total, then the pane, and the tests read the outcome from all three. The
 * fixture supplies five checking rows, the last one already reconciled, and a statement whose
 * difference the first two rows make up exactly.
 */
#include "tests/register/model/register_test_support.h"

#include "foundation/environment/kernel.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "register/model/register_document.h"
#include "register/window/reconcile_controller.h"
#include "register/window/reconcile_pane.h"
#include "shell/services/undo_manager.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using register_testing::AlertRecorder;
using register_testing::MakeRow;

namespace {

// Records the steps the reconciliation asks for; can refuse them.
class RecordingUndoDelegate : public KLUndoDelegate {
  public:
    // A refused step is not recorded, so the list holds just the accepted ones in the order they
    // came.
    bool setUndoAction(int32_t action, int32_t descriptor, void*, uint64_t) override {
        if (refuse) {
            return false;
        }
        recorded.push_back({action, descriptor});
        return true;
    }
    bool undoOrRedo(int32_t*, int32_t, void*, bool) override { return true; }
    QString undoActionName(int32_t, const void*) override { return {}; }

    std::vector<std::pair<int32_t, int32_t>> recorded;
    // Set this after a test's ticks, because tick asserts that its own step is accepted.
    bool refuse = false;
};

// A register window reduced to what a reconciliation asks of it.
class FakeWindow : public PRReconcileWindow {
  public:
    FakeWindow() {
        undo.setDelegate(&delegate);
        undo.setBufferSize(8);
        undo.setCapacity(50);
    }

    PRDocument& reconcileDocument() override { return document; }
    KLUndoManager* reconcileUndoManager() override { return &undo; }
    void markDocumentChanged() override { ++changes; }
    void forceDateColumn() override {
        document.setCurrentColumn(kColumnDate);
        ++dateColumnForced;
    }
    void reloadRows() override { ++reloads; }
    void setAccountSwitchEnabled(bool enabled) override { switchEnabled = enabled; }
    void giveCongratulationsLater(QObject&) override { ++congratulations; }

    PRDocument document;
    // Declared before the manager that is given its address, so it is still there when the manager
    // is destroyed.
    RecordingUndoDelegate delegate;
    KLUndoManager undo;
    int changes = 0;
    int dateColumnForced = 0;
    int reloads = 0;
    int congratulations = 0;
    bool switchEnabled = true;
};

// Checking holds the rows in the order of rows_. Amounts are in cents and dates are yyyymmdd
// numbers: 125000 shows as $1,250.00, and 20240229 is 29 February 2024.
class ReconciliationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PRAccount& account = window_.document.checkingAccount();
        for (const PRTransactionRef& row : rows_) {
            account.transactions().append(row);
        }
        rows_[4]->setClearState(kReconciled);
        account.setLastStatementBalance(100000);
        account.setLastStatementDate(20240131);
        window_.document.setCurrentColumn(kColumnDescription);
        window_.document.regenerateTransactions();
    }

    // Opening and closing amount, then opening and closing date. The opening figures follow on
    // from the statement set in SetUp, and the difference to clear is 125000 - 100000 = 25000.
    void begin() { reconciliation_.begin({100000, 125000, 20240201, 20240229}); }

    // A click in the row's Cleared box while reconciling.
    void tick(const PRTransactionRef& row) {
        // Gives the undo list a step that the tests can later find gone. A failed assertion leaves
        // just this helper; the test itself goes on.
        ASSERT_TRUE(window_.undo.setUndoAction(2, 5));
        row->shiftClearState(true);
        // Runs after the shift, so the total is corrected for the row's new state. The pane comes
        // last because it shows that total.
        window_.document.updateClearedTransaction(*row);
        reconciliation_.updateStatus();
    }

    PRReconcilePane& pane() { return *reconciliation_.pane(); }

    AlertRecorder alerts_;
    FakeWindow window_;
    PRReconcileController reconciliation_{window_};
    // 20000 + 5000 gives the 25000 that begin asks for; the other rows would spoil the match if
    // they were counted.
    PRTransactionList rows_{MakeRow(20000, 20240203, "Pay"), MakeRow(5000, 20240210, "Refund"),
                            MakeRow(-3000, 20240212, "Grocer"), MakeRow(-1000, 20240215, "Fee"),
                            MakeRow(-7000, 20240105, "Old")};
};

TEST_F(ReconciliationTest, BeginShowsTheRowsNotReconciledAgainstTheStatement) {
    // A step made beforehand, so the later check shows begin emptying the undo list and not one
    // that was empty already.
    window_.undo.setUndoAction(2, 5);
    begin();
    PRDocument& document = window_.document;
    EXPECT_TRUE(document.reconciling());
    EXPECT_EQ(document.difference(), 25000);
    EXPECT_EQ(document.savedStatementBalance(), 100000);
    EXPECT_EQ(document.savedStatementDate(), 20240131);
    EXPECT_EQ(document.checkingAccount().lastStatementBalance(), 125000);
    EXPECT_EQ(document.checkingAccount().lastStatementDate(), 20240229);
    EXPECT_EQ(document.displayTrans().size(), 4) << "the reconciled row is hidden";
    EXPECT_EQ(document.currentColumn(), kColumnDate);
    EXPECT_FALSE(window_.switchEnabled);
    EXPECT_FALSE(AccountSwitchAllowed(document));
    EXPECT_FALSE(window_.undo.isUndoAvailable());
    EXPECT_GT(window_.changes, 0);
    EXPECT_GT(window_.reloads, 0);
    EXPECT_FALSE(pane().isHidden());
    EXPECT_EQ(pane().closingField->text(), QStringLiteral("$1,250.00"));
    EXPECT_EQ(pane().clearedField->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(pane().differenceField->text(), QStringLiteral("$250.00"));
    EXPECT_FALSE(pane().finishButton->isEnabled());
}

// Of the rows ticked in advance, 5000 and -1000, the second is voided, so the total starts at 5000
// and 25000 - 5000 leaves $200.00. Unticking the first gives 0 only if begin had counted it.
TEST_F(ReconciliationTest, RowsTickedBeforeCountFromTheStart) {
    rows_[1]->setClearState(kClearedNow);
    rows_[3]->setClearState(kClearedNow);
    rows_[3]->setVoided(true);  // voiding leaves it ticked, but it no longer counts
    begin();
    EXPECT_EQ(window_.document.amountCleared(), 5000);
    EXPECT_EQ(pane().differenceField->text(), QStringLiteral("$200.00"));
    rows_[1]->shiftClearState(true);
    window_.document.updateClearedTransaction(*rows_[1]);
    EXPECT_EQ(window_.document.amountCleared(), 0) << "unticking it takes out what it put in";
}

// The remainder goes from 25000 to 5000 and then to 0. Ticking rows_[1] a second time unticks it,
// so 5000 is open again and both the button and the tint must go back.
TEST_F(ReconciliationTest, TickingUntilTheDifferenceIsZeroEnablesFinish) {
    begin();
    tick(rows_[0]);
    EXPECT_FALSE(pane().match());
    EXPECT_EQ(pane().backgroundColor(), PRReconcilePane::backgroundFor(false, false));
    tick(rows_[1]);
    EXPECT_TRUE(pane().match());
    EXPECT_TRUE(pane().finishButton->isEnabled());
    EXPECT_EQ(pane().differenceField->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(pane().backgroundColor(), PRReconcilePane::backgroundFor(true, false));
    tick(rows_[1]);
    EXPECT_FALSE(pane().finishButton->isEnabled());
    EXPECT_EQ(pane().backgroundColor(), PRReconcilePane::backgroundFor(false, false));
}

// Finish turns kClearedNow into kReconciled and leaves the unticked Grocer row alone. The steps of
// the two ticks must be dropped, or three would be in use and undoing a tick would change a row
// already reconciled.
TEST_F(ReconciliationTest, FinishReconcilesTheTickedRowsInOneUndoStep) {
    begin();
    tick(rows_[0]);
    tick(rows_[1]);
    const int changesBefore = window_.changes;
    QTest::mouseClick(pane().finishButton, Qt::LeftButton);
    PRDocument& document = window_.document;
    EXPECT_FALSE(document.reconciling());
    EXPECT_EQ(rows_[0]->clearState(), kReconciled);
    EXPECT_EQ(rows_[1]->clearState(), kReconciled);
    EXPECT_EQ(rows_[2]->clearState(), kNotCleared);
    EXPECT_EQ(document.displayTrans().size(), 5) << "all rows are shown again";
    EXPECT_TRUE(pane().isHidden());
    EXPECT_TRUE(window_.switchEnabled);
    EXPECT_GT(window_.changes, changesBefore);
    EXPECT_EQ(window_.congratulations, 1);
    ASSERT_EQ(window_.undo.inUseCount(), 1u) << "the ticks are no longer undoable, Finish is";
    EXPECT_EQ(window_.delegate.recorded.back(), (std::pair<int32_t, int32_t>(0, 7)));
}

TEST_F(ReconciliationTest, FinishReconcilesEvenWhenItsUndoStepIsRefused) {
    begin();
    tick(rows_[0]);
    tick(rows_[1]);
    // From here on no step is accepted, so Finish has nothing of its own to offer for undo, and
    // the steps of the ticks must be gone all the same.
    window_.delegate.refuse = true;
    reconciliation_.finish();
    EXPECT_FALSE(window_.document.reconciling());
    EXPECT_EQ(rows_[0]->clearState(), kReconciled);
    EXPECT_EQ(rows_[1]->clearState(), kReconciled);
    EXPECT_FALSE(window_.undo.isUndoAvailable());
    EXPECT_GT(window_.changes, 0);
}

// With 20000 of 25000 cleared the button is disabled. Calling finish directly checks that the
// controller tests the match itself and does not rely on the button.
TEST_F(ReconciliationTest, FinishWithoutAMatchDoesNothing) {
    begin();
    tick(rows_[0]);
    reconciliation_.finish();
    EXPECT_TRUE(window_.document.reconciling());
    EXPECT_EQ(rows_[0]->clearState(), kClearedNow);
    EXPECT_EQ(window_.congratulations, 0);
}

// The opening figures come from the closing ones that begin put on the account: 125000, and
// 20240301 as the day after 29 February. The closing date is a month after the last statement,
// although 15 March is passed in.
TEST_F(ReconciliationTest, TheNextReconciliationStartsWhereTheLastEnded) {
    begin();
    tick(rows_[0]);
    tick(rows_[1]);
    reconciliation_.finish();
    const ReconcileStatement next = ProposedStatement(window_.document.checkingAccount(), 20240315);
    EXPECT_EQ(next.openAmount, 125000);
    EXPECT_EQ(next.openDate, 20240301);
    EXPECT_EQ(next.closeDate, 20240329);
}

// Cancel returns to the states found at begin and does not simply untick everything. Pay loses its
// tick, while Grocer, ticked before begin and unticked since, gets it back.
TEST_F(ReconciliationTest, CancelPutsEverythingBack) {
    rows_[2]->setClearState(kClearedNow);
    begin();
    tick(rows_[0]);
    tick(rows_[2]);
    const int changesBefore = window_.changes;
    QTest::mouseClick(pane().cancelButton, Qt::LeftButton);
    PRAccount& account = window_.document.checkingAccount();
    EXPECT_FALSE(window_.document.reconciling());
    EXPECT_EQ(rows_[0]->clearState(), kNotCleared);
    EXPECT_EQ(rows_[2]->clearState(), kClearedNow);
    EXPECT_EQ(rows_[4]->clearState(), kReconciled);
    EXPECT_EQ(account.lastStatementBalance(), 100000);
    EXPECT_EQ(account.lastStatementDate(), 20240131);
    EXPECT_GT(window_.changes, changesBefore);
    EXPECT_FALSE(window_.undo.isUndoAvailable());
    EXPECT_TRUE(window_.switchEnabled);
    EXPECT_TRUE(pane().isHidden());
    EXPECT_EQ(window_.congratulations, 0);
}

// A saved balance and date of 0 must be put back like other values, not taken as a sign that there
// is nothing to restore.
TEST_F(ReconciliationTest, CancelRestoresAStatementThatWasNone) {
    PRAccount& account = window_.document.checkingAccount();
    account.setLastStatementBalance(0);
    account.setLastStatementDate(0);
    begin();
    reconciliation_.cancel();
    EXPECT_EQ(account.lastStatementBalance(), 0);
    EXPECT_EQ(account.lastStatementDate(), 0);
}

// Restart returns to the states from begin, where Fee was ticked, so the total is -1000 and not 0.
// Unlike Cancel, it keeps the new statement, the pane and the disabled switch.
TEST_F(ReconciliationTest, RestartUnticksAndGoesOn) {
    rows_[3]->setClearState(kClearedNow);
    begin();
    tick(rows_[0]);
    tick(rows_[3]);
    window_.document.setCurrentColumn(kColumnPayment);
    const int changesBefore = window_.changes;
    QTest::mouseClick(pane().restartButton, Qt::LeftButton);
    PRDocument& document = window_.document;
    EXPECT_TRUE(document.reconciling());
    EXPECT_EQ(rows_[0]->clearState(), kNotCleared);
    EXPECT_EQ(rows_[3]->clearState(), kClearedNow) << "ticked before the reconciliation began";
    EXPECT_EQ(document.amountCleared(), -1000);
    EXPECT_EQ(pane().clearedField->text(), QStringLiteral("$-10.00"));
    EXPECT_EQ(document.currentColumn(), kColumnDate);
    EXPECT_EQ(document.checkingAccount().lastStatementBalance(), 125000) << "the same statement";
    EXPECT_GT(window_.changes, changesBefore);
    EXPECT_FALSE(window_.switchEnabled);
    EXPECT_FALSE(pane().isHidden());
}

TEST_F(ReconciliationTest, ResumeShowsThePaneOfADocumentSavedWhileReconciling) {
    PRDocument& document = window_.document;
    // Set by hand and without begin, so resume must work out the match from these figures alone.
    document.setReconciling(true);
    document.setDifference(25000);
    document.setAmountCleared(25000);
    reconciliation_.resume();
    EXPECT_FALSE(pane().isHidden());
    EXPECT_FALSE(window_.switchEnabled);
    EXPECT_TRUE(pane().finishButton->isEnabled());
}

// The account switch is off while reconciling: a file saved part-way through
// a reconciliation of savings must reopen on savings, or Cancel would put the
// savings statement and states onto checking.
TEST_F(ReconciliationTest, ASavingsReconciliationSavedPartWayReopensAndCancelsOnSavings) {
    PRDocument& document = window_.document;
    PRAccount& savings = document.savingAccount();
    savings.setTransactions({MakeRow(40000, 20240205, "Interest"), MakeRow(-2500, 20240110, "Fee")});
    savings.transactions()[1]->setClearState(kReconciled);
    savings.setLastStatementBalance(300000);
    savings.setLastStatementDate(20240115);
    document.setShowChecking(false);
    document.regenerateTransactions();
    // 340000 - 300000 = 40000, the amount of the Interest row, so the one tick below makes the
    // match.
    reconciliation_.begin({300000, 340000, 20240116, 20240215});
    tick(savings.transactions()[0]);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Part way.HMpennyroll"));
    KLError error;
    ASSERT_TRUE(document.saveCore(path, false, &error));

    // The new window knows nothing but what the file holds, so the earlier statement and the
    // states from before the tick must have been saved with it.
    FakeWindow reopened;
    ASSERT_TRUE(reopened.document.loadNativeFile(path));
    EXPECT_TRUE(reopened.document.reconciling());
    EXPECT_FALSE(reopened.document.showChecking());
    PRReconcileController resumed(reopened);
    resumed.resume();
    reopened.document.regenerateTransactions();
    EXPECT_EQ(reopened.document.displayTrans().size(), 1) << "savings' row not reconciled before";
    resumed.cancel();

    const PRAccount& checking = reopened.document.checkingAccount();
    // These are the values from SetUp; a Cancel that worked on checking would have put 300000 and
    // 20240115 here.
    EXPECT_EQ(checking.lastStatementBalance(), 100000);
    EXPECT_EQ(checking.lastStatementDate(), 20240131);
    EXPECT_EQ(checking.transactions()[4]->clearState(), kReconciled);
    const PRAccount& reopenedSavings = reopened.document.savingAccount();
    EXPECT_EQ(reopenedSavings.lastStatementBalance(), 300000);
    EXPECT_EQ(reopenedSavings.lastStatementDate(), 20240115);
    EXPECT_EQ(reopenedSavings.transactions()[0]->clearState(), kNotCleared);
    EXPECT_EQ(reopenedSavings.transactions()[1]->clearState(), kReconciled);

    // Reading the file again turns to savings whatever was shown.
    reopened.document.setShowChecking(true);
    EXPECT_TRUE(reopened.document.loadNativeFile(path));
    EXPECT_FALSE(reopened.document.showChecking());
}

TEST_F(ReconciliationTest, ResumeOfADocumentNotReconcilingLeavesThePaneAway) {
    reconciliation_.resume();
    EXPECT_TRUE(pane().isHidden());
    EXPECT_TRUE(window_.switchEnabled);
    EXPECT_TRUE(AccountSwitchAllowed(window_.document));
}

// The first argument says whether the figures match, the second whether the appearance is dark.
// The dark tints are greys that differ in brightness alone.
TEST(ReconcilePane, TintsByMatchAndAppearance) {
    EXPECT_EQ(PRReconcilePane::backgroundFor(true, false), QColor(195, 253, 239));
    EXPECT_EQ(PRReconcilePane::backgroundFor(false, false), QColor(255, 197, 194));
    EXPECT_EQ(PRReconcilePane::backgroundFor(true, true), QColor(64, 64, 64));
    EXPECT_EQ(PRReconcilePane::backgroundFor(false, true), QColor(32, 32, 32));
}

TEST(ReconcilePane, FollowsTheAppearanceWhenItChanges) {
    AlertRecorder alerts;
    PRReconcilePane pane;
    pane.showStatus({100, 100, 0, true});
    // The appearance is a global, so its value is put back for later tests. The last two checks
    // count on it having been light.
    const uint8_t dark = g_darkMode;
    g_darkMode = 1;
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kDarkMode));
    EXPECT_EQ(pane.backgroundColor(), QColor(64, 64, 64));
    EXPECT_EQ(pane.clearedField->palette().color(QPalette::WindowText), QColor(Qt::white));
    g_darkMode = dark;
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kDarkMode));
    EXPECT_EQ(pane.backgroundColor(), QColor(195, 253, 239));
    EXPECT_EQ(pane.clearedField->palette().color(QPalette::WindowText), QColor(Qt::black));
}

}  // namespace

namespace {

// The pane is a child of table, so Qt deletes it with table while the controller lives on. From
// then on pane() must give nullptr, and resume and cancel must do their work on the document and
// window without it.
TEST(ReconciliationPaneOwnership, AWindowThatOwnsThePaneMayGoFirst) {
    AlertRecorder alerts;
    FakeWindow window;
    auto table = std::make_unique<QWidget>();
    PRReconcileController reconciliation(window, table.get());
    EXPECT_EQ(reconciliation.pane()->parentWidget(), table.get());
    table.reset();
    EXPECT_EQ(reconciliation.pane(), nullptr);
    window.document.setReconciling(true);
    reconciliation.resume();
    reconciliation.cancel();
    EXPECT_FALSE(window.document.reconciling());
    EXPECT_TRUE(window.switchEnabled);
}

}  // namespace
