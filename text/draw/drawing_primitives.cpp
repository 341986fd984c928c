/*
 * Strokes and fills simple shapes as antialiased paths, with the painter's state saved and
 * restored around each one. Lengths come in points, pens come from EnginePen, and every stroke
 * here ends in StrokeEnginePath and every fill in FillEnginePath. The two Add functions append to
 * a path and leave the painting to their caller.
 */
#include "text/draw/drawing_primitives.h"

#include "foundation/graphics/current_painter.h"
#include "text/layout/border_geometry.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Needed beside the size tests, because a NaN width is not <= 0 and would pass them.
bool IsFinite(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

// Qt counts dashes in pen widths and needs an even count of positive ones;
// an odd pattern repeats, as the on and off parts then alternate.
QList<qreal> DashPatternInWidths(const double* dashes, int count, double width) {
    QList<qreal> pattern;
    // Lengths 3, 1, 2 at width 2 become 1.5, 0.5, 1 and the same again, six entries. A length of 0
    // or less, or one that is not finite, ends as 0.001 widths.
    for (int pass = 0; pass < (count % 2 ? 2 : 1); ++pass) {
        for (int i = 0; i < count; ++i) {
            const double dash = std::isfinite(dashes[i]) ? std::max(dashes[i], 0.0) : 0.0;
            pattern.append(std::max(dash / width, 1e-3));
        }
    }
    return pattern;
}

void FrameAndFill(QPainter& painter, Kolor frame, Kolor fill, bool integral, double deviceZoom, QRectF rect) {
    if (!IsFinite(rect)) {
        return;
    }
    if (integral) {
        rect = IntegralRect(rect);
    }
    if (IsValidKolor(fill)) {
        FillEngineRect(painter, rect, ColorFromKolor(fill));
    }
    if (IsValidKolor(frame) && rect.width() > 0 && rect.height() > 0) {
        const double width = 1.0 / deviceZoom;
        QPainterPath path;
        // A pen straddles its path, so the path moves in by half the pen: at a device zoom of 2
        // the pen is 0.5 wide, the inset 0.25, and the ink ends at the rectangle's edges.
        path.addRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        StrokeEnginePath(painter, path, EnginePen(ColorFromKolor(frame), width));
    }
}

}  // namespace

QPen EnginePen(const QColor& color, double width, const double* dashes, int dashCount) {
    // Qt's MiterJoin cuts an over-long miter at the limit, which turns the
    // cusps of scallops and teeth into long spikes; the SVG join falls back
    // to a bevel past the limit, as the drawing rules expect.
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    pen.setMiterLimit(10.0);
    if (dashes && dashCount > 0 && width > 0) {
        pen.setDashPattern(DashPatternInWidths(dashes, dashCount, width));
        pen.setDashOffset(0);
    }
    return pen;
}

void StrokeEnginePath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    // A Qt pen of width 0 draws a one-pixel line, so 0 must be stopped here; the negated test
    // stops NaN too.
    if (!(pen.widthF() > 0) || !std::isfinite(pen.widthF()) || path.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void FillEnginePath(QPainter& painter, const QPainterPath& path, const QBrush& brush) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, brush);
    painter.restore();
}

