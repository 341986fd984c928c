#pragma once

#include <QString>
#include <QStringView>

// What the first digit of the text that is none of "0" to "9" is, as an input
// method's full-width mode or another script's keyboard types it: "full-width
// digits", "Devanagari digits", ...; null when every digit is one of "0" to "9".
// Readers of numbers name these rather than call them illegal characters.
QString ForeignDigitsName(QStringView text);
