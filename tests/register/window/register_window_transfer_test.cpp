// A transfer typed into the fresh row and its mirror in the other account.

#include "tests/register/window/register_window_test_support.h"

#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/transfer_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <limits>
#include <optional>

namespace register_testing {
namespace {

// Starts with both accounts empty and checking shown. startTransferRow leaves the Payment cell
// open, a test then ends the row with the key it is about, and mirrorCount tells whether the other
// account got its counterpart.
class RegisterTransferRowTest : public RegisterWindowTest {
  protected:
    // A fresh transfer row up to its Payment cell, which is being edited.
    void startTransferRow(const QString& description = QStringLiteral("To savings")) {
        controller->addTransaction();
        settle();
        // A "t" in the second cell is enough to make the row a transfer; the last key is Tab, so
        // editing moves on to Payment instead of ending the row.
        enterCells({QString(), QStringLiteral("t"), description}, Qt::Key_Tab);
    }

    // Looks in savings only and goes by the name a mirror gets when the transfer was typed in
    // checking. A mirror written the other way, into checking, is not counted here.
    int64_t mirrorCount() const {
        int64_t count = 0;
        for (const PRTransactionRef& row : savings().transactions()) {
            count += row->name() == QStringLiteral("Transfer from checking") ? 1 : 0;
        }
        return count;
    }
};

// Transfers and new balances that would carry a running balance past the
// largest amount are refused before anything changes; the refusal goes back
// to the dialog, which tells it and stays.
TEST_F(RegisterTransferRowTest, DialogAmountsPastTheLargestBalanceAreRefused) {
    // Money counts cents, so this limit is the $92,233,720,368,547,758.07 that the second message
    // quotes.
    constexpr Money kMost = std::numeric_limits<Money>::max();
    addRows({MakeRow(-100, 20240301, "Fee")});
    // Savings has room for five cents more: a transfer of 10 would pass the limit, one of 5 lands
    // exactly on it. Checking at -100 matters to the second case, as the step from there to kMost
    // is kMost + 100, which Money cannot hold.
    addRows({MakeRow(kMost - 5, 20240301, "Windfall")}, false);
    const struct {
        std::function<std::optional<ValueRefusal>()> act;
        const char* moreInfo;
    } cases[] = {
        {[&] { return controller->transfer(10, true, 20240310); },
         "The amount you entered, $0.10, can't be used: the balances of an account would grow larger than "
         "any amount can be."},
        {[&] { return controller->setBalances(kMost, 0); },
         "The amount you entered, $92,233,720,368,547,758.07, can't be used: the balances of an account "
         "would "
         "grow larger than any amount can be."},
    };
    // The cases share one document, and the checks on balances and row counts hold for the second
    // only if the first refusal left no trace.
    for (const auto& c : cases) {
        const std::optional<ValueRefusal> refusal = c.act();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->alert.message, QStringLiteral("Invalid amount value."));
        EXPECT_EQ(refusal->alert.moreInfo.toStdString(), c.moreInfo);
        // The value is the index of the refused argument: 0 is the transfer's amount or the
        // checking balance, and 1, further down, is the savings balance.
        EXPECT_EQ(refusal->value, 0);
        EXPECT_EQ(checking().balance(), -100);
        EXPECT_EQ(savings().balance(), kMost - 5);
        EXPECT_EQ(checking().transactions().size() + savings().transactions().size(), 2);
        EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    }
    // Checking would move only from -100 to 0, which fits. Savings would have to fall from kMost -
    // 5 to -kMost, a change about twice the range of Money.
    EXPECT_EQ(controller->setBalances(0, -kMost)->value, 1) << "the savings balance is the one refused";
    // Within the range both go through.
    EXPECT_FALSE(controller->transfer(5, true, 20240310).has_value());
    // kMost - 5 + 5 gives the limit itself, which is still allowed. The sum also shows that the
    // refused calls before it left savings alone.
    EXPECT_EQ(savings().balance(), kMost);
}

// Through the window's own dialogs: the refused amount stays in its field,
// the dialog in front of its window, and nothing changes.
TEST_F(RegisterTransferRowTest, ARefusedDialogAmountKeepsTheDialogWithTheAmount) {
    constexpr Money kMost = std::numeric_limits<Money>::max();
    // Here it is checking that stands five cents below the limit, so that both dialogs can be
    // refused: a balance of -kMost is too far away, and 10 typed as an amount means 1000 cents.
    addRows({MakeRow(kMost - 5, 20240301, "Windfall")});
    const Money balanceBefore = checking().balance();
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<QLineEdit*(QWidget*)> field;
        const char* typed;
    } cases[] = {
        {"Balances", [&] { controller->editBalances(); },
         [](QWidget* dialog) -> QLineEdit* { return qobject_cast<PRBalanceDialog*>(dialog)->checkingField; },
         "-92233720368547758.07"},
        {"Transfer", [&] { controller->transfer(); },
         [](QWidget* dialog) -> QLineEdit* { return qobject_cast<PRTransferDialog*>(dialog)->amountField; },
         "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The alert of the case before would otherwise still be in the list, and exactly one
        // message is expected below.
        alerts.alerts.clear();
        c.open();
        settle();
        auto* dialog = controller->window()->findChild<PRRegisterDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Turns null if the dialog is destroyed, so the test can stop there before it touches
        // dialog or field again.
        const QPointer<PRRegisterDialog> guarded(dialog);
        QLineEdit* field = c.field(dialog);
        field->setFocus();
        // With everything selected, the typed text replaces what the dialog put in the field
        // instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // Taken from the field and not from c.typed, as the field may show the amount in a form of
        // its own.
        const QString typed = field->text();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        settle();
        ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Invalid amount value.")});
        EXPECT_TRUE(alerts.alerts[0].moreInfo.endsWith(QStringLiteral("larger than any amount can be.")))
            << alerts.alerts[0].moreInfo.toStdString();
        ASSERT_FALSE(guarded.isNull()) << "the dialog stays";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->text(), typed) << "with the amount as typed";
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(checking().balance(), balanceBefore);
        EXPECT_EQ(checking().transactions().size() + savings().transactions().size(), 1);
        EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
        // The refused dialog is still open and has to go before the next case opens its own and
        // looks it up with findChild.
        dialog->reject();
        settle();
    }
}

