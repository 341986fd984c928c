/*
 * Fits, centres and moves rectangles, and adds arcs to painter paths. CenterRectangle scales in
 * proportion through FitSize before centring, while FitRectInto cuts width and height
 * independently. AppendArc takes its signed sweep from SweepBetween and turns it into Qt's angle
 * direction.
 */
#include "foundation/graphics/geometry_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

// The fitted size, computed in single precision like the rest of the drawing code.
void FitSize(float& width, float& height, float containerWidth, float containerHeight) {
    // A size that already fits is never enlarged, and the test for zero keeps the divisions below
    // valid.
    if (width <= 0 || height <= 0 || (width <= containerWidth && height <= containerHeight)) {
        return;
    }
    // In a 100 x 100 container, 400 x 200 gives a height of 50 and becomes 100 x 50; 200 x 400
    // would give 200, so the height decides and it becomes 50 x 100.
    const float heightAtContainerWidth = containerWidth * height / width;
    if (heightAtContainerWidth <= containerHeight) {
        width = containerWidth;
        height = heightAtContainerWidth;
    } else {
        width = width * containerHeight / height;
        height = containerHeight;
    }
}

// Degrees swept from start to end in the arc's direction, in [0, 360).
double SweepBetween(double startDegrees, double endDegrees, bool clockwise) {
    const double distance = clockwise ? startDegrees - endDegrees : endDegrees - startDegrees;
    double sweep = std::fmod(distance, 360.0);
    if (sweep < 0) {
        sweep += 360.0;
    }
    // The sign carries the direction: from 350 to 10 degrees the sweep is 20, or -340 when
    // clockwise.
    return clockwise ? -sweep : sweep;
}

}  // namespace

void CenterRectangle(QRectF* rect, const QRectF& container) {
    if (!rect) {
        return;
    }
    float width = static_cast<float>(rect->width());
    float height = static_cast<float>(rect->height());
    const float containerWidth = static_cast<float>(container.width());
    const float containerHeight = static_cast<float>(container.height());
    FitSize(width, height, containerWidth, containerHeight);
    const float x = static_cast<float>(container.x()) + (containerWidth - width) / 2;
    const float y = static_cast<float>(container.y()) + (containerHeight - height) / 2;
    *rect = QRectF(std::floor(x), std::floor(y), std::floor(width), std::floor(height));
}

void AppendArc(QPainterPath& path, QPointF centre, double radius, double startDegrees, double endDegrees,
               bool clockwise) {
    const double startRadians = startDegrees * M_PI / 180.0;
    const QPointF start(centre.x() + radius * std::cos(startRadians),
                        centre.y() + radius * std::sin(startRadians));
    // Without a starting point, arcTo would draw a joining line from (0, 0).
    if (path.elementCount() == 0) {
        path.moveTo(start);
    }
    // On screen y grows downwards while the painter's arc angles grow upwards:
    // the same arc has negated angles there.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, -startDegrees, -SweepBetween(startDegrees, endDegrees, clockwise));
}

QRect FitRectInto(const QRect& rect, const QRect& area) {
    if (area.isEmpty()) {
        return rect;
    }
    const int width = std::min(rect.width(), area.width());
    const int height = std::min(rect.height(), area.height());
    // Width and height are reduced first, so the upper bound can't fall below the lower one, which
    // std::clamp requires. At x = 1800, a width of 800 in an area from 0 to 1440 moves to 640.
    const int x = std::clamp(rect.x(), area.x(), area.x() + area.width() - width);
    const int y = std::clamp(rect.y(), area.y(), area.y() + area.height() - height);
    return QRect(x, y, width, height);
}
