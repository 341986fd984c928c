#pragma once

#include "foundation/graphics/kolor.h"
#include "text/layout/border_geometry.h"
#include "text/model/property_records.h"

#include <QPainterPath>
#include <QRectF>

#include <cstdint>

// Paints the border of one element (a paragraph line, a table cell, a
// picture) around a content rectangle the caller has already narrowed by the
// border's room (BorderThickness): the background, then the lines in the
// border's style. The lines lie outside the rectangle grown by the offset,
// their inner edge on it; an edge between two elements is drawn once, as the
// top or left line of the lower or right element.

// What DrawBorder hands the style drawers. Lengths in points.
struct BorderDrawRecord {
    uint32_t style;  // BorderLineStyle
    float lineWidth;
    float thickness;  // tooth height, scallop size, gradient band
    float offset;
    Kolor lineColor;
    Kolor innerColor;  // the gradient's inner end
    Kolor backColor;
    uint32_t doubleShape;  // case 0..37 of a Double border; 0 otherwise
    uint8_t openLeft;      // "Row1box+between": a side left open, lines run across it
    uint8_t openRight;
    uint8_t kind14;
    uint8_t spare;
};
static_assert(sizeof(BorderDrawRecord) == 36);

// Side bits of the draw and space masks.
inline constexpr uint32_t kSideLeft = 1;
inline constexpr uint32_t kSideRight = 2;
inline constexpr uint32_t kSideTop = 4;
inline constexpr uint32_t kSideBottom = 8;
inline constexpr uint32_t kRightIsOuter = 512;    // draw mask only: the right edge is the grid's edge
inline constexpr uint32_t kBottomIsOuter = 2048;  // draw mask only: the bottom edge is the grid's edge

enum BorderMode : uint8_t { kCellOrPictureBorder = 0, kParagraphBorder = 1 };

// Draws the border with the current painter. A null border, a kind or line
// style outside the known ones, a line wider than two inches, or a rectangle
// that is not finite draws nothing.
void DrawBorder(const BorderProps* border, uint8_t mode, BorderDisplay display, const QRectF& content);
// The drawing step once the masks are known.
void DrawBorderCore(const BorderDrawRecord* record, uint32_t drawMask, uint32_t spaceMask,
                    const QRectF& rect);
// Fills the fill rectangle (made integral) with the back colour, then strokes
// the path (may be null) in the straight style: solid, dotted or dashed.
void DrawSimpleLine(const BorderDrawRecord* record, const QPainterPath* path, const QRectF& fill);

// The draw mask and space mask DrawBorder derives from a display whose copy
// went through the kind rule (drawing) and the display itself (position).
uint32_t BorderDrawMask(const BorderDisplay& drawing, const BorderDisplay& position);
uint32_t BorderSpaceMask(const BorderDisplay& drawing, uint32_t drawMask, uint8_t mode, uint32_t style);
