#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

#include <cstdint>

struct FormatLineContext;

// A divider stands alone on its line: an ornament between sections, drawn in
// its character colour, centred in the line's text box.

// Styles by the divider knot's value, as the document format names them.
enum DividerStyle : uint32_t {
    kDividerAsterisk = 0,  // "asterisk"
    kDividerTwoDiamond = 1,
    kDividerDiamond = 2,
    kDividerDiamondLine = 3,
    kDividerSquare = 4,
    kDividerSquareLine = 5,
    kDividerCircle = 6,
    kDividerCircleLine = 7,
    kDividerPyramid = 8,
    kDividerPlainLine = 9,
    kDividerTheEnd = 10,
    kDividerStyleCount = 11,
};

// The line's text box less the space above and below it.
QRectF DividerBox(const FormatLineContext& context, const QRectF& lineRect);
// The ornament of the style centred in the box; the asterisks and "The End"
// are set in the font. A style past the known ones, or an empty box, draws
// nothing.
void DrawDividerOrnament(uint32_t style, const QRectF& box, const QColor& color, const QFont& font);
// The divider of a laid-out divider line with the current painter: over the
// selection highlight when it is selected, left out where a show-page
// divider stands inside a topic, framed while the pane shows marks.
void DrawDividerLine(const FormatLineContext* context, const QRectF& lineRect);
