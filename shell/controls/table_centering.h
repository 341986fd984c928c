#pragma once

#include <QRectF>

#include <cstdint>
#include <optional>

class QTableView;

// A table whose own scrollTo already centres the row it brings into view; for
// such a table centerSelection does not centre a second time. Only whether a
// table is one counts, never its answer.
class KLCentersWhenScrolling {
  public:
    virtual ~KLCentersWhenScrolling() = default;
    virtual bool shouldNotCenterTwice() const = 0;
};

// Selects exactly the row and scrolls it into a comfortable place. A negative
// row clears the selection; kNotFound or a row past the end changes nothing.
void SelectAndCenter(QTableView* table, int64_t row);
// Scrolls the selected row into view and, unless the table centres by itself,
// moves it inward from the edge.
void CenterSelection(QTableView* table);
// Keeps the selected row in view while the table's room changes around it,
// as a window newly shown lays out its menu bar and toolbar: each new scroll
// range brings the row back into view, until the table is scrolled otherwise
// or another row is selected.
void KeepSelectionInViewUntilScrolled(QTableView* table);
// Moves a row that lies within one row height of an edge of the visible area,
// or beyond it, a third of the way inward.
void CenterRow(QTableView* table, int64_t row);
// Rereads every column of the row from the model.
void ReloadRow(QTableView* table, int64_t row);
// The selected row: the current row when it is selected, else the last one;
// -1 for none.
int64_t SelectedRow(const QTableView* table);

// The vertical offset centerRow scrolls to, or nothing when the row is well
// inside. rowRect and visible are in the table's content coordinates (y grows
// downwards); headerHeight is the part of the visible area a header covers.
std::optional<double> CenteredScrollOffset(const QRectF& rowRect, const QRectF& visible, double headerHeight);
