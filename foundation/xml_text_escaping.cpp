/*
 * Turns text into its entity form for markup and back. Escaping first blanks the characters markup
 * may not hold, so a round trip does not restore those. Unescaping edits the string in place in
 * one pass from left to right.
 */
#include "foundation/xml_text_escaping.h"

#include "foundation/char_types.h"

#include <QChar>

namespace {

// Counts the ampersand and the semicolon.
constexpr qsizetype kLongestEntity = 14;

bool IsForbiddenControl(char16_t c) {
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// Forbidden characters become spaces; a surrogate pair stays.
QString WithoutForbiddenCharacters(const QString& string) {
    QString result = string;
    for (qsizetype at = 0; at < result.size(); ++at) {
        const QChar c = result[at];
        // Both halves of a proper pair are stepped over; a lone half falls through to the next
        // branch and is blanked.
        if (c.isHighSurrogate() && at + 1 < result.size() && result[at + 1].isLowSurrogate()) {
            ++at;
        } else if (c.isSurrogate() || IsForbiddenControl(c.unicode()) || c.unicode() >= 0xFFFE) {
            result[at] = QLatin1Char(' ');
        }
    }
    return result;
}

bool EndsEntitySearch(QChar c) {
    return IsSpace(c.unicode()) || c == QLatin1Char('<') || c == QLatin1Char('>');
}

// An entity not in the table gives an empty string, so the caller removes it: "a&copy;b" becomes
// "ab".
QString EntityText(QStringView entity) {
    static const struct {
        const char* name;
        char16_t text;
    } kEntities[] = {{"&quot;", u'"'},  {"&lt;", u'<'},   {"&gt;", u'>'},
                     {"&apos;", u'\''}, {"&nbsp;", u' '}, {"&amp;", u'&'}};
    for (const auto& known : kEntities) {
        if (entity == QLatin1String(known.name)) {
            return QString(QChar(known.text));
        }
    }
    return {};
}

}  // namespace

QString createEscapedStringForHtml(const QString& string) {
    QString escaped = WithoutForbiddenCharacters(string);
    // The ampersand goes first: done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}

void unescapeForHtml(QString& string) {
    qsizetype from = 0;
    while (true) {
        const qsizetype ampersand = string.indexOf(QLatin1Char('&'), from);
        if (ampersand < 0) {
            return;
        }
        qsizetype end = ampersand + 1;
        while (end < string.size() && string[end] != QLatin1Char(';') && !EndsEntitySearch(string[end])) {
            ++end;
        }
        // The short tail holds no semicolon, so no later ampersand in it can begin a complete
        // entity either.
        if (end == string.size() && string.size() - ampersand < kLongestEntity) {
            return;
        }
        const qsizetype length = end - ampersand + 1;
        if (end == string.size() || string[end] != QLatin1Char(';') || length > kLongestEntity) {
            // Only this ampersand is passed over, so in "a & b &lt;" the search stops at the space
            // and the later entity is still decoded.
            from = ampersand + 1;
            continue;
        }
        const QString text = EntityText(QStringView(string).mid(ampersand, length));
        string.replace(ampersand, length, text);
        // Resuming after the inserted text keeps it from being decoded again: "&amp;lt;" ends as
        // "&lt;", not "<".
        from = ampersand + text.size();
    }
}

QString createUnescapedStringForHtml(const QString& string) {
    QString copy = string;
    unescapeForHtml(copy);
    return copy;
}
