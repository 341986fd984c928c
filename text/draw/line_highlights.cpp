#include "text/draw/line_highlights.h"

#include "foundation/current_painter.h"
#include "text/draw/drawing_primitives.h"
#include "text/layout/border_geometry.h"
#include "text/layout/line_layout.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr Kolor kGray192 = 0x64C0C0C0;

// Snaps one edge to the device pixel at or before it.
double SnapDown(double value, double zoom) {
    const double snapped = std::rint(value * zoom) / zoom;
    return snapped > value ? snapped - 1 / zoom : snapped;
}

// Snaps a length to whole device pixels, never shorter.
double SnapUp(double value, double zoom) {
    const double snapped = std::rint(value * zoom) / zoom;
    return snapped < value ? snapped + 1 / zoom : snapped;
}

}  // namespace

Kolor TextSelectionKolor(DocRecord* doc, PaneRecord* pane) {
    return ShouldHighlightSelection(doc, pane) == 0 ? kNoKolor : kGray192;
}

void DrawLineHighlight(DocRecord* doc, PaneRecord* pane, const QRectF& rect) {
    const Kolor kolor = TextSelectionKolor(doc, pane);
    QPainter* painter = CurrentQuartzContext();
    if (painter && IsValidKolor(kolor)) {
        FillEngineRect(*painter, rect, ColorFromKolor(kolor));
    }
}

void DrawOutline(const QRectF& rect, float zoom) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter) {
        return;
    }
    const double z = DeviceZoom(painter, zoom);
    if (z == std::floor(z)) {
        DrawRectangleCore(kGray192, kNoKolor, true, zoom, rect);
        return;
    }
    const QRectF snapped(SnapDown(rect.x(), z), SnapDown(rect.y(), z), SnapUp(rect.width(), z),
                         SnapUp(rect.height(), z));
    DrawRectangleCore(kGray192, kNoKolor, false, zoom, snapped);
}
