#pragma once

#include <QItemSelection>
#include <QList>

#include <cstdint>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;

// Rows first to last of a table, both included.
struct KLRowRun {
    int64_t first = 0;
    int64_t last = 0;

    int64_t count() const { return last - first + 1; }
    bool operator==(const KLRowRun&) const = default;
};
using KLRowRuns = std::vector<KLRowRun>;

// A selection of many rows is kept as one range per run of neighbouring rows:
// Qt tests every range for every row it asks about, so a range per row makes
// each question cost rows x rows.

// The runs of ascending rows (a row given twice counts once).
KLRowRuns RowRunsOfSortedRows(const QList<int64_t>& rows);
// The same for rows in any order.
KLRowRuns RowRunsOfRows(QList<int64_t> rows);
// Whole rows of the model's top level, one range per run.
QItemSelection SelectionOfRowRuns(const QAbstractItemModel& model, const KLRowRuns& runs);
// The rows the selection holds whole, as ascending runs that do not touch,
// read from its ranges without visiting a row. Rows the model does not let
// be selected count too: the caller knows which those are.
KLRowRuns RowRunsInSelection(const QItemSelectionModel& selection);
// The rows of the runs that lie in 0 .. end - 1.
KLRowRuns RowRunsBelow(const KLRowRuns& runs, int64_t end);
int64_t RowCountOfRuns(const KLRowRuns& runs);
