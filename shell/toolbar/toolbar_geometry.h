#pragma once

#include <QPointF>
#include <QRectF>

// A pointer location as the toolbar and its palette test it: each coordinate
// rounded down to a whole point (single precision).
QPointF WholePoint(QPointF point);

// Half-open, like the platform's point-in-rectangle test: the right and
// bottom edges are outside.
bool RectHoldsPoint(const QRectF& rect, QPointF point);
