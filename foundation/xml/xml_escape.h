#pragma once

#include <QString>
#include <QStringView>

// Text made safe for XML 1.0 and read back from it.
//
// Escaping replaces only what XML 1.0 cannot hold: control characters other
// than tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired
// surrogates become spaces; "&", ">", "<" and the double quote become
// entities. Format characters (joiners, soft hyphens, bidi marks) and
// characters beyond U+FFFF stay as they are. The apostrophe is not escaped.

// Escaping leaves the text as it is.
bool IsXmlSafe(QStringView text);
// The length of the escaped text; equal to the text's own length when there
// is nothing to turn into an entity.
qsizetype XmlEscapedLength(QStringView text);
// Writes the escaped text at out and answers the position after it; out must
// hold XmlEscapedLength(text) characters.
QChar* WriteXmlEscaped(QStringView text, QChar* out);
QString EscapeXmlText(QStringView text);

// The most bytes one UTF-16 unit takes in UTF-8 once escaped ("&quot;").
inline constexpr qsizetype kMaxXmlUtf8BytesPerUnit = 6;
// Writes the text as UTF-8 at out, escaped as above when asked, and answers
// the position after it; out must hold kMaxXmlUtf8BytesPerUnit bytes for each
// unit of the text. Unescaped, the bytes are those of QString::toUtf8().
char* WriteXmlUtf8(QStringView text, char* out, bool escape);

// What reference decoding does with "&#N;" and "&#xH;".
enum class CharacterReferences {
    Decode,  // they give their character
    Drop,    // they are entities like any other unknown one
};

// Replaces character and entity references in one pass from left to right, so
// the text of a reference is never read again ("&#38;lt;" gives "&lt;").
// "&#N;" and "&#xH;" (also ended by a space) give their code point, beyond
// U+FFFF as a surrogate pair; a reference without digits, with other
// characters, without its end or outside Unicode stays as text. "&quot;",
// "&lt;", "&gt;", "&apos;", "&amp;" and "&nbsp;" (a plain space) are replaced;
// another entity of at most 14 characters is removed. White space, "<", ">" or
// another "&" before the ";" make the "&" plain text. A text without "&" is
// given back unchanged.
QString DecodeXmlReferences(QStringView text, CharacterReferences numeric = CharacterReferences::Decode);
QString DecodeXmlReferences(const QString& text, CharacterReferences numeric = CharacterReferences::Decode);
