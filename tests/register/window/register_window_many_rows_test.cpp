// Commands on long lists: a selection in many runs tells the view of the
// change once and fits the amount columns once; a paste puts its rows in
// order wherever it lands; Ctrl with Home and End reaches the ends of the
// list with the selection; the rows in view stay in view when a
// reconciliation ends.

#include "register/table/amount_columns.h"
#include "register/window/reconcile_pane.h"
#include "tests/register/window/register_window_test_support.h"

#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace register_testing {
namespace {

class RegisterManyRowsTest : public RegisterWindowTest {
  protected:
    // Days in order from 1 January 2000, four weeks to a month.
    static DayIndex dayOf(int i) { return (2000 + i / 336) * 10000 + (1 + i / 28 % 12) * 100 + 1 + i % 28; }

    // Rows a day apart, each with its own description.
    void addManyRows(int count, Money firstAmount = -100) {
        PRAccount& account = checking();
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "Row " + QByteArray::number(i);
            const Money amount = firstAmount - i % 1000;
            account.transactions().append(MakeRow(amount, dayOf(i), name.constData()));
            account.updateBalance(amount);
        }
        controller->showAll();
        settle();
    }

    void selectRuns(const KLRowRuns& runs) {
        table().selectionModel()->select(SelectionOfRowRuns(model(), runs),
                                         QItemSelectionModel::ClearAndSelect);
        settle();
    }

    KLRowRuns everyOtherRow() const {
        KLRowRuns runs;
        for (int64_t row = 0; row < controller->displayedCount(); row += 2) {
            runs.push_back({row, row});
        }
        return runs;
    }

    PRAmountColumns* amountColumns() const { return table().findChild<PRAmountColumns*>(); }

    KLRowRuns selectedRuns() const { return RowRunsInSelection(*table().selectionModel()); }

    // The first 3000 of 3400 rows reconciled, the whole list at one of them,
    // then Begin: the short list holds the 400 others. Gives the top row the
    // whole list showed.
    PRTransactionRef beginAwayFromTheOpenRows() {
        constexpr int kReconciledRows = 3000;
        constexpr int kOpen = 400;
        if (doc().displayTrans().size() != kReconciledRows + kOpen) {
            addManyRows(kReconciledRows + kOpen);
        }
        for (int i = 0; i < kReconciledRows; ++i) {
            doc().displayTrans()[i]->setClearState(kReconciled);
        }
        table().showRowAtTop(kReconciledRows / 3);
        settle();
        const PRTransactionRef top = doc().displayTrans()[table().rowAt(0)];
        const Money balance = checking().balance();
        controller->reconciliation()->begin({balance, balance, dayOf(0), dayOf(kReconciledRows + kOpen)});
        settle();
        EXPECT_EQ(controller->displayedCount(), kOpen);
        return top;
    }
};

constexpr int kManyRows = 20000;

// Delete, Cut and Void on every other row of 20,000: a change per run would
// send 10,000 signals and read every row for each.
TEST_F(RegisterManyRowsTest, ACommandOnRowsInManyRunsTellsTheViewOnceAndFitsOnce) {
    struct Case {
        const char* name;
        std::function<void(PRWindowController&)> command;
        bool removes;
    };
    const Case cases[] = {
        {"delete", [](PRWindowController& c) { c.deleteSelection(); }, true},
        {"cut", [](PRWindowController& c) { c.cut(); }, true},
        {"void", [](PRWindowController& c) { c.toggleVoid(); }, false},
    };
    addManyRows(kManyRows);
    const PRTransactionList before = doc().displayTrans();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectRuns(everyOtherRow());
        ASSERT_EQ(controller->selectedRowCount(), kManyRows / 2);
        ASSERT_NE(amountColumns(), nullptr);
        QSignalSpy removals(&model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
        QSignalSpy fits(amountColumns(), &PRAmountColumns::fitted);

        c.command(*controller);
        settle();

        EXPECT_LE(removals.count() + resets.count(), 2);
        EXPECT_LE(changes.count(), 3);
        EXPECT_EQ(fits.count(), 1);
        const PRTransactionList& shown = doc().displayTrans();
        if (c.removes) {
            ASSERT_EQ(shown.size(), kManyRows / 2);
            EXPECT_EQ(shown.front(), before[1]);
            EXPECT_EQ(shown.back(), before[kManyRows - 1]);
            EXPECT_EQ(model().rowCount(), kManyRows / 2 + 1);
        } else {
            ASSERT_EQ(shown.size(), kManyRows);
            EXPECT_TRUE(shown[0]->voided());
            EXPECT_FALSE(shown[1]->voided());
            EXPECT_TRUE(shown[kManyRows - 2]->voided());
        }
        controller->undoEdit();
        settle();
        ASSERT_EQ(doc().displayTrans(), before);
        ASSERT_FALSE(doc().displayTrans()[0]->voided());
    }
}

