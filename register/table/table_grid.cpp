/*
 * Places a table's grid lines from the geometry of its two headers, asking the model nothing.
 * PaintTableGrid trims each rectangle of the region to the extent of the sections, turns its edges
 * into visual indexes, and walks the rows and then the columns, handing each line to GridLines.
 * GridLines chooses between filling and stroking once, from the painter's state when it is built,
 * so that state must hold until the last line is drawn.
 */
#include "register/table/table_grid.h"

#include <QHeaderView>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

// Whether a rectangle filled on the painter covers the same pixels as a
// one-pixel line stroked along it.
bool FillsAsLinesStroke(const QPainter& painter, const QColor& color) {
    const QPaintDevice* device = painter.device();
    const QTransform& transform = painter.deviceTransform();
    // A translation by (3, 0) passes; one by (0.5, 0) does not, as a rectangle's edges would then
    // fall inside device pixels.
    return color.alpha() == 255 && device && device->devicePixelRatio() == 1.0 &&
           transform.type() <= QTransform::TxTranslate && transform.dx() == qRound(transform.dx()) &&
           transform.dy() == qRound(transform.dy()) &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0;
}

class GridLines {
  public:
    GridLines(QPainter& painter, const QColor& color)
        : painter_(painter), color_(color), filled_(FillsAsLinesStroke(painter, color)) {
        if (!filled_) {
            painter_.setPen(QPen(color, 1, Qt::SolidLine));
        }
    }

    // A line from one pixel to another, both drawn; the lines of the edges
    // Qt strokes along the pixels' corners, the others through their centres.
    void draw(QPoint from, QPoint to, bool alongCorners = false) const {
        if (filled_) {
            // QRect counts both corners as inside it: (3, 9) to (7, 9) fills five pixels by one.
            painter_.fillRect(QRect(from, to), color_);
        } else if (alongCorners) {
            painter_.drawLine(from, to);
        } else {
            painter_.drawLine(QLineF(from, to).translated(0.5, 0.5));
        }
    }

  private:
    QPainter& painter_;
    QColor color_;
    bool filled_;
};

}  // namespace

void PaintTableGrid(QPainter& painter, const QTableView& table, const QRegion& region) {
    const QHeaderView* columns = table.horizontalHeader();
    const QHeaderView* rows = table.verticalHeader();
    if (columns->count() == 0 || rows->count() == 0) {
        return;
    }
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.showDecorationSelected = true;
    const QStyle* style = table.style();
    // fromRgba keeps the hint's alpha, which decides whether the lines may be filled.
    const GridLines lines(
        painter, QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, &table))));
    const bool edgeLines = style->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, &table);
    const bool rightToLeft = table.isRightToLeft();
    // With a length of 500 and an offset of 100, lastX is 399, the last column's last pixel. Right
    // to left it is 400, a width: in a viewport 600 wide the columns then begin at pixel 200.
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    const int viewportWidth = table.viewport()->width();
    for (QRect dirty : region) {
        dirty.setBottom(qMin(dirty.bottom(), lastY));
        if (rightToLeft) {
            dirty.setLeft(qMax(dirty.left(), viewportWidth - lastX));
        } else {
            dirty.setRight(qMin(dirty.right(), lastX));
        }
        if (!dirty.isValid()) {
            continue;
        }
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        // Right to left, the leftmost pixel has the highest visual index; swapped, the column loop
        // still counts upwards.
        if (rightToLeft) {
            std::swap(left, right);
        }
        // An edge that meets no section gives -1 and is widened to the outermost column.
        left = left == -1 ? 0 : left;
        right = right == -1 ? columns->count() - 1 : right;
        int bottom = rows->visualIndexAt(dirty.bottom());
        bottom = bottom == -1 ? rows->count() - 1 : bottom;
        const int top = rows->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom) {
            continue;
        }
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (!rows->isSectionHidden(row)) {
                // A row at 40 that is 20 high has its line at 59. A row only partly in the
                // rectangle can have it below dirty.bottom(), where just the painter's own clip
                // holds it back.
                const int y = table.rowViewportPosition(row) + table.rowHeight(row) - 1;
                lines.draw({dirty.left(), y}, {dirty.right(), y});
            }
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (!columns->isSectionHidden(column)) {
                const int x =
                    table.columnViewportPosition(column) + (rightToLeft ? 0 : table.columnWidth(column) - 1);
                lines.draw({x, dirty.top()}, {x, dirty.bottom()});
            }
        }
        if (edgeLines && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            const int y = table.rowViewportPosition(row);
            // A piece that starts inside the row gets no top line: with the row at 40, one
            // starting at 45 is skipped.
            if (!rows->isSectionHidden(row) && y == dirty.top()) {
                lines.draw({dirty.left(), y}, {dirty.right(), y}, true);
            }
        }
        if (edgeLines && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            const int x =
                table.columnViewportPosition(column) + (rightToLeft ? table.columnWidth(left) - 1 : 0);
            if (!columns->isSectionHidden(column) && x == (rightToLeft ? dirty.right() : dirty.left())) {
                lines.draw({x, dirty.top()}, {x, dirty.bottom()}, true);
            }
        }
    }
}
