#pragma once

#include <QRect>
#include <Qt>

class QPainter;

// The table's check boxes in the program's appearance: the desktop style
// takes its colours from the palette, which need not follow it, and unticked
// boxes could vanish on a dark table.

// Draws the box straight onto the painter.
void DrawCheckBoxShape(QPainter* painter, const QRectF& box, Qt::CheckState state, bool dark);

// Draws the box as DrawCheckBoxShape does. A box at whole pixels, unscaled,
// is drawn once for its state, size and colours and then copied: a table
// shows a hundred of them at a time.
void DrawCheckBox(QPainter* painter, const QRect& box, Qt::CheckState state, bool dark);
