/*
 * Paints the cells of a table view that lie in a dirty region, with the selection passed in by the
 * caller. PaintTableCells trims the region's bounds to the existing cells, turns them into row and
 * column stretches and reduces the selection to plain spans over those rows. Each visible cell
 * then gets its own copy of the style option, with its rectangle and state, and is drawn by the
 * style and the cell's delegate.
 */
#include "register/table/table_cells.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QItemSelection>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace {

// All four bounds are inclusive, as in QItemSelectionRange.
struct CellSpan {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    bool holds(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
};

// The ranges over rows first to last, read once.
std::vector<CellSpan> SpansOverRows(const QItemSelection& selection, int first, int last) {
    std::vector<CellSpan> spans;
    for (const QItemSelectionRange& range : selection) {
        const int top = range.top();
        const int bottom = range.bottom();
        // Any overlap keeps a range whole: for rows 10 to 20, a range over 15 to 30 stays and one
        // over 21 to 30 is dropped. Columns are left to holds().
        if (bottom >= first && top <= last && range.isValid()) {
            spans.push_back({top, bottom, range.left(), range.right()});
        }
    }
    return spans;
}

bool IsSelected(const std::vector<CellSpan>& spans, const QModelIndex& index) {
    const bool held = std::any_of(spans.begin(), spans.end(), [&](const CellSpan& span) {
        return span.holds(index.row(), index.column());
    });
    // A range can cover cells that may not be selected; these are painted as unselected. The model
    // is asked for flags only once a span holds the cell.
    return held && (index.flags() & Qt::ItemIsSelectable);
}

void PaintCell(QPainter& painter, const QTableView& table, QStyleOptionViewItem option,
               const QModelIndex& index, bool selected) {
    if (selected) {
        option.state |= QStyle::State_Selected;
    }
    // In a disabled table the option's state and colours stay as they came; otherwise the item's
    // own flag decides.
    if (option.state & QStyle::State_Enabled) {
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        if (!enabled) {
            option.state &= ~QStyle::State_Enabled;
        }
        option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (index == table.currentIndex() && (table.hasFocus() || table.viewport()->hasFocus())) {
        option.state |= QStyle::State_HasFocus;
    }
    // The row's panel goes first, as the delegate paints over it.
    table.style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, &table);
    table.itemDelegateForIndex(index)->paint(&painter, option, index);
}

// The visual sections a dirty stretch of the header covers, -1 for none.
std::pair<int, int> SectionsIn(const QHeaderView& header, int from, int to) {
    // visualIndexAt gives -1 where no section lies, so the stretch is then widened to the first or
    // the last section.
    int first = header.visualIndexAt(from);
    int last = header.visualIndexAt(to);
    if (first == -1) {
        first = 0;
    }
    if (last == -1) {
        last = header.count() - 1;
    }
    return {first, last};
}

}  // namespace

void PaintTableCells(QPainter& painter, const QTableView& table, const QStyleOptionViewItem& option,
                     const QRegion& region, const QItemSelection& selection) {
    const QHeaderView& rows = *table.verticalHeader();
    const QHeaderView& columns = *table.horizontalHeader();
    const QAbstractItemModel* model = table.model();
    if (!model || rows.count() == 0 || columns.count() == 0) {
        return;
    }
    const int grid = table.showGrid() ? 1 : 0;
    // The last pixel with a cell, in viewport coordinates: columns 900 wide in all, scrolled by
    // 200, end at 699.
    const int right = columns.length() - columns.offset() - 1;
    const int bottom = rows.length() - rows.offset() - 1;
    // One pass over the region's bounds draws each cell once; the painter
    // clips to the region.
    QRect dirty = region.boundingRect();
    dirty.setBottom(qMin(dirty.bottom(), bottom));
    dirty.setRight(qMin(dirty.right(), right));
    // A region wholly beyond the last cell has turned inside out by the trimming and holds nothing
    // to paint.
    if (!dirty.isValid()) {
        return;
    }
    const auto [firstColumn, lastColumn] = SectionsIn(columns, dirty.left(), dirty.right());
    const auto [firstRow, lastRow] = SectionsIn(rows, dirty.top(), dirty.bottom());
    const std::vector<CellSpan> spans = SpansOverRows(selection, firstRow, lastRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        if (rows.isSectionHidden(row)) {
            continue;
        }
        for (int visualColumn = firstColumn; visualColumn <= lastColumn; ++visualColumn) {
            // Columns are walked in their order on screen and translated for the model; rows are
            // used untranslated, which relies on the vertical header keeping the model's order.
            const int column = columns.logicalIndex(visualColumn);
            const QModelIndex index = model->index(row, column, table.rootIndex());
            if (columns.isSectionHidden(column) || !index.isValid()) {
                continue;
            }
            QStyleOptionViewItem cell = option;
            // The grid line's pixel is left out: with the grid shown, a column 80 wide gives a
            // cell of 79.
            cell.rect = QRect(table.columnViewportPosition(column), table.rowViewportPosition(row),
                              table.columnWidth(column) - grid, table.rowHeight(row) - grid);
            PaintCell(painter, table, cell, index, IsSelected(spans, index));
        }
    }
}