void FillEngineRect(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (!IsFinite(rect) || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    QPainterPath path;
    path.addRect(rect);
    FillEnginePath(painter, path, color);
}

QRectF IntegralRect(const QRectF& rect) {
    if (!IsFinite(rect) || rect.width() <= 0 || rect.height() <= 0) {
        return QRectF(std::floor(IsFinite(rect) ? rect.x() : 0.0),
                      std::floor(IsFinite(rect) ? rect.y() : 0.0), 0, 0);
    }
    // The edges are rounded, not the width: x 1.8 with width 3.4 ends at 5.2, so the result runs
    // from 1 to 6, 5 wide, where rounding the width up would give 4.
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

double SnapEdgeDown(double value, double z) {
    // At z 2, 1.4 rounds to 1.5, which lies past it, and steps back to 1.0.
    const double snapped = std::rint(value * z) / z;
    return snapped > value ? snapped - 1 / z : snapped;
}

double SnapLengthUp(double value, double z) {
    // At z 2, 1.1 rounds to 1.0, which is too short, and steps up to 1.5.
    const double snapped = std::rint(value * z) / z;
    return snapped < value ? snapped + 1 / z : snapped;
}

double DeviceZoom(QPainter* painter, double zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) {
        zoom = 1.0;
    }
    const QPaintDevice* device = painter ? painter->device() : nullptr;
    return device ? zoom * device->devicePixelRatioF() : zoom;
}

void DrawLineCore(Kolor color, const double* dashes, int dashCount, float x0, float y0, float x1, float y1,
                  float width) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter || !(width > 0) || !std::isfinite(width)) {
        return;
    }
    // The pen is centred on the line: a vertical one at x 10 with width 1 moves to 10.5 and inks
    // 10 to 11. Slanting lines stay put, and one whose ends are the same point moves right.
    if (x0 == x1) {
        x0 += width / 2, x1 += width / 2;
    } else if (y0 == y1) {
        y0 += width / 2, y1 += width / 2;
    }
    QPainterPath path;
    path.moveTo(x0, y0);
    path.lineTo(x1, y1);
    StrokeEnginePath(*painter, path, EnginePen(ColorFromKolor(color), width, dashes, dashCount));
}

void DrawRectangleCore(Kolor frame, Kolor fill, bool integral, float zoom, const QRectF& rect) {
    if (QPainter* painter = CurrentQuartzContext()) {
        FrameAndFill(*painter, frame, fill, integral, DeviceZoom(painter, zoom), rect);
    }
}

void DrawInsertionPoint(Kolor color, float zoom, const QRectF& rect) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter || !IsFinite(rect)) {
        return;
    }
    const double pixel = 1.0 / DeviceZoom(painter, zoom);
    FillEngineRect(*painter, rect, ColorFromKolor(color));
    // Flips the three low colour bytes and leaves the top byte, the opacity, as it was.
    const QColor complement = ColorFromKolor(color ^ 0x00FFFFFF);
    FillEngineRect(*painter, QRectF(rect.x() - pixel, rect.y(), pixel, rect.height()), complement);
    FillEngineRect(*painter, QRectF(rect.right(), rect.y(), pixel, rect.height()), complement);
}

void AddDiamondToPath(QPainterPath& path, QRectF* bounds, double centerX, double top, double height) {
    // A height of 12 gives 2 + 1 = 3, a diamond 6 wide and 6 high.
    const double k = double(std::floor(float(height) / 5.0f) + 1.0f);
    const double centerY = top + height / 2;
    if (bounds) {
        *bounds = QRectF(centerX - k, centerY - k, 2 * k, 2 * k);
    }
    path.moveTo(centerX, centerY - k);
    path.lineTo(centerX + k, centerY);
    path.lineTo(centerX, centerY + k);
    path.lineTo(centerX - k, centerY);
    path.closeSubpath();
}

void AddSideLines(QPainterPath& path, bool shapeFlag, double width, const QRectF& shape) {
    float length = std::min(float(width / 3), 144.0f);
    if (shapeFlag) {
        // The flag measures from the shape's centre: for width 300 and a shape 20 wide, 100 loses
        // 10 + 8 and leaves 82, so the line ends 100 from the centre. Without it the line itself
        // is 100 long.
        length -= float(shape.width() / 2 + 8);
    }
    if (!(length > 0)) {
        return;
    }
    const double y = double(std::floor(float(shape.y() + shape.height() / 2))) + 0.25;
    const double left = shape.x() - 8;
    const double right = shape.x() + shape.width() + 8;
    path.moveTo(left, y);
    path.lineTo(left - length, y);
    path.moveTo(right, y);
    path.lineTo(right + length, y);
}
