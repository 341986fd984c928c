#pragma once

#include "text/draw/border_painter.h"

#include <QRectF>

#include <cstdint>

// Scalloped and serrated edges: a row of half circles or triangular teeth
// along each edge in the side mask, standing outside the rectangle. Edges
// are walked clockwise (top left to right, right down, bottom right to left,
// left up), each cut into n = length / thickness equal pieces (at least 1).
// Fill mode builds a closed outline, straight on the other sides, and fills
// it with the back colour; otherwise only the decorated edges are stroked
// with the line colour.

// The pieces on an edge. The thickness counts as at least half a point and
// the count is bounded, so a thickness of a few EMU cannot ask for hundreds
// of thousands of arcs on every repaint.
int DecorationCount(double length, double thickness);

void DrawScallops(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect);
void DrawSerrations(const BorderDrawRecord* record, uint32_t sides, bool fillMode, const QRectF& rect);
