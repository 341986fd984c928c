#pragma once

#include "platform/look/color_contrast.h"

#include <QColor>

// Text colours that stay readable on the colour behind them, whoever chose
// the two: the desktop theme, the user's highlight colour or the register's
// own marks (voided grey, negative red).

// The least contrast of text with its background: 4.5 to 1.
inline constexpr double kReadableContrast = 4.5;
// Text below the readable contrast but at least this far from its background
// keeps its own character (a dimmed grey, a red) when it is made readable.
inline constexpr double kDistinctContrast = 3.0;

// `top` drawn over the opaque `below`, as one opaque colour.
QColor ColorOver(const QColor& top, const QColor& below);

// The colour to draw text in over the opaque background: the text's own
// colour as it shows there, when it is readable. Text that is distinct but
// not readable moves, as little as makes it readable, towards white or black
// on its own side of the background, where that extreme is readable. Any
// other text takes whichever of white and black reads better there.
QColor ReadableTextColor(const QColor& text, const QColor& background);
