#pragma once

#include "foundation/graphics/kolor.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <cstdint>

class QPainter;

// The small drawing steps that line, divider, table-row and border drawing
// share. Everything draws with the current painter (CurrentQuartzContext());
// with none pushed nothing is drawn. Lengths are points in the view's
// coordinates (y down); one device pixel is 1 / zoom. Colours that are not
// visible (opacity outside 1..100 %) draw nothing.

// The stroke every engine line uses: butt caps, miter joins with a limit of
// 10, beyond which a join is bevelled (the defaults the drawing rules
// assume, not Qt's square caps and bevel joins). Dashes are in points, as the rules give them.
QPen EnginePen(const QColor& color, double width, const double* dashes = nullptr, int dashCount = 0);
// Strokes or fills with antialiasing, leaving the painter's state as it was.
void StrokeEnginePath(QPainter& painter, const QPainterPath& path, const QPen& pen);
void FillEnginePath(QPainter& painter, const QPainterPath& path, const QBrush& brush);
void FillEngineRect(QPainter& painter, const QRectF& rect, const QColor& color);

// The smallest rectangle with whole-point edges that holds the rectangle.
QRectF IntegralRect(const QRectF& rect);
// Device-pixel snapping at zoom z (device pixels per point): an edge to the
// pixel at or before it, a length to whole pixels, never shorter.
double SnapEdgeDown(double value, double z);
double SnapLengthUp(double value, double z);
// The pane's zoom times the pixel ratio of the device being drawn on: how
// many device pixels one point covers. A zoom that is not a positive finite
// number counts as 1.
double DeviceZoom(QPainter* painter, double zoom);

// One straight line; a vertical or horizontal one moves right or down by half
// its width so that a whole coordinate and width 1 ink exactly one column or
// row. A width that is not positive draws nothing.
void DrawLineCore(Kolor color, const double* dashes, int dashCount, float x0, float y0, float x1, float y1,
                  float width);
// Fills with the fill colour and frames with one device pixel inside the
// rectangle's edges; with integral, the rectangle is first made integral.
void DrawRectangleCore(Kolor frame, Kolor fill, bool integral, float zoom, const QRectF& rect);
// The caret's rectangle in the colour, with one-device-pixel strips in the
// complementary colour left and right, so it shows on any background.
void DrawInsertionPoint(Kolor color, float zoom, const QRectF& rect);

// A closed diamond of half-size floorf(height / 5) + 1 centred at x in the
// band from top; *bounds (may be null) gets its bounding rectangle.
void AddDiamondToPath(QPainterPath& path, QRectF* bounds, double centerX, double top, double height);
// Two horizontal lines left and right of a shape, 8 points away from it,
// min(width / 3, 144) long, or with shapeFlag ending where they would for a
// point-sized shape. A length of 0 or less (a box narrower than about three
// ornaments) adds nothing rather than lines drawn backwards over the shape.
void AddSideLines(QPainterPath& path, bool shapeFlag, double width, const QRectF& shape);
