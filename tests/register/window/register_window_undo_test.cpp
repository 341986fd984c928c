// Every change of the register window undoes and redoes exactly, with its name.

#include "tests/register/window/register_window_test_support.h"

#include <QTemporaryDir>

#include <functional>

namespace register_testing {
namespace {

// Every test starts from the same rows, with Fuel, row 1, selected. The commands work on that
// selection or name row 1 themselves.
class RegisterUndoTest : public RegisterWindowTest {
  protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        addRows({MakeRow(100000, 20230301, "Opening", kTypeDeposit), MakeRow(-2500, 20240302, "Fuel"),
                 MakeRow(-1200, 20240303, "Lunch")});
        addRows({MakeRow(50000, 20240301, "Savings", kTypeDeposit)}, false);
        doc().updateNames(QStringLiteral("Fuel"));
        selectRow(1);
    }

    // Everything a step may change: the document's own snapshot, which leaves
    // out empty rows, and the number of rows.
    QString state() const {
        // New Transaction adds an empty row, which the archive text leaves out; without the two
        // counts the state would look unchanged after it.
        return doc().archive(true) + QString::number(checking().transactions().size()) +
               QString::number(savings().transactions().size());
    }
};

TEST_F(RegisterUndoTest, EveryChangeUndoesAndRedoesExactly) {
    QTemporaryDir folder;
    struct Case {
        const char* name;
        std::function<void(PRWindowController&)> change;
    };
    // The name is what the undo title must show after "Undo ", so several changes share one. The
    // cases run in this order on one document.
    const Case cases[] = {
        {"New Transaction", [](PRWindowController& c) { c.addTransaction(); }},
        {"Change Transaction",
         [](PRWindowController& c) { c.setObjectValue(QStringLiteral("7.25"), kColumnPayment, 1); }},
        {"Change Transaction", [](PRWindowController& c) { c.checkboxChanged(1, kColumnVoid); }},
        {"Cleared Flag", [](PRWindowController& c) { c.changeCleared(); }},
        {"Tax Flag", [](PRWindowController& c) { c.toggleTax(); }},
        {"Void Status", [](PRWindowController& c) { c.toggleVoid(); }},
        {"Highlight", [](PRWindowController& c) { c.highlight(); }},
        {"Delete", [](PRWindowController& c) { c.deleteSelection(); }},
        {"Cut", [](PRWindowController& c) { c.cut(); }},
        {"Paste",
         [](PRWindowController& c) {
             // Copying first keeps the paste from depending on what Cut, or anything before it,
             // left on the clipboard.
             c.copy();
             c.paste();
         }},
        {"Change Transaction", [](PRWindowController& c) { c.renameTransactions(QStringLiteral("Gas")); }},
        {"Transfer", [](PRWindowController& c) { c.transfer(2000, true, 20240310); }},
        {"Balances", [](PRWindowController& c) { c.setBalances(123, 456); }},
        {"Transfer",
         [&folder](PRWindowController& c) {
             // Of the rows set up, only Opening is dated 2023, so archiving that year has
             // something to move.
             c.archiveToFile(folder.filePath(QStringLiteral("old.HMpennyroll")), 2023);
         }},
    };
    for (const Case& c : cases) {
        // Cases such as Delete and Cut may leave another selection, and the next change needs row
        // 1.
        selectRow(1);
        const QString before = state();
        c.change(*controller);
        settle();
        const QString after = state();
        // A change that did nothing would pass the comparisons below without proving anything.
        ASSERT_NE(after, before) << c.name;
        EXPECT_EQ(undoTitle(), QStringLiteral("Undo ") + QString::fromLatin1(c.name));
        controller->undoEdit();
        EXPECT_EQ(state(), before) << c.name;
        controller->redoEdit();
        EXPECT_EQ(state(), after) << c.name;
        // Undoing once more shows that redo left a usable step, and brings back the rows the next
        // case starts from.
        controller->undoEdit();
        ASSERT_EQ(state(), before) << c.name;
    }
}

TEST_F(RegisterUndoTest, UndoFollowsTheRowsItChangedAndKeepsTheDirtyFlag) {
    EXPECT_FALSE(doc().isDirty());
    controller->toggleTax();
    EXPECT_TRUE(doc().isDirty());
    EXPECT_TRUE(controller->window()->isWindowModified());
    // The selection is moved away first, so that finding row 1 selected after the undo can only be
    // the undo's doing.
    selectRow(2);
    controller->undoEdit();
    EXPECT_FALSE(doc().isDirty()) << "back to the state before the change";
    EXPECT_FALSE(controller->window()->isWindowModified());
    EXPECT_EQ(SelectedRow(&table()), 1) << "the undone row is selected again";
    controller->redoEdit();
    EXPECT_TRUE(doc().isDirty());
}

TEST_F(RegisterUndoTest, SavingEndsTheHistory) {
    QTemporaryDir folder;
    controller->toggleTax();
    // Saving clears the steps as well as the dirty flag, so the change made above can no longer be
    // undone.
    ASSERT_TRUE(doc().saveTo(folder.filePath(QStringLiteral("saved.HMpennyroll")), false, false));
    EXPECT_FALSE(controller->undoManager()->isUndoAvailable());
    EXPECT_FALSE(doc().isDirty());
    EXPECT_FALSE(controller->validateAction(QStringLiteral("undo"), nullptr));
}

TEST_F(RegisterUndoTest, TheHistoryKeepsFiftySteps) {
    for (int i = 0; i < 55; ++i) {
        controller->toggleTax();
    }
    int steps = 0;
    while (controller->undoManager()->isUndoAvailable()) {
        controller->undoEdit();
        ++steps;
    }
    EXPECT_EQ(steps, 50);
    // The flag starts off. Of 55 toggles 50 are undone and 5 remain, an odd number, so it is on;
    // with all 55 undone it would be off.
    EXPECT_TRUE(doc().displayTrans()[1]->tax()) << "the five oldest steps are gone";
}

}  // namespace
}  // namespace register_testing
