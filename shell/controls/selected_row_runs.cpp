/*
 * Converts between lists of rows, Qt selections and runs of neighbouring rows. The functions that
 * build runs from rows or from a selection put them in ascending order and pass them through
 * AppendJoined, which leaves them neither overlapping nor touching. RowRunsBelow and
 * RowCountOfRuns rely on that form.
 */
#include "shell/controls/selected_row_runs.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

// Runs that overlap or touch become one, taken in order of their first rows.
void AppendJoined(KLRowRuns& runs, const KLRowRun& run) {
    // Runs 2-4 and 5-7 become 2-7, while 9-9 after them starts a new run. The maximum matters for
    // a run inside the last one: 3-4 after 2-9 must leave 9 as the end.
    if (!runs.empty() && run.first <= runs.back().last + 1) {
        runs.back().last = std::max(runs.back().last, run.last);
    } else {
        runs.push_back(run);
    }
}

// Ranges of part of the columns make a row whole only together: Qt's own
// row-by-row answer decides then.
KLRowRuns RowRunsAsQtCountsThem(const QItemSelectionModel& selection) {
    QList<int64_t> rows;
    for (const QModelIndex& index : selection.selectedRows()) {
        rows.append(index.row());
    }
    return RowRunsOfRows(std::move(rows));
}

}  // namespace

KLRowRuns RowRunsOfSortedRows(const QList<int64_t>& rows) {
    KLRowRuns runs;
    for (int64_t row : rows) {
        AppendJoined(runs, {row, row});
    }
    return runs;
}

KLRowRuns RowRunsOfRows(QList<int64_t> rows) {
    if (!std::is_sorted(rows.begin(), rows.end())) {
        std::sort(rows.begin(), rows.end());
    }
    return RowRunsOfSortedRows(rows);
}

QItemSelection SelectionOfRowRuns(const QAbstractItemModel& model, const KLRowRuns& runs) {
    QItemSelection selection;
    const int lastColumn = model.columnCount() - 1;
    selection.reserve(qsizetype(runs.size()));
    for (const KLRowRun& run : runs) {
        selection.append(
            QItemSelectionRange(model.index(int(run.first), 0), model.index(int(run.last), lastColumn)));
    }
    return selection;
}

KLRowRuns RowRunsInSelection(const QItemSelectionModel& selectionModel) {
    const QAbstractItemModel* model = selectionModel.model();
    const int columns = model ? model->columnCount() : 0;
    if (columns <= 0) {
        return {};
    }
    KLRowRuns runs;
    const QItemSelection selection = selectionModel.selection();
    runs.reserve(size_t(selection.size()));
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent().isValid()) {
            continue;
        }
        // With three columns, one range over columns 0-1 and another over column 2 hold a row
        // whole between them, though neither does alone. One such range hands the whole question
        // to Qt.
        if (range.left() != 0 || range.right() != columns - 1) {
            return RowRunsAsQtCountsThem(selectionModel);
        }
        runs.push_back({range.top(), range.bottom()});
    }
    // Ranges come in the order of the selection, but AppendJoined needs ascending first rows.
    std::sort(runs.begin(), runs.end(),
              [](const KLRowRun& a, const KLRowRun& b) { return a.first < b.first; });
    KLRowRuns joined;
    for (const KLRowRun& run : runs) {
        AppendJoined(joined, run);
    }
    return joined;
}

KLRowRuns RowRunsBelow(const KLRowRuns& runs, int64_t end) {
    KLRowRuns below;
    for (const KLRowRun& run : runs) {
        // Ascending order allows stopping here. With end 10, runs 3-5, 8-12 and 15-16 give 3-5 and
        // 8-9.
        if (run.first >= end) {
            break;
        }
        below.push_back({run.first, std::min(run.last, end - 1)});
    }
    return below;
}

// Overlapping runs would have their shared rows counted twice.
int64_t RowCountOfRuns(const KLRowRuns& runs) {
    int64_t count = 0;
    for (const KLRowRun& run : runs) {
        count += run.count();
    }
    return count;
}
