#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

// Width and height that text takes when drawn in font with no other
// attributes; a null text measures as "".
QSizeF SizeOfTextInFont(const QString& text, const QFont& font);

// The default user font at a size in points: "Helvetica Neue" when the system
// has it, else the system's general font. The family found by the first call
// is kept for every later call.
QFont DefaultUserFontOfSize(double points);
