/*
 * Gives titles their title case and builds sorting keys from them, both resting on one sorted list
 * of stop words. titleCaseString finds word ranges with WordsOf and changes letters in place, so
 * the ranges stay right. sortTitleString splits at white space instead and hands each piece to
 * SortWord, which strips punctuation and may drop it.
 */
#include "foundation/strings/title_strings.h"

#include "foundation/strings/char_types.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// isOnStopList searches this by halves, so the words must stay lower case and in ascending order,
// read row by row ("in" before "into"). The size must match the number of words: spare entries
// would be empty views at the end and break the order.
constexpr std::array<std::u16string_view, 48> kStopWords = {
    u"a",       u"above",      u"after",  u"against", u"along", u"amid",       u"among",  u"an",
    u"and",     u"as",         u"at",     u"behind",  u"below", u"beneath",    u"beside", u"besides",
    u"between", u"but",        u"by",     u"despite", u"down",  u"during",     u"except", u"for",
    u"from",    u"in",         u"into",   u"nor",     u"of",    u"on",         u"onto",   u"or",
    u"over",    u"per",        u"since",  u"than",    u"the",   u"throughout", u"to",     u"toward",
    u"towards", u"underneath", u"unlike", u"until",   u"upon",  u"versus",     u"via",    u"with",
};

// An apostrophe does not count, so "don't" makes two words, "don" and "t"; KeepsLowerCase then
// looks at the character between them.
bool IsWordChar(char16_t c) {
    const CharType type = TypeOfChar(c);
    return type == CharType::UpperCase || type == CharType::LowerCase || type == CharType::Digit;
}

bool IsApostrophe(char16_t c) {
    return c == u'\'' || c == u'\u2019';
}

bool IsContractionEnding(const QString& word) {
    static const QStringList endings = {QStringLiteral("d"), QStringLiteral("m"),  QStringLiteral("s"),
                                        QStringLiteral("t"), QStringLiteral("ll"), QStringLiteral("re"),
                                        QStringLiteral("ve")};
    return endings.contains(word, Qt::CaseInsensitive);
}

// A half-open range of UTF-16 positions: "it's" gives 0 to 2 and 3 to 4.
struct Word {
    qsizetype start;
    qsizetype end;
};

QList<Word> WordsOf(const QString& string) {
    QList<Word> words;
    qsizetype at = 0;
    while (at < string.size()) {
        if (!IsWordChar(string[at].unicode())) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < string.size() && IsWordChar(string[at].unicode())) {
            ++at;
        }
        words.append({start, at});
    }
    return words;
}

// Contraction endings and stop words stay lower case after the first word.
bool KeepsLowerCase(const QString& string, const Word& word) {
    const QString text = string.mid(word.start, word.end - word.start);
    // The first word may start at 0, where there is no character before it to look at.
    const bool afterApostrophe = word.start > 0 && IsApostrophe(string[word.start - 1].unicode());
    if (afterApostrophe && IsContractionEnding(text)) {
        return true;
    }
    return isOnStopList(text);
}

bool IsSortPunctuation(char16_t c) {
    return TypeOfChar(c) == CharType::Punctuation;
}

// A word of a sort title, or an empty text when it is dropped.
QString SortWord(const QString& word) {
    QString kept;
    qsizetype punctuation = 0;
    for (const QChar c : word) {
        if (IsSortPunctuation(c.unicode())) {
            ++punctuation;
        } else {
            kept.append(c);
        }
    }
    // The stop list is asked only for a word without punctuation or with a single mark at its end.
    // "the," is dropped; "o'the" becomes "othe" and "the..." becomes "the", and both are kept.
    // punctuation == 1 also proves the word is not empty before back() is read.
    const bool onlyLastIsPunctuation = punctuation == 1 && IsSortPunctuation(word.back().unicode());
    if (punctuation == 0 || onlyLastIsPunctuation) {
        return isOnStopList(kept) ? QString() : kept;
    }
    return kept;
}

}  // namespace

bool isOnStopList(const QString& string) {
    // The list is in lower case, so the string is brought to it; the view below points into lower,
    // which must outlive the search.
    const QString lower = string.toLower();
    const std::u16string_view key(reinterpret_cast<const char16_t*>(lower.utf16()), size_t(lower.size()));
    return std::binary_search(kStopWords.begin(), kStopWords.end(), key);
}

QString titleCaseString(const QString& string) {
    QString result = string;
    const QList<Word> words = WordsOf(string);
    for (qsizetype index = 0; index < words.size(); ++index) {
        const Word& word = words[index];
        for (qsizetype at = word.start; at < word.end; ++at) {
            // One unit is replaced by one unit, so the length and the ranges from WordsOf hold.
            // Lowering a whole QString could change its length.
            result[at] = QChar(LowerCaseChar(result[at].unicode()));
        }
        // The first word is raised even when it is a stop word: "THE LORD OF THE RINGS" becomes
        // "The Lord of the Rings".
        if (index == 0 || !KeepsLowerCase(string, word)) {
            result[word.start] = QChar(UpperCaseChar(result[word.start].unicode()));
        }
    }
    return result == string ? string : result;
}

QString sortTitleString(const QString& string) {
    const QString lower = string.toLower();
    QStringList kept;
    qsizetype at = 0;
    while (at < lower.size()) {
        const char16_t c = lower[at].unicode();
        // Punctuation before a word is skipped here, so the pieces given to SortWord begin with
        // another character and a lone dash yields no word.
        if (IsSpace(c) || IsSortPunctuation(c)) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < lower.size() && !IsSpace(lower[at].unicode())) {
            ++at;
        }
        const QString word = SortWord(lower.mid(start, at - start));
        if (!word.isEmpty()) {
            kept.append(word);
        }
    }
    // "The Lord of the Rings" gives "lord rings". A title made of stop words alone, such as "The
    // The", comes back unchanged, capitals included, so that its key is not empty.
    return kept.isEmpty() ? string : kept.join(QLatin1Char(' '));
}
