#pragma once

#include <QColor>

// The relative luminance of a colour as sRGB defines it, 0 (black) to 1
// (white). Translucency is ignored.
double RelativeLuminance(const QColor& color);

// The contrast of two colours from their relative luminance, 1 (the same)
// to 21 (black and white). Translucency is ignored.
double ContrastRatio(const QColor& a, const QColor& b);
