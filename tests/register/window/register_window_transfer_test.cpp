// A transfer typed into the fresh row and its mirror in the other account.

#include "tests/register/window/register_window_test_support.h"

#include <functional>
#include <limits>

namespace register_testing {
namespace {

class RegisterTransferRowTest : public RegisterWindowTest {
  protected:
    // A fresh transfer row up to its Payment cell, which is being edited.
    void startTransferRow(const QString& description = QStringLiteral("To savings")) {
        controller->addTransaction();
        settle();
        enterCells({QString(), QStringLiteral("t"), description}, Qt::Key_Tab);
    }

    int64_t mirrorCount() const {
        int64_t count = 0;
        for (const PRTransactionRef& row : savings().transactions()) {
            count += row->name() == QStringLiteral("Transfer from checking") ? 1 : 0;
        }
        return count;
    }
};

// Transfers and new balances that would carry a running balance past the
// largest amount are refused before anything changes.
TEST_F(RegisterTransferRowTest, DialogAmountsPastTheLargestBalanceAreRefused) {
    constexpr Money kMost = std::numeric_limits<Money>::max();
    addRows({MakeRow(-100, 20240301, "Fee")});
    addRows({MakeRow(kMost - 5, 20240301, "Windfall")}, false);
    const struct {
        std::function<void()> act;
        const char* moreInfo;
    } cases[] = {
        {[&] { controller->transfer(10, true, 20240310); },
         "The amount you entered, $0.10, can't be used: the balances of an account would grow larger than "
         "any amount can be."},
        {[&] { controller->setBalances(kMost, 0); },
         "The amount you entered, $92,233,720,368,547,758.07, can't be used: the balances of an account "
         "would "
         "grow larger than any amount can be."},
    };
    for (const auto& c : cases) {
        alerts.alerts.clear();
        c.act();
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].moreInfo.toStdString(), c.moreInfo);
        EXPECT_EQ(checking().balance(), -100);
        EXPECT_EQ(savings().balance(), kMost - 5);
        EXPECT_EQ(checking().transactions().size() + savings().transactions().size(), 2);
        EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    }
    // Within the range both go through.
    controller->transfer(5, true, 20240310);
    EXPECT_EQ(savings().balance(), kMost);
}

TEST_F(RegisterTransferRowTest, ReturnAddsTheMirrorWithOneUndoStep) {
    startTransferRow();
    type(QStringLiteral("100"));
    press(Qt::Key_Return);
    ASSERT_EQ(mirrorCount(), 1);
    const PRTransaction& mirror = *savings().transactions().front();
    EXPECT_EQ(mirror.amount(), 10000);
    EXPECT_EQ(mirror.type(), kTypeTransfer);
    EXPECT_EQ(savings().balance(), 10000);
    EXPECT_EQ(checking().balance(), -10000);
    EXPECT_FALSE(doc().nameStrings().contains(QStringLiteral("Transfer from checking")));

    // Return began the next row; under it lies the transfer.
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo New Transaction"));
    controller->undoEdit();
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Transfer"));
    controller->undoEdit();
    EXPECT_EQ(mirrorCount(), 0);
    EXPECT_EQ(savings().balance(), 0);
    EXPECT_EQ(checking().balance(), 0);
    controller->redoEdit();
    EXPECT_EQ(mirrorCount(), 1);
    EXPECT_EQ(savings().balance(), 10000);
}

TEST_F(RegisterTransferRowTest, AnUnchangedLastCellStillRecordsTheMirrorsStep) {
    startTransferRow();
    type(QStringLiteral("100"));
    press(Qt::Key_Tab);
    EXPECT_EQ(mirrorCount(), 0) << "Tab adds no mirror";
    press(Qt::Key_Enter);
    ASSERT_EQ(mirrorCount(), 1);
    EXPECT_TRUE(doc().isDirty());
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Transfer"));
    controller->undoEdit();
    EXPECT_EQ(mirrorCount(), 0);
    EXPECT_EQ(savings().balance(), 0);
}

TEST_F(RegisterTransferRowTest, KeypadEnterAddsTheMirrorOnce) {
    startTransferRow();
    type(QStringLiteral("100"));
    press(Qt::Key_Enter);
    ASSERT_EQ(mirrorCount(), 1);
    ASSERT_TRUE(controller->freshTransaction()) << "keypad Enter keeps the row fresh";
    const int row = int(SelectedRow(&table()));
    doubleClickCell(row, kColumnMemo);
    type(QStringLiteral("again"));
    press(Qt::Key_Enter);
    EXPECT_EQ(mirrorCount(), 1);
    EXPECT_EQ(savings().balance(), 10000);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Transaction"));
}

TEST_F(RegisterTransferRowTest, ARowWithoutAnAmountGetsNoMirror) {
    startTransferRow();
    press(Qt::Key_Enter);
    EXPECT_EQ(mirrorCount(), 0);
    EXPECT_TRUE(savings().transactions().isEmpty());
    // The description's step is the last: the unchanged cell left none.
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Transaction"));
    controller->undoEdit();
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Transaction"));
}

TEST_F(RegisterTransferRowTest, TheTypeIsJudgedBeforeTheCellIsCommitted) {
    controller->addTransaction();
    settle();
    enterCells({QString(), QStringLiteral("t")}, Qt::Key_Return);
    EXPECT_EQ(mirrorCount(), 0);
    EXPECT_EQ(checking().transactions().front()->type(), kTypeTransfer);
    EXPECT_EQ(checking().transactions().size(), 2) << "Return began the next row";
}

TEST_F(RegisterTransferRowTest, AMirrorFromSavingsIsNamedForSavings) {
    controller->switchAccount(false);
    settle();
    controller->addTransaction();
    settle();
    enterCells({QString(), QStringLiteral("t"), QStringLiteral("Back"), QString(), QStringLiteral("25")},
               Qt::Key_Enter);
    ASSERT_EQ(checking().transactions().size(), 1);
    EXPECT_EQ(checking().transactions().front()->name(), QStringLiteral("Transfer from savings"));
    EXPECT_EQ(checking().transactions().front()->amount(), -2500);
    EXPECT_EQ(checking().balance(), -2500);
}

}  // namespace
}  // namespace register_testing
