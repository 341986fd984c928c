/*
 * Draws the border and back colour of a text block with the current painter, and draws nothing
 * when there is none. DrawBorder refuses damaged input, turns EMU lengths into points in a
 * BorderDrawRecord and works out two masks: the sides that get a line and the sides that get room
 * for one. DrawBorderCore grows the content rectangle by the offset on the second mask and passes
 * it to the code for the line style. Straight lines, decorations and gradient bands lie outside
 * that grown rectangle.
 */
#include "text/draw/border_painter.h"

#include "foundation/graphics/current_painter.h"
#include "text/draw/border_decorations.h"
#include "text/draw/double_borders.h"
#include "text/draw/drawing_primitives.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEmuPerPoint = 12700.0f;
constexpr uint32_t kLastBorderKind = 15;
// Two inches: wider lines come only from damaged files, and stroking
// decorations with them would take minutes.
constexpr float kMaxLineWidth = 144.0f;

bool IsFiniteRect(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

BorderDrawRecord RecordOf(const BorderProps& border) {
    BorderDrawRecord record{};
    record.style = uint32_t(border.line);
    int64_t width = border.width;
    if (record.style == kLineDouble) {
        // Rounds up to whole points: 12701 EMU becomes 25400, which is 2 points, while 12700 and 0
        // stay as they are.
        width = (width + 12699) / 12700 * 12700;
    }
    record.lineWidth = float(width) / kEmuPerPoint;
    record.thickness = float(border.thickness) / kEmuPerPoint;
    // A negative offset would turn the rectangle inside out: no offset.
    record.offset = std::max(float(border.offset) / kEmuPerPoint, 0.0f);
    record.lineColor = border.lineColor;
    record.innerColor = border.innerColor;
    record.backColor = border.backColor;
    return record;
}

// Grows the rectangle by the offset on the sides of the space mask.
QRectF GrownRect(const QRectF& rect, double offset, uint32_t spaceMask) {
    QRectF grown = rect;
    if (spaceMask & kSideLeft) {
        grown.setLeft(grown.left() - offset);
    }
    if (spaceMask & kSideRight) {
        grown.setRight(grown.right() + offset);
    }
    if (spaceMask & kSideTop) {
        grown.setTop(grown.top() - offset);
    }
    if (spaceMask & kSideBottom) {
        grown.setBottom(grown.bottom() + offset);
    }
    return grown;
}

// Up to four segments, top, right, bottom, left, along the outside of the
// rectangle; the corners are covered once.
QPainterPath StraightPath(const BorderDrawRecord& record, uint32_t mask, const QRectF& rect) {
    // With a width of 2 and a rectangle from (0, 0) to (100, 50), all sides drawn and none open,
    // the top line runs at y = -1 from x = -1 to 101 and the right one at x = 101 from y = -2 to
    // 52. The verticals span the full outer height and so fill the corners.
    const double w = record.lineWidth;
    const double h = w / 2;
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    const bool left = mask & kSideLeft, right = mask & kSideRight, top = mask & kSideTop,
               bottom = mask & kSideBottom;
    const bool rightOuter = mask & kRightIsOuter, bottomOuter = mask & kBottomIsOuter;
    // An open left side has no vertical, so the horizontals run on by the full line width instead
    // of stopping at its middle.
    const double xs = record.openLeft ? l - w : left ? l - h : l;
    const double verticalTop = top ? t - w : t;
    // Without a bottom line the verticals still go one width past the rectangle, except when
    // kBottomIsOuter tells that the given display had a bottom line which the kind's changes took
    // away.
    const double verticalBottom = !bottom && bottomOuter ? b : b + w;
    QPainterPath path;
    if (top) {
        const double xe = record.openRight ? r + w : right ? r + h : rightOuter ? r : r + h;
        path.moveTo(xs, t - h);
        path.lineTo(xe, t - h);
    }
    if (right && !record.openRight) {
        path.moveTo(r + h, verticalTop);
        path.lineTo(r + h, verticalBottom);
    }
    if (bottom) {
        const double xb = record.openRight ? r + w : right || rightOuter ? r : r + h;
        path.moveTo(xs, b + h);
        path.lineTo(xb, b + h);
    }
    if (left && !record.openLeft) {
        path.moveTo(l - h, verticalTop);
        path.lineTo(l - h, verticalBottom);
    }
    return path;
}

// A band of width t along each drawn side, shading from the line colour at
// its outer edge to the inner colour at the content; mitred where two drawn
// sides meet.
void DrawGradientBands(QPainter& painter, const BorderDrawRecord& record, uint32_t mask, const QRectF& rect) {
    if (IsValidKolor(record.backColor)) {
        FillEngineRect(painter, rect, ColorFromKolor(record.backColor));
    }
    const double t = record.thickness;
    const double l = rect.left(), top = rect.top(), r = rect.right(), b = rect.bottom();
    const bool leftOn = mask & kSideLeft, rightOn = mask & kSideRight, topOn = mask & kSideTop,
               bottomOn = mask & kSideBottom;
    const QColor outer = ColorFromKolor(record.lineColor);
    const QColor inner = ColorFromKolor(record.innerColor);
    // The points from and to differ only across the band, so the colour stays the same along the
    // side.
    const auto band = [&](QPolygonF polygon, QPointF from, QPointF to) {
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0.0, outer);
        gradient.setColorAt(1.0, inner);
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        FillEnginePath(painter, path, gradient);
    };
    if (topOn) {
        // With a thickness of 4, a rectangle from (0, 0) to (100, 50) and both neighbours drawn,
        // the corners are (-4, -4), (104, -4), (100, 0) and (0, 0). Without a left side the first
        // corner is (0, -4) and that end is square.
        band({{leftOn ? l - t : l, top - t}, {rightOn ? r + t : r, top - t}, {r, top}, {l, top}},
             {l, top - t}, {l, top});
    }
    if (rightOn) {
        band({{r + t, topOn ? top - t : top}, {r + t, bottomOn ? b + t : b}, {r, b}, {r, top}}, {r + t, top},
             {r, top});
    }
    if (bottomOn) {
        band({{rightOn ? r + t : r, b + t}, {leftOn ? l - t : l, b + t}, {l, b}, {r, b}}, {l, b + t}, {l, b});
    }
    if (leftOn) {
        band({{l - t, bottomOn ? b + t : b}, {l - t, topOn ? top - t : top}, {l, top}, {l, b}}, {l - t, top},
             {l, top});
    }
}

