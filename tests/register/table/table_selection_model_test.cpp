// A selection of many runs replaced by Select All, a click or
// nothing: the table is told once, the old ranges as they were and the new as
// they are, with no comparison of each range with each.

#include "shell/controls/selected_row_runs.h"
#include "tests/register/window/register_window_test_support.h"

#include <QSignalSpy>

#include <functional>

namespace {

using register_testing::MakeRow;
using register_testing::RegisterWindowTest;

// The rows the ranges hold, as runs in row order.
KLRowRuns RowsOf(const QItemSelection& selection) {
    QList<int64_t> rows;
    for (const QItemSelectionRange& range : selection) {
        for (int64_t row = range.top(); row <= range.bottom(); ++row) {
            rows.append(row);
        }
    }
    return RowRunsOfRows(rows);
}

class TableSelectionModelTest : public RegisterWindowTest {
  protected:
    static constexpr int kRows = 2000;

    void SetUp() override {
        RegisterWindowTest::SetUp();
        addNumberedRows(kRows, [](int i) { return MakeRow(-100 - i, 20000101 + i % 28, "Row"); });
    }

    void selectEveryOtherRow() {
        KLRowRuns runs;
        for (int64_t row = 0; row < kRows; row += 2) {
            runs.push_back({row, row});
        }
        table().selectionModel()->select(SelectionOfRowRuns(model(), runs),
                                         QItemSelectionModel::ClearAndSelect);
        settle();
    }

    void shiftClick(int row) {
        const QRect cell = table().visualRect(model().index(row, kColumnDescription));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
        settle();
    }
};

TEST_F(TableSelectionModelTest, ReplacingManyRunsIsToldOnceAsOldAndNew) {
    struct Case {
        const char* name;
        std::function<void()> replace;
        KLRowRuns after;
    };
    const Case cases[] = {
        {"select all",
         [this] { controller->performAction(QStringLiteral("selectAll"), nullptr); },
         {{0, kRows}}},
        {"click", [this] { selectRow(3); }, {{3, 3}}},
        {"nothing", [this] { table().clearSelection(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectEveryOtherRow();
        table().selectionModel()->setCurrentIndex(model().index(0, 0), QItemSelectionModel::NoUpdate);
        const QItemSelection before = table().selectionModel()->selection();
        ASSERT_EQ(before.size(), kRows / 2);
        QSignalSpy told(table().selectionModel(), &QItemSelectionModel::selectionChanged);

        c.replace();

        EXPECT_EQ(RowRunsInSelection(*table().selectionModel()), c.after);
        ASSERT_EQ(told.count(), 1);
        // Compared, the old rows would be told apart from the new ones.
        EXPECT_EQ(RowsOf(told[0][1].value<QItemSelection>()), RowsOf(before));
        EXPECT_EQ(RowsOf(told[0][0].value<QItemSelection>()), c.after);
    }
}

// A few ranges are compared as Qt compares them: what stays selected is not
// told again.
TEST_F(TableSelectionModelTest, AFewRangesAreToldOnlyWhatChanged) {
    table().selectionModel()->select(SelectionOfRowRuns(model(), {{0, 1}, {4, 5}}),
                                     QItemSelectionModel::ClearAndSelect);
    settle();
    table().selectionModel()->setCurrentIndex(model().index(0, 0), QItemSelectionModel::NoUpdate);
    QSignalSpy told(table().selectionModel(), &QItemSelectionModel::selectionChanged);
    shiftClick(5);
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(RowsOf(told[0][0].value<QItemSelection>()), (KLRowRuns{{2, 3}}));
    EXPECT_TRUE(told[0][1].value<QItemSelection>().isEmpty());
}

}  // namespace