TEST_F(RegisterTransferRowTest, ReturnAddsTheMirrorWithOneUndoStep) {
    startTransferRow();
    type(QStringLiteral("100"));
    press(Qt::Key_Return);
    ASSERT_EQ(mirrorCount(), 1);
    const PRTransaction& mirror = *savings().transactions().front();
    // The typed 100 is 10000 cents. It leaves checking as a payment and enters savings with the
    // opposite sign, so the two balances add up to 0.
    EXPECT_EQ(mirror.amount(), 10000);
    EXPECT_EQ(mirror.type(), kTypeTransfer);
    EXPECT_EQ(savings().balance(), 10000);
    EXPECT_EQ(checking().balance(), -10000);
    // The mirror's made-up name must not join the names the document remembers.
    EXPECT_FALSE(doc().nameStrings().contains(QStringLiteral("Transfer from checking")));

    // Return began the next row; under it lies the transfer.
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo New Transaction"));
    controller->undoEdit();
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Transfer"));
    // This one step takes back the amount and the mirror together; were they two steps, one of the
    // balances would still be off here.
    controller->undoEdit();
    EXPECT_EQ(mirrorCount(), 0);
    EXPECT_EQ(savings().balance(), 0);
    EXPECT_EQ(checking().balance(), 0);
    controller->redoEdit();
    EXPECT_EQ(mirrorCount(), 1);
    EXPECT_EQ(savings().balance(), 10000);
}

// Tab commits the amount as a change of its own, so the Enter that follows finds nothing changed
// in its cell. The mirror still has to be added then, with a step that can be undone.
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
    // The row is still fresh, so a second Enter ends the same row once more, now after a memo.
    // That must count as a plain change and not add a second mirror.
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
    // The step beneath bears the same name, as it comes from a cell filled before the description.
    controller->undoEdit();
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Transaction"));
}

// Return arrives while the "t" is still in the editor. That key makes the row a transfer and
// begins the next one, but at that moment the row was not yet a transfer, so no mirror is due.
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
    // Payment is passed over empty and the 25 goes into the cell after it, so money comes into
    // savings and the mirror takes 2500 cents out of checking.
    enterCells({QString(), QStringLiteral("t"), QStringLiteral("Back"), QString(), QStringLiteral("25")},
               Qt::Key_Enter);
    ASSERT_EQ(checking().transactions().size(), 1);
    EXPECT_EQ(checking().transactions().front()->name(), QStringLiteral("Transfer from savings"));
    EXPECT_EQ(checking().transactions().front()->amount(), -2500);
    EXPECT_EQ(checking().balance(), -2500);
}

}  // namespace
}  // namespace register_testing
