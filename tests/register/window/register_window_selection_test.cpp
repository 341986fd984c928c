// Selections of many rows through the commands that rebuild them: the
// selection holds one range per run of neighbouring rows, and the rows it
// names are the ones the user had selected.

#include "tests/register/window/register_window_test_support.h"

#include <functional>

namespace register_testing {
namespace {

constexpr int kRows = 12;

class RegisterSelectionTest : public RegisterWindowTest {
  protected:
    // Rows a day apart whose descriptions follow another order than their
    // dates, so that sorting by Description scatters a run of dates.
    void addScrambledRows() {
        for (int i = 0; i < kRows; ++i) {
            const QByteArray name = "Payee " + QByteArray::number((i * 5) % kRows + 10);
            checking().transactions().append(MakeRow(-100 * (i + 1), 20240301 + i, name.constData()));
            checking().updateBalance(-100 * (i + 1));
        }
        controller->showAll();
        settle();
    }

    void selectAllByKey() {
        QTest::keyClick(&table(), Qt::Key_A, Qt::ControlModifier);
        settle();
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect cell = table().visualRect(model().index(row, kColumnDescription));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, modifiers, cell.center());
        settle();
    }

    PRTransactionList shownRows(std::initializer_list<int> rows) const {
        PRTransactionList picked;
        for (int row : rows) {
            picked.append(doc().displayTrans()[row]);
        }
        return picked;
    }

    // The rows of the wanted transactions where the shown list has them now.
    QList<int64_t> placesOf(const PRTransactionList& wanted) const {
        QList<int64_t> places;
        const PRTransactionList& shown = doc().displayTrans();
        for (qsizetype row = 0; row < shown.size(); ++row) {
            if (wanted.contains(shown[row])) {
                places.append(row);
            }
        }
        return places;
    }

    static qsizetype runsOf(const QList<int64_t>& sortedRows) {
        qsizetype runs = 0;
        for (qsizetype i = 0; i < sortedRows.size(); ++i) {
            if (i == 0 || sortedRows[i] != sortedRows[i - 1] + 1) {
                ++runs;
            }
        }
        return runs;
    }

    // The selection names exactly the wanted rows, in one range per run,
    // and every reader of it (the commands, Qt, the status line) agrees.
    void expectSelection(const PRTransactionList& wanted) const {
        const QList<int64_t> places = placesOf(wanted);
        ASSERT_EQ(places.size(), wanted.size()) << "a selected row left the shown list";
        PRTransactionList inRowOrder;
        for (int64_t row : places) {
            inRowOrder.append(doc().displayTrans()[row]);
        }
        QList<int64_t> rows;
        EXPECT_EQ(controller->selectedTransactions(&rows), inRowOrder);
        EXPECT_EQ(rows, places);
        EXPECT_EQ(table().selectionModel()->selection().size(), runsOf(places));
        QList<int64_t> qtRows;
        for (const QModelIndex& index : table().selectionModel()->selectedRows()) {
            qtRows.append(index.row());
        }
        std::sort(qtRows.begin(), qtRows.end());
        EXPECT_EQ(qtRows, places);
        EXPECT_TRUE(controller->statusView()->countText().endsWith(
            QStringLiteral("\u2014 %1 selected").arg(places.size())))
            << controller->statusView()->countText().toStdString();
    }

    PRTransactionList allRows() const { return doc().displayTrans(); }

