/*
 * Paints the selection fill and the grey marks frame with the current painter, with
 * TextSelectionKolor settling both the fill's colour and whether there is a fill at all.
 */
#include "text/draw/line_highlights.h"

#include "foundation/graphics/current_painter.h"
#include "text/draw/drawing_primitives.h"
#include "text/layout/border_geometry.h"
#include "text/layout/line_layout.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr Kolor kGray192 = 0x64C0C0C0;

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
    // A whole device zoom passes the rectangle on as it is. At a zoom such as 1.25 its edges need
    // not meet device pixels, so they are snapped down and the lengths up before drawing.
    if (z == std::floor(z)) {
        DrawRectangleCore(kGray192, kNoKolor, true, zoom, rect);
        return;
    }
    const QRectF snapped(SnapEdgeDown(rect.x(), z), SnapEdgeDown(rect.y(), z), SnapLengthUp(rect.width(), z),
                         SnapLengthUp(rect.height(), z));
    DrawRectangleCore(kGray192, kNoKolor, false, zoom, snapped);
}
