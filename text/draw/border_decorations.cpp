#include "text/draw/border_decorations.h"

#include "foundation/current_painter.h"
#include "text/draw/drawing_primitives.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinCountThickness = 0.5;
// Far more than any edge on a screen needs at the smallest thickness.
constexpr int kMaxDecorations = 10000;

constexpr uint32_t kAllSides = kSideLeft | kSideRight | kSideTop | kSideBottom;

// A half circle around the centre from the start angle, clockwise on screen,
// so that it bulges away from the rectangle; joined to the current point.
void AppendHalfCircle(QPainterPath& path, QPointF center, double radius, double startAngle) {
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, startAngle, -180.0);
}

void FinishDecoratedPath(QPainterPath& path, const BorderDrawRecord& record, uint32_t sides, bool fillMode) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter) {
        return;
    }
    if (fillMode || (sides & kAllSides) == kAllSides) {
        path.closeSubpath();
        if (IsValidKolor(record.backColor)) {
            FillEnginePath(*painter, path, ColorFromKolor(record.backColor));
        }
    }
    if (IsValidKolor(record.lineColor)) {
        StrokeEnginePath(*painter, path, EnginePen(ColorFromKolor(record.lineColor), record.lineWidth));
    }
}

bool IsDrawable(const BorderDrawRecord* record, const QRectF& rect) {
    return record && CurrentQuartzContext() && std::isfinite(rect.x()) && std::isfinite(rect.y()) &&
           std::isfinite(rect.width()) && std::isfinite(rect.height());
}

// One edge in walking order: where it starts and ends, the direction along
// it, the side away from the rectangle, and where a half circle on it starts
// (Qt's angles: counter-clockwise with y up).
struct Edge {
    uint32_t side;
    QPointF start;
    QPointF end;
    QPointF along;
    QPointF out;
    double length;
    double arcStart;
};

// Top left to right, right down, bottom right to left, left up. A decorated
// edge whose predecessor was not decorated starts a new subpath in the line
// pass; the fill pass runs straight along the undecorated ones.
template <class AddPieces>
void WalkEdges(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect,
               AddPieces addPieces) {
    if (!IsDrawable(record, rect)) {
        return;
    }
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const QPointF topLeft(x, y), topRight(x + w, y), bottomRight(x + w, y + h), bottomLeft(x, y + h);
    const Edge edges[] = {
        {kSideTop, topLeft, topRight, {1, 0}, {0, -1}, w, 180.0},
        {kSideRight, topRight, bottomRight, {0, 1}, {1, 0}, h, 90.0},
        {kSideBottom, bottomRight, bottomLeft, {-1, 0}, {0, 1}, w, 0.0},
        {kSideLeft, bottomLeft, topLeft, {0, -1}, {-1, 0}, h, 270.0},
    };
    QPainterPath path;
    path.moveTo(topLeft);
    bool previousDrawn = true;
    for (const Edge& edge : edges) {
        const bool drawn = sides & edge.side;
        if (drawn) {
            if (!previousDrawn && !fillMode) {
                path.moveTo(edge.start);
            }
            addPieces(path, edge, DecorationCount(edge.length, record->thickness), double(record->thickness));
        } else if (fillMode) {
            path.lineTo(edge.end);
        }
        previousDrawn = drawn;
    }
    FinishDecoratedPath(path, *record, sides, fillMode);
}

}  // namespace

int DecorationCount(double length, double thickness) {
    const double counted = std::isfinite(thickness) ? std::max(thickness, kMinCountThickness) : 1.0;
    const double n = length / counted;
    if (!(n >= 1.0)) {
        return 1;
    }
    return n >= kMaxDecorations ? kMaxDecorations : int(n);
}

void DrawScallops(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect) {
    WalkEdges(record, sides, fillMode, rect, [](QPainterPath& path, const Edge& edge, int n, double) {
        const double r = edge.length / (2 * n);
        for (int k = 0; k < n; ++k) {
            AppendHalfCircle(path, edge.start + edge.along * (r + k * 2 * r), r, edge.arcStart);
        }
    });
}

void DrawSerrations(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect) {
    WalkEdges(record, sides, fillMode, rect, [](QPainterPath& path, const Edge& edge, int n, double t) {
        const double d = edge.length / n;
        for (int k = 0; k < n; ++k) {
            path.lineTo(edge.start + edge.along * (k * d + d / 2) + edge.out * t);
            path.lineTo(edge.start + edge.along * ((k + 1) * d));
        }
    });
}