// An amount that outgrows its column among rows changed in many runs still
// widens it, from the changed rows alone.
TEST_F(RegisterManyRowsTest, AWiderAmountAmongManyRunsStillWidensItsColumn) {
    addManyRows(200);
    const int narrow = table().columnWidth(kColumnPayment);
    selectRuns(everyOtherRow());
    for (int64_t row = 1; row < 200; row += 40) {
        doc().displayTrans()[row]->setAmount(-99999999999);
    }
    QSignalSpy fits(amountColumns(), &PRAmountColumns::fitted);
    controller->toggleVoid();
    settle();
    EXPECT_EQ(fits.count(), 1);
    EXPECT_GT(table().columnWidth(kColumnPayment), narrow);
}

// A paste near the top, in the middle and at the end of a long list.
TEST_F(RegisterManyRowsTest, PastedRowsLandInOrderAndSelectedWhereverTheyGo) {
    constexpr int kShown = 200000;
    constexpr int kPasted = 20000;
    addManyRows(kShown);
    selectRuns({{0, kPasted - 1}});
    controller->copy();
    const PRTransactionList copied = doc().displayTrans().mid(0, kPasted);
    struct Case {
        const char* name;
        int64_t selectedRow;
    };
    const Case cases[] = {
        {"after the first row", 0}, {"in the middle", kShown / 2}, {"after the last row", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PRTransactionList before = doc().displayTrans();
        const int64_t selected = c.selectedRow >= 0 ? c.selectedRow : before.size() - 1;
        selectRuns({{selected, selected}});
        controller->paste();
        settle();
        ASSERT_TRUE(alerts.alerts.empty()) << alerts.alerts.front().moreInfo.toStdString();
        const int64_t first = selected + 1;
        const PRTransactionList& shown = doc().displayTrans();
        ASSERT_EQ(shown.size(), before.size() + kPasted);
        EXPECT_EQ(shown.mid(0, first), before.mid(0, first));
        EXPECT_EQ(shown.mid(first + kPasted), before.mid(first));
        for (int i = 0; i < kPasted; i += 997) {
            EXPECT_EQ(shown[first + i]->displayTextForColumn(kColumnDescription),
                      copied[i]->displayTextForColumn(kColumnDescription))
                << "pasted row " << i;
            EXPECT_EQ(shown[first + i]->amount(), copied[i]->amount());
        }
        EXPECT_EQ(shown[first + kPasted - 1]->displayTextForColumn(kColumnDescription),
                  copied.back()->displayTextForColumn(kColumnDescription));
        EXPECT_EQ(selectedRuns(), (KLRowRuns{{first, first + kPasted - 1}}));
        EXPECT_EQ(model().rowCount(), shown.size() + 1);
    }
}

// Ctrl+Home and Ctrl+End select the first or last transaction, never the
// blank row; with Shift they extend the selection from where it started.
TEST_F(RegisterManyRowsTest, CtrlHomeAndEndReachTheEndsWithTheSelection) {
    constexpr int kRows = 300;
    addManyRows(kRows);
    const int64_t last = kRows - 1;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        KLRowRuns selected;
    };
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    const Step steps[] = {
        {Qt::Key_End, shiftCtrl, {{100, last}}},
        {Qt::Key_Home, shiftCtrl, {{0, 100}}},
        {Qt::Key_End, Qt::ControlModifier, {{last, last}}},
        {Qt::Key_Up, Qt::ShiftModifier, {{last - 1, last}}},
        {Qt::Key_Home, Qt::ControlModifier, {{0, 0}}},
        {Qt::Key_End, shiftCtrl, {{0, last}}},
    };
    SelectAndCenter(&table(), 100);
    settle();
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(int(step.modifiers) | step.key).toString().toStdString());
        press(step.key, step.modifiers);
        EXPECT_EQ(selectedRuns(), step.selected);
        EXPECT_LT(table().currentIndex().row(), kRows) << "never the blank row";
    }
    // The anchor Ctrl+Home left is where a shift-click extends from.
    press(Qt::Key_Home, Qt::ControlModifier);
    SelectAndCenter(&table(), 20);
    press(Qt::Key_End, Qt::ControlModifier);
    const QRect cell = table().visualRect(model().index(int(last - 5), kColumnDescription));
    QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
    settle();
    EXPECT_EQ(selectedRuns(), (KLRowRuns{{last - 5, last}}));
}

