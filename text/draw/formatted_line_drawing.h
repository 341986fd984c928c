#pragma once

#include "foundation/graphics/kolor.h"

#include <QRectF>

#include <cstdint>

struct DraftViewRect;
struct FormatLineContext;
struct LineCacheEntry;
struct LineRun;

// Paints a line laid out by FormatLine into the current painter: the line
// background, the paragraph's back colour or border, then every run in the
// order the layout sorted them. Table rows and dividers go to their own
// drawers. Lengths are points at zoom 1 in the view's coordinates (y down);
// the line rectangle's left edge is the text area's left edge.

// Where a line would put its caret instead of drawing it: a table row hands
// one to each cell line and draws it after its grid. An empty rectangle is
// no caret.
struct LineCaret {
    QRectF rect;
    Kolor kolor = kNoKolor;
};

// Draws the line into lineRect. A background that is no valid colour fills
// nothing; caret may be null and is never filled in; rightEdge (0 none) is
// the view's right edge, which bounds the clip of a divider. A clip with no
// width or height adds no clip beyond the line's own; a clip that misses the
// line draws nothing but the background.
void DrawFormattedLine(FormatLineContext* context, Kolor lineBackground, LineCaret* caret, float rightEdge,
                       const QRectF& lineRect, const QRectF& clip);

// Draws a row line: the table's background, each cell's border, fill and
// lines clipped to the cell, and the grid of a borderless table.
void DrawTableRow(FormatLineContext* context, const QRectF& lineRect, const QRectF& clip);

// The rectangle of a picture run's image, and with draw set the picture with
// its border drawn there; runX is the run's x in the view, lineTop and
// lineHeight the line's. False (and an empty rectangle) for a run that names
// no picture entry.
bool DrawOrFindPicture(QRectF* out, FormatLineContext* context, const LineRun& run, bool draw, float runX,
                       double lineTop, double lineHeight);

// The mark of a mark run, or of a tab run while marks are shown.
void DrawInvisibleChar(FormatLineContext* context, const LineRun& run, const QRectF& lineRect);

// The layout's line drawer: draws the line just formatted in the context at
// its cache entry's place with the current painter; rightEdge is the view's
// right edge.
void DrawDraftLine(FormatLineContext* context, const LineCacheEntry& entry, double rightEdge,
                   const DraftViewRect& clip);
