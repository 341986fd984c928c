/*
 * Rounds pointer locations down to whole points, so -0.5 becomes -1 and not 0, and tests points
 * against rectangles.
 */
#include "shell/toolbar/toolbar_geometry.h"

#include <cmath>

QPointF WholePoint(QPointF point) {
    return QPointF(std::floor(static_cast<float>(point.x())), std::floor(static_cast<float>(point.y())));
}

bool RectHoldsPoint(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}