    // Rows 2 to 7 of the date order, selected by a click and a shift click,
    // then scattered by a sort by Description.
    PRTransactionList shiftRangeSortedByDescription() {
        const PRTransactionList range = shownRows({2, 3, 4, 5, 6, 7});
        clickRow(2);
        clickRow(7, Qt::ShiftModifier);
        clickHeader(kColumnDescription);
        return range;
    }
};

// Each case starts from the rows in date order; it selects, acts, and
// answers the transactions that must be selected afterwards.
TEST_F(RegisterSelectionTest, CommandsRebuildTheSelectionAsOneRangePerRun) {
    struct Case {
        const char* name;
        std::function<PRTransactionList()> act;
    };
    const Case cases[] = {
        {"Select All, sort by Description",
         [this] {
             selectAllByKey();
             clickHeader(kColumnDescription);
             return allRows();
         }},
        {"Select All, sort by Description and back by Date",
         [this] {
             selectAllByKey();
             clickHeader(kColumnDescription);
             clickHeader(kColumnDate);
             return allRows();
         }},
        {"Select All, Tax, one row clicked, undo",
         [this] {
             selectAllByKey();
             controller->toggleTax();
             clickRow(3);
             controller->undoEdit();
             return allRows();
         }},
        {"Select All, Cleared",
         [this] {
             selectAllByKey();
             controller->changeCleared();
             return allRows();
         }},
        {"Select All, Cleared, undo",
         [this] {
             selectAllByKey();
             controller->changeCleared();
             controller->undoEdit();
             return allRows();
         }},
        {"Select All, Delete, undo",
         [this] {
             const PRTransactionList rows = allRows();
             selectAllByKey();
             press(Qt::Key_Delete);
             EXPECT_TRUE(doc().displayTrans().isEmpty());
             controller->undoEdit();
             return rows;
         }},
        {"a shift range, sort by Description", [this] { return shiftRangeSortedByDescription(); }},
        {"a shift range, sort by Description, Cleared, undo",
         [this] {
             const PRTransactionList range = shiftRangeSortedByDescription();
             controller->changeCleared();
             controller->undoEdit();
             return range;
         }},
        {"Select All, one row taken out with Ctrl, sort by Description",
         [this] {
             PRTransactionList rest = allRows();
             rest.removeAt(4);
             selectAllByKey();
             clickRow(4, Qt::ControlModifier);
             clickHeader(kColumnDescription);
             return rest;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        openWindow(std::make_unique<PRDocument>());
        addScrambledRows();
        const PRTransactionList wanted = c.act();
        expectSelection(wanted);
    }
}

// What a command does to the selected rows reaches those rows only, also
// when the selection was rebuilt over a scattered order.
TEST_F(RegisterSelectionTest, ACommandAfterASortChangesTheRowsThatWereSelected) {
    addScrambledRows();
    const PRTransactionList range = shiftRangeSortedByDescription();
    controller->toggleTax();
    for (const PRTransactionRef& row : doc().displayTrans()) {
        EXPECT_EQ(row->tax(), range.contains(row)) << row->name()->toStdString();
    }
}

// Rows picked one by one go in one step; the rest keep their order and their
// running balances, and undo brings the picked rows back selected.
TEST_F(RegisterSelectionTest, DeletingScatteredRowsKeepsTheRestInOrderWithTheirBalances) {
    addScrambledRows();
    const PRTransactionList picked = shownRows({0, 4, 5, 9, 11});
    PRTransactionList rest = allRows();
    for (const PRTransactionRef& row : picked) {
        rest.removeOne(row);
    }
    clickRow(0);
    for (int row : {4, 5, 9, 11}) {
        clickRow(row, Qt::ControlModifier);
    }
    press(Qt::Key_Delete);
    EXPECT_EQ(doc().displayTrans(), rest);
    EXPECT_EQ(checking().transactions(), rest);
    Money balance = 0;
    for (qsizetype row = 0; row < rest.size(); ++row) {
        balance += rest[row]->amount();
        EXPECT_EQ(rest[row]->balance(), balance) << "row " << row;
        EXPECT_EQ(cellText(int(row), kColumnBalance), FormatMoney(balance)) << "row " << row;
    }
    EXPECT_EQ(checking().balance(), balance);
    controller->undoEdit();
    expectSelection(picked);
    EXPECT_EQ(checking().balance(), -100 * kRows * (kRows + 1) / 2);
}

}  // namespace
}  // namespace register_testing
