#pragma once

#include <QString>

// Text made safe for XML 1.0 and read back: the rule and the one reference
// decoder of xml_escape.h, under the names the string helpers offer.

// Characters that XML 1.0 forbids (controls other than tab, line feed and
// carriage return, unpaired surrogates, U+FFFE and U+FFFF) become spaces;
// then "&", ">", "<" and the double quote become entities. Format characters
// (joiners, soft hyphens, bidi marks) and emoji are kept as they are.
QString createEscapedStringForHtml(const QString& string);

// Replaces "&quot;", "&lt;", "&gt;", "&apos;", "&nbsp;" (a plain space) and
// "&amp;" in place; any other entity of at most 14 characters, "&#N;" and
// "&#xH;" too, is removed. An "&" followed by white space, "<", ">" or another
// "&" before its ";" stays as text.
void unescapeForHtml(QString& string);

// A copy unescaped with unescapeForHtml.
QString createUnescapedStringForHtml(const QString& string);
