/*
 * Both directions hand back text that needs no change without rebuilding it; unescaping treats
 * numeric references as unknown entities, so they are removed, not decoded.
 */
#include "foundation/xml/xml_text_escaping.h"

#include "foundation/xml/xml_escape.h"

QString createEscapedStringForHtml(const QString& string) {
    return IsXmlSafe(string) ? string : EscapeXmlText(string);
}

void unescapeForHtml(QString& string) {
    if (string.contains(QLatin1Char('&'))) {
        string = DecodeXmlReferences(QStringView(string), CharacterReferences::Drop);
    }
}

QString createUnescapedStringForHtml(const QString& string) {
    QString copy = string;
    unescapeForHtml(copy);
    return copy;
}
