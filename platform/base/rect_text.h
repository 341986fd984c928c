#pragma once

#include <QRectF>
#include <QString>

// The platform's text form of a rectangle, "{{x, y}, {width, height}}".
QString StringFromRect(const QRectF& rect);

// Reads the first four numbers of the text in that order; missing or
// unreadable ones are 0, so any text gives a rectangle.
QRectF RectFromString(const QString& text);