// With a back colour, a filled outline first and then the stroked edges;
// otherwise only the edges.
void DrawDecoratedEdges(const BorderDrawRecord& record, uint32_t mask, const QRectF& rect) {
    const auto draw = record.style == kLineScallops ? DrawScallops : DrawSerrations;
    if (IsValidKolor(record.backColor)) {
        // The filled outline also runs along the undecorated sides, so a line colour here would
        // stroke them as well.
        BorderDrawRecord fillPass = record;
        fillPass.lineColor = kNoKolor;
        draw(&fillPass, mask, true, rect);
        if (IsValidKolor(record.lineColor)) {
            // With all four sides in the mask the line pass closes its path, and would fill it a
            // second time if the back colour were still set.
            BorderDrawRecord linePass = record;
            linePass.backColor = kNoKolor;
            draw(&linePass, mask, false, rect);
        }
    } else {
        draw(&record, mask, false, rect);
    }
}

}  // namespace

// d is the display after the kind's changes and p the one DrawBorder was given. On the left and
// top anything but 0 draws a line; on the right only 2 or 6 do, and at the bottom only 2. A right
// value of 1 gets no line, though BorderSpaceMask normally still makes room for it.
uint32_t BorderDrawMask(const BorderDisplay& d, const BorderDisplay& p) {
    uint32_t mask = 0;
    if (d.left != 0) {
        mask |= kSideLeft;
    }
    if (d.right == 2 || d.right == 6) {
        mask |= kSideRight;
    }
    if (d.top != 0) {
        mask |= kSideTop;
    }
    if (d.bottom == 2) {
        mask |= kSideBottom;
    }
    if (p.right == 2) {
        mask |= kRightIsOuter;
    }
    if (p.bottom == 2) {
        mask |= kBottomIsOuter;
    }
    return mask;
}

uint32_t BorderSpaceMask(const BorderDisplay& d, uint32_t drawMask, uint8_t mode, uint32_t style) {
    // A double paragraph border makes room only where a line is drawn; masking also drops the two
    // outer bits.
    if (mode == kParagraphBorder && style == kLineDouble) {
        return drawMask & (kSideLeft | kSideRight | kSideTop | kSideBottom);
    }
    return (d.left ? kSideLeft : 0) | (d.right ? kSideRight : 0) | (d.top ? kSideTop : 0) |
           (d.bottom ? kSideBottom : 0);
}