// Finish brings back the whole list around the rows the short list showed.
TEST_F(RegisterManyRowsTest, TheRowsInViewStayInViewWhenAReconciliationEnds) {
    constexpr int kReconciledRows = 3000;
    constexpr int kOpen = 400;
    addManyRows(kReconciledRows + kOpen);
    for (int i = 0; i < kReconciledRows; ++i) {
        doc().displayTrans()[i]->setClearState(kReconciled);
    }
    const Money balance = checking().balance();
    controller->reconciliation()->begin({balance, balance, dayOf(0), dayOf(kReconciledRows + kOpen)});
    settle();
    ASSERT_TRUE(doc().reconciling());
    ASSERT_EQ(controller->displayedCount(), kOpen);
    table().verticalScrollBar()->setValue(table().verticalScrollBar()->maximum() / 2);
    settle();
    const int64_t topRow = table().rowAt(0);
    ASSERT_GT(topRow, 0);
    const PRTransactionRef top = doc().displayTrans()[topRow];

    ASSERT_TRUE(controller->reconciliation()->pane()->finishButton->isEnabled());
    QTest::mouseClick(controller->reconciliation()->pane()->finishButton, Qt::LeftButton);
    settle();

    ASSERT_FALSE(doc().reconciling());
    ASSERT_EQ(controller->displayedCount(), kReconciledRows + kOpen);
    const int64_t now = doc().displayTrans().indexOf(top);
    EXPECT_EQ(table().rowAt(0), now) << "the short list's top row is at the top again";
}

// Begin and then Finish or Cancel, the short list not scrolled: the whole
// list comes back where it was, though the short list did not hold its rows.
TEST_F(RegisterManyRowsTest, ReconcilingWithoutScrollingComesBackWhereTheListWas) {
    constexpr int kReconciledRows = 3000;
    constexpr int kOpen = 400;
    struct Case {
        const char* name;
        void (PRReconcileController::*end)();
    };
    const Case cases[] = {{"finish", &PRReconcileController::finish},
                          {"cancel", &PRReconcileController::cancel}};
    addManyRows(kReconciledRows + kOpen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kReconciledRows; ++i) {
            doc().displayTrans()[i]->setClearState(kReconciled);
        }
        table().showRowAtTop(kReconciledRows / 3);
        settle();
        const PRTransactionRef top = doc().displayTrans()[table().rowAt(0)];
        ASSERT_EQ(top->clearState(), kReconciled);
        const Money balance = checking().balance();
        controller->reconciliation()->begin({balance, balance, dayOf(0), dayOf(kReconciledRows + kOpen)});
        settle();
        ASSERT_EQ(controller->displayedCount(), kOpen);

        (controller->reconciliation()->*c.end)();
        settle();

        ASSERT_FALSE(doc().reconciling());
        ASSERT_EQ(controller->displayedCount(), kReconciledRows + kOpen);
        EXPECT_EQ(doc().displayTrans()[table().rowAt(0)], top);
    }
}

