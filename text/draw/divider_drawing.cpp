/*
 * Draws the divider of a laid-out line: finds its knot entry, decides whether it shows, and paints
 * the ornament the entry's value selects. DrawDividerLine runs these steps in order, and
 * ShouldDrawDivider may also paint the selection highlight, so it has to run before the ornament.
 * DrawDividerOrnament needs just a style, box, colour and font. Diamonds, squares, circles and
 * rules gather in one path that is filled and then stroked, while text and the pyramid go straight
 * to the painter.
 */
#include "text/draw/divider_drawing.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/graphics/attributed_text.h"
#include "foundation/graphics/current_painter.h"
#include "platform/look/system_colors.h"
#include "text/draw/drawing_primitives.h"
#include "text/draw/line_highlights.h"
#include "text/layout/line_layout.h"
#include "text/layout/line_segments.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/pane_record.h"
#include "text/model/properties.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kOrnamentLineWidth = 0.5;

// The knot entry at or before cp; false when there is none.
bool KnotEntryAtOrBefore(DocRecord* doc, int32_t cp, int32_t* entryCp, KnotEntry* entry) {
    // A missing knot table counts as an empty one. A cp before the first entry has nothing at or
    // before it, so it fails here.
    const int64_t count = doc->knots ? int64_t(doc->knots->count()) : 0;
    if (count == 0 || cp < doc->knots->cpAtIndex(0)) {
        return false;
    }
    // The index is held to the last entry: with 3 entries, an index of 3 becomes 2.
    const int64_t index = std::min(doc->knots->indexOfCp(cp), count - 1);
    *entryCp = doc->knots->cpGetEntry(entry, index);
    return true;
}

// Tries the line's last character first, then the first visible one from the line's start. The
// outputs may be overwritten even when the result is false, so read them only after true.
bool FindDivider(const FormatLineContext& c, int32_t* cp, KnotEntry* entry) {
    if (KnotEntryAtOrBefore(c.doc, c.endCp - 1, cp, entry) && entry->knotType == kKnotDivider) {
        return true;
    }
    const int32_t visible = VisibleCpCore(c.doc, c.pane, c.startCp, true, true);
    return KnotEntryAtOrBefore(c.doc, visible, cp, entry) && entry->knotType == kKnotDivider;
}

// A selected divider is drawn over the highlight; a show-page divider only at
// the first visible cp of the shown range or on its last line.
bool ShouldDrawDivider(const FormatLineContext& c, int32_t cp, const KnotEntry& entry, const QRectF& box) {
    // The range is half open: a selection from 5 to 8 covers a divider at 7 but not one at 8. A
    // selected divider skips the show-page test below, and a selection with a cell anchor does not
    // count here.
    const SelectionRecord& selection = c.pane->selection;
    if (selection.cellAnchor == kNoIndex && selection.start <= cp && cp < selection.end) {
        DrawLineHighlight(c.doc, c.pane, box);
        return true;
    }
    // Only the low byte of value2 is tested. While marks are shown the flag has no effect.
    const bool showPage = (entry.value2 & 0xFF) != 0;
    if (showPage && !c.pane->showMarks) {
        return c.endCp == c.paneEnd || cp == VisibleCpCore(c.doc, c.pane, c.paneStart, true, true);
    }
    return true;
}

// Starts a new subpath, so rules added one after another stay unconnected. x1 may lie left of x0.
void AddLine(QPainterPath& path, double x0, double x1, double y) {
    path.moveTo(x0, y);
    path.lineTo(x1, y);
}

// Three ever shorter and thicker rules, each stroked on its own.
void DrawPyramid(QPainter& painter, const QColor& color, double cx, double cy, double s) {
    const double y = cy + 0.25;
    // For s = 100 the half lengths are 100, 67 and 44.89. A stroke has one pen width, so the three
    // rules cannot share a path.
    const double halves[] = {s, 0.67 * s, 0.67 * 0.67 * s};
    const double widths[] = {0.5, 2.0, 4.0};
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        AddLine(path, cx - halves[i], cx + halves[i], y);
        StrokeEnginePath(painter, path, EnginePen(color, widths[i]));
    }
}

// Two diamonds, and lines left of, between and right of them that keep 8
// points from each diamond.
void AddTwoDiamonds(QPainterPath& path, const QRectF& box, double cx) {
    const double d = box.width() / 12;
    QRectF a, b;
    AddDiamondToPath(path, &a, cx - d - 8, box.y(), box.height());
    AddDiamondToPath(path, &b, cx + d + 8, box.y(), box.height());
    // The 16 is the 8-point gap at both ends of the middle line. With a.right() at 100 and b.x()
    // at 180 the length is 64: the middle line runs from 108 to 172, and the outer two are 64 long
    // as well. Without room for it, the diamonds stand alone.
    const double length = b.x() - a.right() - 16;
    if (!(length > 0)) {
        return;
    }
    const double y = a.y() + (a.height() + 0.5) / 2;
    AddLine(path, a.x() - 8, a.x() - 8 - length, y);
    AddLine(path, a.right() + 8, a.right() + 8 + length, y);
    AddLine(path, b.right() + 8, b.right() + 8 + length, y);
}

