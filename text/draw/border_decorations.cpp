#include "text/draw/border_decorations.h"

#include "foundation/graphics/current_painter.h"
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

// The part of the view being drawn, in the painter's coordinates; pieces
// wholly outside it are not built, so a huge element costs only what shows.
QRectF VisibleRect(QPainter& painter) {
    bool invertible = false;
    const QTransform toUser = painter.worldTransform().inverted(&invertible);
    QRectF visible = invertible ? toUser.mapRect(QRectF(painter.window())) : QRectF();
    if (painter.hasClipping()) {
        visible &= painter.clipBoundingRect();
    }
    return visible;
}

// Top left to right, right down, bottom right to left, left up. A decorated
// edge whose predecessor was not decorated starts a new subpath in the line
// pass; the fill pass runs straight along the undecorated ones (and along
// pieces out of sight).
template <class AddPiece>
void WalkEdges(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect,
               AddPiece addPiece) {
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
    const double t = record->thickness;
    const double margin = record->lineWidth / 2 + 1;
    const QRectF visible = VisibleRect(*CurrentQuartzContext());
    // Joins the path to p: a line in the fill pass, a move in the line pass.
    const auto skipTo = [&](QPainterPath& path, QPointF p) { fillMode ? path.lineTo(p) : path.moveTo(p); };
    QPainterPath path;
    path.moveTo(topLeft);
    bool previousDrawn = true;
    for (const Edge& edge : edges) {
        const bool drawn = sides & edge.side;
        if (drawn) {
            if (!previousDrawn && !fillMode) {
                path.moveTo(edge.start);
            }
            const int n = DecorationCount(edge.length, t);
            const double d = edge.length / n;
            const QPointF reach = edge.out * std::max(t, d / 2);
            bool skipped = false;
            for (int k = 0; k < n; ++k) {
                const QPointF start = edge.start + edge.along * (k * d);
                const QPointF end = start + edge.along * d;
                const QRectF bounds =
                    QRectF(start, end + reach).normalized().adjusted(-margin, -margin, margin, margin);
                if (!bounds.intersects(visible)) {
                    skipped = true;
                    continue;
                }
                if (skipped) {
                    skipTo(path, start);
                    skipped = false;
                }
                addPiece(path, edge, start, d, t);
            }
            if (skipped) {
                skipTo(path, edge.end);
            }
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
    WalkEdges(record, sides, fillMode, rect,
              [](QPainterPath& path, const Edge& edge, QPointF start, double d, double) {
                  AppendHalfCircle(path, start + edge.along * (d / 2), d / 2, edge.arcStart);
              });
}

void DrawSerrations(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect) {
    WalkEdges(record, sides, fillMode, rect,
              [](QPainterPath& path, const Edge& edge, QPointF start, double d, double t) {
                  path.lineTo(start + edge.along * (d / 2) + edge.out * t);
                  path.lineTo(start + edge.along * d);
              });
}
