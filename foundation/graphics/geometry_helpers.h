#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>

// Replaces *rect by a rectangle of its size, or of a smaller size with the
// same proportions when it does not fit, centred in container; origin and
// size are rounded down to whole points. A rectangle without width or height
// keeps its size and is only centred.
void CenterRectangle(QRectF* rect, const QRectF& container);

// The rectangle moved, and shrunk only where it is larger, to lie inside
// area: a window frame kept from a bigger screen on a smaller one.
QRect FitRectInto(const QRect& rect, const QRect& area);

// Appends a circular arc to path. Angles are in degrees, measured from the
// x axis towards +y (downwards on screen); clockwise walks towards smaller
// angles. A path with a current point is joined to the arc by a line; an
// empty path starts at the arc's first point.
void AppendArc(QPainterPath& path, QPointF centre, double radius, double startDegrees, double endDegrees,
               bool clockwise);