// The window resized while reconciling moves the short list's top row at its
// end (the scroll value pulled in, or the last row no longer cut off) without
// any scrolling: Finish and Cancel still bring the whole list back where it was.
TEST_F(RegisterManyRowsTest, AWindowResizedWhileReconcilingIsNoScrolling) {
    struct Case {
        const char* name;
        int heightChange;
        void (PRReconcileController::*end)();
    };
    const Case cases[] = {{"taller, finish", 90, &PRReconcileController::finish},
                          {"shorter, finish", -90, &PRReconcileController::finish},
                          {"taller, cancel", 90, &PRReconcileController::cancel},
                          {"shorter, cancel", -90, &PRReconcileController::cancel}};
    QMainWindow* window = controller->window();
    const QSize size = window->size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PRTransactionRef top = beginAwayFromTheOpenRows();
        const PRTransactionRef shortTop = doc().displayTrans()[table().rowAt(0)];
        window->resize(size.width(), size.height() + c.heightChange);
        QTRY_VERIFY_WITH_TIMEOUT(doc().displayTrans()[table().rowAt(0)] != shortTop, 5000);

        (controller->reconciliation()->*c.end)();
        settle();

        ASSERT_FALSE(doc().reconciling());
        EXPECT_EQ(doc().displayTrans()[table().rowAt(0)], top);
        window->resize(size);
        settle();
    }
}

// Keys that scroll the short list are scrolling: its top row stays on top.
TEST_F(RegisterManyRowsTest, TheShortListScrolledByKeysKeepsItsTopRowWhenTheWholeListComesBack) {
    beginAwayFromTheOpenRows();
    ASSERT_GT(table().rowAt(0), 0) << "the short list is not at its first row";
    table().setFocus();
    press(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(table().rowAt(0), 0);
    const PRTransactionRef top = doc().displayTrans()[0];

    controller->reconciliation()->finish();
    settle();

    ASSERT_FALSE(doc().reconciling());
    EXPECT_EQ(doc().displayTrans()[table().rowAt(0)], top);
}

// The table grows or shrinks while reconciling (a bar comes or goes, the
// window is resized), which moves the short list's top row at its end: that
// is no scrolling, and Finish still brings the whole list back where it was.
TEST_F(RegisterManyRowsTest, ATableThatChangedHeightWhileReconcilingComesBackWhereTheListWas) {
    constexpr int kReconciledRows = 3000;
    constexpr int kOpen = 400;
    addManyRows(kReconciledRows + kOpen);
    for (int i = 0; i < kReconciledRows; ++i) {
        doc().displayTrans()[i]->setClearState(kReconciled);
    }
    QMainWindow* window = controller->window();
    window->resize(window->width(), window->height() + 26);
    table().showRowAtTop(kReconciledRows / 3);
    settle();
    const PRTransactionRef top = doc().displayTrans()[table().rowAt(0)];
    const Money balance = checking().balance();
    controller->reconciliation()->begin({balance, balance, dayOf(0), dayOf(kReconciledRows + kOpen)});
    const int shortTop = table().rowAt(0);
    window->resize(window->width(), window->height() - 26);
    settle();
    ASSERT_NE(table().rowAt(0), shortTop) << "the top row stayed: the case shows nothing";
    controller->reconciliation()->finish();
    settle();
    EXPECT_EQ(doc().displayTrans()[table().rowAt(0)], top);
}

}  // namespace
}  // namespace register_testing
