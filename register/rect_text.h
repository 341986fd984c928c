#pragma once

#include <QRectF>
#include <QString>
#include <QStringView>

// A rectangle in the platform's text form, "{{x, y}, {width, height}}", as the
// register file stores the window frame.
QString StringFromRect(const QRectF& rect);
// Reads the first four numbers of the text in that order; missing ones are 0.
QRectF RectFromString(QStringView text);