// Squares and circles of an odd size, with side lines or a line through.
void AddShape(QPainterPath& path, uint32_t style, const QRectF& box, double cx, double cy, double s) {
    // A height of 20 gives floor(2.5) = 2 and so a size of 5; a height below 8 gives 1.
    const double k = 2 * double(std::floor(float(box.height() * 0.125))) + 1;
    const QRectF shape(cx - k / 2, cy - k / 2, k, k);
    const bool square = style == kDividerSquare || style == kDividerSquareLine;
    if (square) {
        path.addRect(shape);
    } else {
        path.addEllipse(shape);
    }
    if (style == kDividerSquare || style == kDividerCircle) {
        AddSideLines(path, true, box.width(), shape);
    } else {
        AddLine(path, cx - s, cx + s, shape.y() + (k + 0.5) / 2);
    }
}

}  // namespace

// boxRight is measured from the line rectangle's left edge, like leftX. With x = 10, leftX = 20
// and boxRight = 300 the box starts at 30 and is 280 wide, ending at 310.
QRectF DividerBox(const FormatLineContext& c, const QRectF& lineRect) {
    return QRectF(lineRect.x() + c.leftX, lineRect.y() + c.spaceAbove, c.boxRight - c.leftX,
                  lineRect.height() - c.spaceAbove - c.spaceBelow);
}

void DrawDividerOrnament(uint32_t style, const QRectF& box, const QColor& color, const QFont& font) {
    QPainter* painter = CurrentQuartzContext();
    // NaN compares false with 0 and would pass the size test below, so finiteness is checked
    // separately.
    const bool finite = std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) &&
                        std::isfinite(box.height());
    if (!painter || !finite || box.width() <= 0 || box.height() <= 0 || style >= kDividerStyleCount) {
        return;
    }
    const double cx = box.x() + box.width() / 2;
    const double cy = box.y() + box.height() / 2;
    // Half the length of a centred rule, and the spacing of the asterisks: a third of the width,
    // at most 144 points. A 300-point box gives 100, a 600-point box 144.
    const double s = double(std::min(float(box.width() / 3), 144.0f));
    QPainterPath path;
    bool fill = true;
    switch (style) {
        case kDividerAsterisk: {
            const AttributedText star =
                attributedStringFromString(QStringLiteral("*"), font, kAlignmentLeft, color);
            const QSizeF size = star.size();
            const double y = box.y() + (box.height() - size.height()) / 2;
            for (const double x : {cx - s, cx, cx + s}) {
                star.drawAtPoint(*painter, {x - size.width() / 2, y}, false);
            }
            return;
        }
        case kDividerTwoDiamond:
            AddTwoDiamonds(path, box, cx);
            break;
        case kDividerDiamond: {
            QRectF diamond;
            AddDiamondToPath(path, &diamond, cx, box.y(), box.height());
            AddSideLines(path, true, box.width(), diamond);
            break;
        }
        case kDividerDiamondLine: {
            QRectF diamond;
            AddDiamondToPath(path, &diamond, cx, box.y(), box.height());
            AddLine(path, cx - s, cx + s, diamond.y() + (diamond.height() + 0.5) / 2);
            break;
        }
        case kDividerSquare:
        case kDividerSquareLine:
        case kDividerCircle:
        case kDividerCircleLine:
            AddShape(path, style, box, cx, cy, s);
            break;
        case kDividerPyramid:
            DrawPyramid(*painter, color, cx, cy, s);
            return;
        case kDividerPlainLine:
            AddLine(path, box.x(), box.right(), box.y() + (box.height() + 0.5) / 2);
            break;
        // The words are drawn at once, so the path holds just the side lines, which leave room for
        // the text's width, and there is nothing to fill.
        case kDividerTheEnd: {
            const AttributedText end =
                attributedStringFromString(QStringLiteral("The End"), font, kAlignmentLeft, color);
            const QSizeF size = end.size();
            end.drawAtPoint(*painter, {cx - size.width() / 2, box.y() + (box.height() - size.height()) / 2},
                            false);
            AddSideLines(path, false, box.width(),
                         QRectF(cx - size.width() / 2, box.y(), size.width(), box.height()));
            fill = false;
            break;
        }
        default:
            break;
    }
    if (fill) {
        FillEnginePath(*painter, path, color);
    }
    // Rules enclose no area, so they show through this stroke alone; closed shapes gain a thin
    // edge around their fill.
    StrokeEnginePath(*painter, path, EnginePen(color, kOrnamentLineWidth));
}

void DrawDividerLine(const FormatLineContext* context, const QRectF& lineRect) {
    if (!context || !context->doc || !context->pane || !CurrentQuartzContext()) {
        return;
    }
    const FormatLineContext& c = *context;
    const QRectF box = DividerBox(c, lineRect);
    int32_t cp = 0;
    KnotEntry entry{};
    if (FindDivider(c, &cp, &entry) && ShouldDrawDivider(c, cp, entry, box)) {
        PropsRecord record;
        FetchCharProps(c.doc, cp, nullptr, &record);
        const CharProps& props = record.character;
        // An invalid colour leaves out the ornament, but a highlight already painted stays.
        if (IsValidKolor(props.color)) {
            const QColor color = c.darkText && props.color == kBlackKolor
                                     ? NamedSystemColor(SystemColorRole::Text, true)
                                     : ColorFromKolor(props.color);
            DrawDividerOrnament(entry.value, box, color, FontForProperties(props).qfont());
        }
    }
    // The frame does not depend on the divider being found or drawn.
    if (c.pane->showMarks) {
        DrawOutline(box, c.pane->zoom);
    }
}
