/*
 * Checks that a row selection turns into sorted runs of first and last row, both ends included,
 * and back again. One test drives a real QItemSelectionModel through select commands, then gets
 * the runs twice, from the selection's ranges and from the rows Qt reports, and expects the same
 * answer. The other starts from a plain list of rows and takes its runs through the count, the
 * QItemSelection and the cut at a row.
 */
#include "shell/controls/selected_row_runs.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

constexpr int kRows = 20;
constexpr int kColumns = 4;

class SelectedRowRunsTest : public testing::Test {
  protected:
    QItemSelection rows(int first, int last) const {
        return QItemSelection(model_.index(first, 0), model_.index(last, kColumns - 1));
    }

    QStandardItemModel model_{kRows, kColumns};
    // Declared after the model, which must exist when the selection model is built on it and
    // outlive it.
    QItemSelectionModel selection_{&model_};
};

// The runs read from the ranges are the rows Qt itself counts as selected.
TEST_F(SelectedRowRunsTest, TheRunsAreTheRowsQtCountsAsSelected) {
    using Flags = QItemSelectionModel::SelectionFlags;
    struct Step {
        QItemSelection ranges;
        Flags command;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        KLRowRuns runs;
    };
    QItemSelection twoParts = rows(12, 14);
    twoParts.merge(rows(2, 4), QItemSelectionModel::Select);
    QItemSelection touching = rows(5, 7);
    // append() adds ranges as they are, where merge() would first sort out overlaps. The list
    // holds 5-7, 3-4 and 6-9, which touch or overlap and so make the one run 3-9.
    touching.append(QItemSelectionRange(model_.index(3, 0), model_.index(4, kColumns - 1)));
    touching.append(QItemSelectionRange(model_.index(6, 0), model_.index(9, kColumns - 1)));
    const QItemSelection halfRow(model_.index(8, 0), model_.index(8, 1));
    const QItemSelection otherHalf(model_.index(8, 2), model_.index(8, kColumns - 1));
    const Case cases[] = {
        {"nothing", {}, {}},
        {"two runs given out of order",
         {{twoParts, QItemSelectionModel::ClearAndSelect}},
         {{2, 4}, {12, 14}}},
        {"ranges that overlap and touch", {{touching, QItemSelectionModel::ClearAndSelect}}, {{3, 9}}},
        {"a row taken out of a run",
         {{rows(0, kRows - 1), QItemSelectionModel::ClearAndSelect},
          {rows(6, 6), QItemSelectionModel::Toggle}},
         {{0, 5}, {7, kRows - 1}}},
        {"a row deselected",
         {{rows(2, 9), QItemSelectionModel::ClearAndSelect}, {rows(9, 9), QItemSelectionModel::Deselect}},
         {{2, 8}}},
        {"half a row is no row",
         {{rows(2, 3), QItemSelectionModel::ClearAndSelect}, {halfRow, QItemSelectionModel::Select}},
         {{2, 3}}},
        {"two halves make a row",
         {{rows(2, 3), QItemSelectionModel::ClearAndSelect},
          {halfRow, QItemSelectionModel::Select},
          {otherHalf, QItemSelectionModel::Select}},
         {{2, 3}, {8, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one selection model, so each must start from nothing; the first case has
        // no steps and checks just that.
        selection_.clearSelection();
        for (const Step& step : c.steps) {
            selection_.select(step.ranges, step.command);
        }
        EXPECT_EQ(RowRunsInSelection(selection_), c.runs);
        QList<int64_t> qtRows;
        // selectedRows() leaves out a row with any column unselected, which is why half of row 8
        // gives no run.
        for (const QModelIndex& index : selection_.selectedRows()) {
            qtRows.append(index.row());
        }
        EXPECT_EQ(RowRunsOfRows(qtRows), c.runs);
    }
}

TEST_F(SelectedRowRunsTest, RowsBecomeOneRangePerRun) {
    // Sorted and without the second 5, these rows are 0, 3-5, 9-10 and 12, so the count is 1 + 3 +
    // 2 + 1 = 7.
    const KLRowRuns runs = RowRunsOfRows({9, 3, 4, 5, 5, 12, 10, 0});
    EXPECT_EQ(runs, (KLRowRuns{{0, 0}, {3, 5}, {9, 10}, {12, 12}}));
    EXPECT_EQ(RowCountOfRuns(runs), 7);
    const QItemSelection selection = SelectionOfRowRuns(model_, runs);
    ASSERT_EQ(selection.size(), 4);
    EXPECT_EQ(selection[1].top(), 3);
    EXPECT_EQ(selection[1].bottom(), 5);
    EXPECT_EQ(selection[1].left(), 0);
    EXPECT_EQ(selection[1].right(), kColumns - 1);
    // The limit itself is left out: 9-10 is cut to 9, and 12 goes altogether.
    EXPECT_EQ(RowRunsBelow(runs, 10), (KLRowRuns{{0, 0}, {3, 5}, {9, 9}}));
    EXPECT_EQ(RowRunsBelow(runs, 0), KLRowRuns());
}

}  // namespace