void DrawBorder(const BorderProps* border, uint8_t mode, BorderDisplay display, const QRectF& content) {
    // As an unsigned value a negative kind becomes huge, so the one upper limit below refuses it
    // too.
    const uint32_t kind = border ? uint32_t(border->kind) : 0;
    if (!border || kind > kLastBorderKind || uint32_t(border->line) > kLineGradient ||
        !IsFiniteRect(content)) {
        return;
    }
    // Works on a copy because the open sides, the outer bits and the double shape below need the
    // display as given.
    BorderDisplay drawing = display;
    ModifyBorderDisplayForKind(kind, &drawing);
    // treatAsBox affects only the open sides and the double shape; the changes to the display and
    // the test for decorations use the real kind.
    const uint32_t effectiveKind = display.treatAsBox ? uint32_t(kBorderBox) : kind;

    BorderDrawRecord record = RecordOf(*border);
    // The limit is 1828800 EMU. A wider line is dropped together with its back colour, not
    // narrowed.
    if (!(record.lineWidth <= kMaxLineWidth)) {
        return;
    }
    if ((record.style == kLineSerrated || record.style == kLineScallops) && kind >= kBorderBetween) {
        record.style = kLineSingle;
    }
    if (effectiveKind == kBorderRow1BoxBetween) {
        // A 6 on the right still counts as drawn in BorderDrawMask, but StraightPath then leaves
        // out the vertical and carries the horizontals a line width past the side.
        record.openLeft = display.left == 6;
        record.openRight = display.right == 6;
        record.kind14 = 1;
    }
    const uint32_t drawMask = BorderDrawMask(drawing, display);
    const uint32_t spaceMask = BorderSpaceMask(drawing, drawMask, mode, record.style);
    if (record.style == kLineDouble) {
        record.doubleShape = DoubleBorderShape(effectiveKind, display.row, display.rowCount, display.column,
                                               display.columnCount);
    }
    DrawBorderCore(&record, drawMask, spaceMask, content);
}

void DrawBorderCore(const BorderDrawRecord* source, uint32_t drawMask, uint32_t spaceMask,
                    const QRectF& rect) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter || !source || !IsFiniteRect(rect)) {
        return;
    }
    BorderDrawRecord record = *source;
    const QRectF grown = GrownRect(IntegralRect(rect), record.offset, spaceMask);
    // The negated comparison also catches a value that is not a number. A width of 0 is drawn as
    // half a point.
    if (!(record.lineWidth >= 0.5f) || !std::isfinite(record.lineWidth)) {
        record.lineWidth = 0.5f;
    }
    // A thickness of 0 (and, from a damaged file, one below 0) is 1 point.
    if (!(record.thickness > 0.0f) || !std::isfinite(record.thickness)) {
        record.thickness = 1.0f;
    }
    switch (record.style) {
        case kLineSingle:
        case kLineDots:
        case kLineDashes: {
            const QPainterPath path = StraightPath(record, drawMask, grown);
            const double w = record.lineWidth;
            // The horizontals reach a line width past an open side, so the back colour has to go
            // as far.
            const QRectF fill = grown.adjusted(record.openLeft ? -w : 0, 0, record.openRight ? w : 0, 0);
            // With no side drawn the null path skips the stroke, but the back colour is still
            // filled.
            DrawSimpleLine(&record, path.isEmpty() ? nullptr : &path, fill);
            break;
        }
        case kLineDouble: {
            QRectF fill;
            const QPainterPath path = DoubleBorderPath(record, grown, &fill);
            DrawSimpleLine(&record, path.isEmpty() ? nullptr : &path, fill);
            break;
        }
        case kLineSerrated:
        case kLineScallops:
            DrawDecoratedEdges(record, drawMask, grown);
            break;
        case kLineGradient:
            DrawGradientBands(*painter, record, drawMask, grown);
            break;
        default:
            break;
    }
}

void DrawSimpleLine(const BorderDrawRecord* record, const QPainterPath* path, const QRectF& fill) {
    QPainter* painter = CurrentQuartzContext();
    if (!painter || !record) {
        return;
    }
    if (IsValidKolor(record->backColor)) {
        FillEngineRect(*painter, IntegralRect(fill), ColorFromKolor(record->backColor));
    }
    if (!path || !IsValidKolor(record->lineColor)) {
        return;
    }
    const double w = record->lineWidth;
    // The pattern scales with the width: at 1.5 points, dots are 1.5 on and 3 off, dashes 6 on and
    // 3 off. Other styles, the double among them, get a solid line.
    const double dots[] = {w, 2 * w};
    const double dashes[] = {4 * w, 2 * w};
    const double* pattern = record->style == kLineDots     ? dots
                            : record->style == kLineDashes ? dashes
                                                           : nullptr;
    StrokeEnginePath(*painter, *path,
                     EnginePen(ColorFromKolor(record->lineColor), w, pattern, pattern ? 2 : 0));
}
