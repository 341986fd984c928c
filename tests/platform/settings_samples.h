#pragma once

#include <QByteArray>
#include <QVariantMap>

// A record of the shape the program keeps in its settings (a window tab
// group's): texts with commas, semicolons and accents, a string list,
// numbers, a flag, bytes with a NUL and no value at all.
namespace settings_samples {

QVariantMap TabRecord();

// A list of lists, `depth` of them one in the other, the innermost empty.
QVariant NestedList(int depth);

// The settings file that made Qt's reader ask for 36 GB: a "[Gen[" header,
// then a list said to hold 1,130,458,153 values, then a later entry of the
// same name.
QByteArray FoundUnderGenBracket();

// Files edited by hand with entries Qt keeps under keys no lookup finds (a
// doubled, leading or trailing slash in a header or a name), beside entries
// of keys that lookups find.
const QList<QByteArray>& HandEditedTexts();

}  // namespace settings_samples
