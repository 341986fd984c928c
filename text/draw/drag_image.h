#pragma once

#include <QRectF>

#include <cstdint>

struct DocRecord;
struct FormatLineContext;

// The image of the current pane's selection, as the flash of a found or
// selected range shows it: the rectangle around the selected part of every
// display line the selection covers, and the selected text (or picture)
// drawn again inside it without backgrounds or highlights. Only lines the
// lines cache holds take part; none is laid out anew for the cache.

// The lines-cache indexes of the selection's first and last display lines
// (-1 none) and its last selected cp (end - 1, or start for a caret).
struct DragLines {
    int64_t first = -1;
    int64_t last = -1;
    int32_t lastCp = -1;
};

// The rectangle enclosing the selected part of each display line of the
// selection, in view coordinates, with the context (made by the caller)
// used to format the lines. NO and an empty rectangle when no cached line
// holds the selection, or when a selection in a table cannot be enclosed
// (it leaves its cell, or starts in one row and ends in another).
bool GetTextDragRect(DocRecord* doc, FormatLineContext* context, DragLines* lines, QRectF* rect);

// Draws the selection's image with the current painter: a selected picture
// scaled into the rectangle, otherwise the selected text at its place.
void DrawDragImage(DocRecord* doc, const QRectF& rect);
