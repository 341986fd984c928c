/*
 * Replaces a selection of many ranges by emptying it silently, selecting anew and sending one
 * signal for both steps; other commands go straight to Qt.
 */
#include "register/table/table_selection_model.h"

#include <QSignalBlocker>

void PRTableSelectionModel::select(const QItemSelection& selection, SelectionFlags command) {
    if (!(command & Clear) || !model()) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    const QItemSelection old = this->selection();
    if (old.size() <= kComparedRanges) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    {
        // Emptied first, the old ranges are left with nothing to compare.
        const QSignalBlocker quiet(this);
        QItemSelectionModel::select(QItemSelection(), Clear);
        // Clear is done already, so ClearAndSelect with Rows goes on as Select with Rows.
        QItemSelectionModel::select(selection, command & ~SelectionFlags(Clear));
    }
    // Read back from the model, since flags such as Rows widen what was passed in.
    const QItemSelection now = this->selection();
    if (!now.isEmpty() || !old.isEmpty()) {
        Q_EMIT selectionChanged(now, old);
    }
}
