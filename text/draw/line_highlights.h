#pragma once

#include "foundation/graphics/kolor.h"

#include <QRectF>

struct DocRecord;
struct PaneRecord;

// The selection highlight of drawn lines and the grey frame shown around
// objects while a pane shows marks.

// Grey 192 for a shown selection (light and dark alike); kNoKolor when the
// selection is not highlighted.
Kolor TextSelectionKolor(DocRecord* doc, PaneRecord* pane);
// Fills the rectangle with the selection colour; nothing without one.
void DrawLineHighlight(DocRecord* doc, PaneRecord* pane, const QRectF& rect);
// A one-device-pixel grey frame inside the rectangle snapped outwards to
// device pixels.
void DrawOutline(const QRectF& rect, float zoom);
