/*
 * Selects rows of a table view and scrolls them away from the edges of the visible area.
 * SelectAndCenter sets the selection and hands over to CenterSelection, which first makes the row
 * visible and then lets CenterRow move it inward by the offset from CenteredScrollOffset. A
 * SelectionKeeper repeats this at each change of the scroll range until someone else scrolls.
 * Positions are in content coordinates, where the header offsets give the top left of what is
 * visible.
 */
#include "shell/controls/table_centering.h"

#include "platform/base/platform_types.h"
#include "shell/controls/selected_row_runs.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

namespace {

bool IsRow(const QTableView* table, int64_t row) {
    return table->model() && row >= 0 && row < table->model()->rowCount(table->rootIndex());
}

// The visible area in content coordinates.
QRectF VisibleRect(const QTableView* table) {
    const QRect viewport = table->viewport()->rect();
    return QRectF(table->horizontalHeader()->offset(), table->verticalHeader()->offset(), viewport.width(),
                  viewport.height());
}

QRectF RectOfRow(const QTableView* table, int row) {
    const QHeaderView* rows = table->verticalHeader();
    return QRectF(0, rows->sectionPosition(row), table->horizontalHeader()->length(), rows->sectionSize(row));
}

// Qt keeps its header outside the viewport; a header laid over the rows
// (a widget placed in the viewport) covers part of the visible area.
double HeaderOverlap(const QTableView* table) {
    const QHeaderView* header = table->horizontalHeader();
    if (!header->isVisible() || header->parentWidget() != table->viewport()) {
        return 0;
    }
    return header->geometry().intersected(table->viewport()->rect()).height();
}

// The offset is in pixels, but a bar that scrolls per item counts rows, so there the offset is
// first turned into the row lying at it. Where no row lies, an offset of 0 or less goes to the
// start and any other to the end. Per pixel, the bar itself holds the value within its range.
void ScrollToOffset(QTableView* table, double offset) {
    QScrollBar* bar = table->verticalScrollBar();
    if (table->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        bar->setValue(static_cast<int>(offset));
        return;
    }
    const QHeaderView* rows = table->verticalHeader();
    // logicalIndexAt takes a position in the viewport, hence the subtraction of the header's
    // current offset.
    const int logical = rows->logicalIndexAt(static_cast<int>(offset) - rows->offset());
    bar->setValue(logical < 0 ? (offset <= 0 ? 0 : bar->maximum()) : rows->visualIndex(logical));
}

// The preferred column when it is shown, else the leftmost shown one: the
// table does not scroll to a cell of a hidden column.
int ShownColumn(const QTableView* table, int preferred) {
    // A preferred column of -1 means none. Column 0 is the answer of last resort, when every
    // column is hidden.
    if (preferred >= 0 && !table->isColumnHidden(preferred)) {
        return preferred;
    }
    const int leftmost = table->columnAt(0);
    if (leftmost >= 0) {
        return leftmost;
    }
    const QHeaderView* header = table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!table->isColumnHidden(column)) {
            return column;
        }
    }
    return 0;
}

constexpr char kSelectionKeeperName[] = "KLSelectionKeeper";

// Brings the row back into view at each new scroll range, and goes once the
// table scrolls by other hands or shows another row selected.
class SelectionKeeper : public QObject {
  public:
    explicit SelectionKeeper(QTableView* table) : QObject(table), table_(table), row_(SelectedRow(table)) {
        setObjectName(QString::fromLatin1(kSelectionKeeperName));
        QScrollBar* bar = table->verticalScrollBar();
        kept_ = bar->value();
        connect(bar, &QScrollBar::rangeChanged, this, [this] { keepInView(); });
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            // keeping_ marks the scrolling done by keepInView itself, which must not end the
            // keeper. A value equal to kept_ is no move either.
            if (!keeping_ && value != kept_) {
                stop();
            }
        });
    }

  private:
    void keepInView() {
        // A change of selection is noticed only here, at the next new range, since the keeper does
        // not listen to the selection.
        if (SelectedRow(table_) != row_) {
            stop();
            return;
        }
        keeping_ = true;
        CenterSelection(table_);
        keeping_ = false;
        kept_ = table_->verticalScrollBar()->value();
    }

    void stop() {
        // deleteLater leaves the object alive until the event loop runs, so the connections are
        // cut now to keep further signals out. An immediate delete would destroy the object within
        // its own slot.
        disconnect(table_->verticalScrollBar(), nullptr, this, nullptr);
        deleteLater();
    }

    QTableView* table_;
    int64_t row_;
    int kept_ = 0;
    bool keeping_ = false;
};

}  // namespace

