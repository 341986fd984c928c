#pragma once

class QPainter;
class QRegion;
class QTableView;

// Draws a table's solid grid in the region, the very pixels Qt's table draws
// for it: the line under each row and the one beside each column, within each
// dirty rectangle up to the table's last row and column. Where the painter
// maps pixels one to one and the grid is opaque, the lines are filled as
// rectangles; Qt strokes them pixel by pixel, which cost a fifth of a repaint.
// A dirty piece one pixel high or wide gets its own pixel of each line, as a
// whole repaint shows it; Qt strokes such a line as one of no length, which
// leaves a stray pixel below and beside the piece.
void PaintTableGrid(QPainter& painter, const QTableView& table, const QRegion& region);
