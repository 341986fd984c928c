#pragma once

class QItemSelection;
class QPainter;
class QRegion;
class QStyleOptionViewItem;
class QTableView;

// Draws the table's cells in the region as Qt's table draws them, each cell
// selected where one of the selection's ranges holds it. Qt asks the selection
// of every cell it draws, going through all its ranges each time: a selection
// in hundreds of thousands of runs made every repaint take a second. Here the
// ranges are read once, and only those over the rows drawn are kept.
// The rows keep their model order (the table's rows are not moved).
// option: the table's item option for the painting. No grid is drawn.
void PaintTableCells(QPainter& painter, const QTableView& table, const QStyleOptionViewItem& option,
                     const QRegion& region, const QItemSelection& selection);