// With no header, 300 points visible from y 300 and rows 20 high, a row at 310 gives 300 - 100 =
// 200 and so lands 110 below the top. A row at 570 gives 300 + 200 = 500 and lands at 70. A row at
// 400 gives nothing. The result depends on the visible area, not on how far off the row is, so a
// distant row must be scrolled into view first.
std::optional<double> CenteredScrollOffset(const QRectF& rowRect, const QRectF& visible,
                                           double headerHeight) {
    const double top = visible.y() + headerHeight;
    const double room = visible.height() - headerHeight;
    const double rowHeight = rowRect.height();
    // A row exactly one row height from the edge counts as well inside, and so does one at the
    // bottom edge below.
    if (rowHeight > rowRect.y() - top) {
        return top - std::floor(static_cast<float>(room / 3));
    }
    if (rowHeight > (top + room) - (rowRect.y() + rowHeight)) {
        return top + std::floor(static_cast<float>(2 * room / 3));
    }
    return std::nullopt;
}

int64_t SelectedRow(const QTableView* table) {
    const QItemSelectionModel* selection = table->selectionModel();
    if (!selection) {
        return -1;
    }
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent())) {
        return current.row();
    }
    // The last row of the runs that may be selected: the ranges say where the
    // runs end without a look at each row.
    const KLRowRuns runs = RowRunsInSelection(*selection);
    // Going backwards, the first row Qt confirms is the last selected one. With runs 2-4 and 7-9
    // where row 9 may not be selected, the answer is 8.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        for (int64_t row = run->last; row >= run->first; --row) {
            if (selection->isRowSelected(static_cast<int>(row), QModelIndex())) {
                return row;
            }
        }
    }
    return -1;
}

void SelectAndCenter(QTableView* table, int64_t row) {
    if (!table || !table->selectionModel()) {
        return;
    }
    if (row < 0) {
        table->clearSelection();
        return;
    }
    if (row == kNotFound || !IsRow(table, row)) {
        return;
    }
    const QModelIndex current = table->currentIndex();
    // Keeps the user's current column where it is shown, so selecting another row does not move
    // the current cell sideways.
    const int column = ShownColumn(table, current.isValid() ? current.column() : -1);
    table->selectionModel()->setCurrentIndex(
        table->model()->index(static_cast<int>(row), column, table->rootIndex()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    CenterSelection(table);
}

void CenterSelection(QTableView* table) {
    if (!table) {
        return;
    }
    const int64_t row = SelectedRow(table);
    if (row < 0) {
        return;
    }
    const QModelIndex current = table->currentIndex();
    const int column = ShownColumn(table, current.isValid() ? current.column() : -1);
    // EnsureVisible scrolls no further than needed and so tends to leave the row at an edge, where
    // CenterRow then finds it. A row already well inside stays put.
    table->scrollTo(table->model()->index(static_cast<int>(row), column, table->rootIndex()),
                    QAbstractItemView::EnsureVisible);
    // KLCentersWhenScrolling is no base of QTableView, so the cast asks whether the table's actual
    // class derives from both.
    if (!dynamic_cast<const KLCentersWhenScrolling*>(table)) {
        CenterRow(table, row);
    }
}

void KeepSelectionInViewUntilScrolled(QTableView* table) {
    if (!table || SelectedRow(table) < 0) {
        return;
    }
    // A table has one keeper at a time: an older one is deleted first, and deleting null does
    // nothing.
    delete table->findChild<QObject*>(QString::fromLatin1(kSelectionKeeperName), Qt::FindDirectChildrenOnly);
    new SelectionKeeper(table);
}

void CenterRow(QTableView* table, int64_t row) {
    if (!table || !IsRow(table, row)) {
        return;
    }
    const std::optional<double> offset = CenteredScrollOffset(RectOfRow(table, static_cast<int>(row)),
                                                              VisibleRect(table), HeaderOverlap(table));
    if (offset) {
        ScrollToOffset(table, *offset);
    }
}

void ReloadRow(QTableView* table, int64_t row) {
    if (!table || !IsRow(table, row)) {
        return;
    }
    const int position = table->rowViewportPosition(static_cast<int>(row));
    // Only marks the row's strip for repainting. The view asks the model for the data again when
    // it paints.
    table->viewport()->update(
        QRect(0, position, table->viewport()->width(), table->rowHeight(static_cast<int>(row))));
}
