#pragma once

#include <QString>
#include <QStringView>

// The length of a text as the user sees it, for the messages about a limit:
// the limits of the program's fields and files count UTF-16 units, in which
// an emoji, or a letter with a mark of its own, takes two or more.

// The characters the user sees (grapheme clusters), however many UTF-16
// units each takes.
qsizetype VisibleCharacterCount(QStringView text);

// "4,097 characters", or, where some characters take more than one unit,
// "2,049 characters, which count as 4,098 (...)", the count a limit in
// UTF-16 units is held to.
QString LengthPhrase(QStringView text);
