/*
 * Replaces straight quotes by the opening or closing quotes of the user's language, judging from
 * the neighbouring characters. stringBySubstitutingQuotes walks the text and asks
 * quoteForCurrentChar about each character with the one before and after it. The quote characters
 * come from the locale at the first need and are then shared by later calls.
 */
#include "foundation/strings/typographic_quotes.h"

#include "foundation/strings/char_types.h"

#include <QLocale>

namespace {

struct Quotes {
    char16_t leftDouble = u'\u201C';
    char16_t rightDouble = u'\u201D';
    char16_t leftSingle = u'\u2018';
    char16_t rightSingle = u'\u2019';
};

// A straight quote is never taken: it is what is being replaced.
char16_t FirstPunctuation(const QString& string, char16_t fallback) {
    for (const QChar c : string) {
        if (TypeOfChar(c.unicode()) == CharType::Punctuation) {
            return c == QLatin1Char('"') || c == QLatin1Char('\'') ? fallback : c.unicode();
        }
    }
    return fallback;
}

// The user's language gives its quotation marks; the defaults stay for any
// mark it does not give (the C locale gives straight ones).
Quotes LoadQuotes() {
    Quotes quotes;
    const QLocale locale;
    // Quoting an empty string leaves just the two marks, so the first character is the opening one
    // and the rest holds the closing one.
    const QString standard = locale.quoteString(QString(), QLocale::StandardQuotation);
    const QString alternate = locale.quoteString(QString(), QLocale::AlternateQuotation);
    quotes.leftDouble = FirstPunctuation(standard.left(1), quotes.leftDouble);
    quotes.rightDouble = FirstPunctuation(standard.mid(1), quotes.rightDouble);
    quotes.leftSingle = FirstPunctuation(alternate.left(1), quotes.leftSingle);
    quotes.rightSingle = FirstPunctuation(alternate.mid(1), quotes.rightSingle);
    return quotes;
}

const Quotes& UserQuotes() {
    // Filled at the first call and kept: a default locale changed later is not noticed.
    static const Quotes quotes = LoadQuotes();
    return quotes;
}

bool OpensAfter(char16_t previous) {
    // White space and the characters below come before a quotation; after a letter, a digit or a
    // full stop the quote closes.
    if (TypeOfChar(previous) == CharType::Space) {
        return true;
    }
    switch (previous) {
        case u'"':
        case u'\'':
        case u'(':
        case u'<':
        case u'=':
        case u'[':
        case u'{':
        case u'\u00AB':
        case u'\u2018':
        case u'\u201C':
            return true;
        default:
            return false;
    }
}

}  // namespace

char16_t quoteForCurrentChar(char16_t current, char16_t previous, char16_t next) {
    const bool isDouble = current == u'"';
    if (!isDouble && current != u'\'') {
        return current;
    }
    bool opens = OpensAfter(previous);
    // After a plain space the next character decides for a single quote: a digit makes it an
    // apostrophe for left-out figures, anything else opens.
    if (previous == u' ' && !isDouble) {
        opens = !IsAsciiDigit(next);  // '90s closes
    }
    const Quotes& quotes = UserQuotes();
    if (isDouble) {
        return opens ? quotes.leftDouble : quotes.rightDouble;
    }
    return opens ? quotes.leftSingle : quotes.rightSingle;
}

QString stringBySubstitutingQuotes(const QString& string, char16_t preceding) {
    QString result = string;
    for (qsizetype at = 0; at < string.size(); ++at) {
        // Neighbours are read from the original string, not from result, so a quote already
        // replaced is still seen as straight. In "'Hi after a space, the double quote opens and
        // the single one, seeing the double quote before it, opens too.
        const char16_t previous = at == 0 ? preceding : string[at - 1].unicode();
        // 0 stands for the missing character after the last one; it is no digit.
        const char16_t next = at + 1 < string.size() ? string[at + 1].unicode() : 0;
        result[at] = QChar(quoteForCurrentChar(string[at].unicode(), previous, next));
    }
    return result == string ? string : result;
}
