#pragma once

#include "text/draw/border_painter.h"

#include <QPainterPath>
#include <QRectF>

#include <cstdint>

// A Double border is two lines of width W with a gap of W, a band 3W wide
// outside the element. Where the elements of one grid meet, each draws a
// fixed set of pieces chosen by its place, so that corners close and inner
// double lines meet outer ones as a T or cross with their gaps left open.

inline constexpr uint32_t kDoubleShapeCount = 38;

// The shape case 0..37 for the kind ("Box" when the display is treated as a
// box) and the place in the grid.
uint32_t DoubleBorderShape(uint32_t kind, uint32_t row, uint32_t rowCount, uint32_t column,
                           uint32_t columnCount);
// The pieces of the record's shape around the grown rectangle, and in *fill
// the background's rectangle (the rectangle and 3W bands on the double
// sides). Case 0 and cases past 37 give an empty path.
QPainterPath DoubleBorderPath(const BorderDrawRecord& record, const QRectF& rect, QRectF* fill);
