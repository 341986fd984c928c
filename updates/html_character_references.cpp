/*
 * Turns one character reference into its UTF-16 text and the number of page characters it takes
 * up. The character after the "&" picks the path: "#" leads to the digits, anything else to a
 * search of the sorted name table. Both paths build their answer in the same helper, and both
 * answer nothing when the "&" is plain text. No state is kept between calls, so the caller moves
 * on by the returned length.
 */
#include "updates/html_character_references.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace {

struct HtmlEntity {
    const char* name;  // without its "&"; the ";" ends most
    char32_t first;
    char32_t second;  // 0 when the name stands for one character
};

#include "updates/html_entity_table.inc"

constexpr char32_t kReplacement = 0xfffd;
constexpr char32_t kLastCodePoint = 0x10ffff;

// What windows-1252 reads the bytes 0x80-0x9F as; 0 where it reads the byte
// as the control character of that number.
constexpr char16_t kWindows1252Controls[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

bool IsAsciiAlphanumeric(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

int HexValue(QChar c) {
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

// The array's four units are enough, since each of the two characters takes at most a surrogate
// pair. A zero ends the list, so a reference to one character passes 0 as its second.
HtmlCharacterReference Reference(char32_t first, char32_t second, qsizetype length) {
    HtmlCharacterReference reference;
    for (const char32_t c : {first, second}) {
        if (c == 0) {
            break;
        }
        if (QChar::requiresSurrogates(c)) {
            reference.text[reference.textLength++] = QChar::highSurrogate(c);
            reference.text[reference.textLength++] = QChar::lowSurrogate(c);
        } else {
            reference.text[reference.textLength++] = char16_t(c);
        }
    }
    reference.length = length;
    return reference;
}

// A binary search, so kHtmlEntities must stay in strcmp order. Names are compared whole, the ";"
// included: "amp" and "amp;" are different names here.
const HtmlEntity* FindEntity(const char* name) {
    const HtmlEntity* end = kHtmlEntities + kHtmlEntityCount;
    const HtmlEntity* found =
        std::lower_bound(kHtmlEntities, end, name,
                         [](const HtmlEntity& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    return found != end && std::strcmp(found->name, name) == 0 ? found : nullptr;
}

// "&#…": `at` is the "&".
std::optional<HtmlCharacterReference> NumericReference(QStringView html, qsizetype at) {
    qsizetype i = at + 2;
    const bool hex = i < html.size() && (html[i] == u'x' || html[i] == u'X');
    i += hex ? 1 : 0;
    const qsizetype digitsStart = i;
    char32_t value = 0;
    for (; i < html.size(); ++i) {
        const int digit =
            hex ? HexValue(html[i]) : (html[i] >= u'0' && html[i] <= u'9' ? html[i].unicode() - u'0' : -1);
        if (digit < 0) {
            break;
        }
        // Past the last code point the number only needs to stay past it.
        value = std::min<char32_t>(value * (hex ? 16 : 10) + digit, kLastCodePoint + 1);
    }
    if (i == digitsStart) {
        return std::nullopt;  // "&#" or "&#x" is text
    }
    // The ";" is optional and counts only when it is there: "&#65" has length 4, "&#65;" length 5.
    i += i < html.size() && html[i] == u';' ? 1 : 0;
    // "&#128;" has the value 0x80 and becomes 0x20ac, the euro sign; "&#129;" finds 0 in the table
    // and stays 0x81.
    if (value == 0 || value > kLastCodePoint || (value >= 0xd800 && value <= 0xdfff)) {
        value = kReplacement;
    } else if (value >= 0x80 && value <= 0x9f && kWindows1252Controls[value - 0x80] != 0) {
        value = kWindows1252Controls[value - 0x80];
    }
    return Reference(value, 0, i - at);
}

// Tries the whole run of letters and digits with its semicolon first, then ever shorter beginnings
// without one. In "&notit;" the run is "notit"; "notit;" is no name, so it is cut back until "not"
// matches, which gives length 4 and leaves "it;" to be read as text.
std::optional<HtmlCharacterReference> NamedReference(QStringView html, qsizetype at,
                                                     HtmlReferencePlace place) {
    // The extra byte keeps a zero after the longest name, which strcmp needs.
    char name[kLongestHtmlEntityName + 1] = {};
    qsizetype run = 0;
    while (run < kLongestHtmlEntityName && at + 1 + run < html.size() &&
           IsAsciiAlphanumeric(html[at + 1 + run])) {
        name[run] = char(html[at + 1 + run].unicode());
        ++run;
    }
    const qsizetype afterRun = at + 1 + run;
    if (run < kLongestHtmlEntityName && afterRun < html.size() && html[afterRun] == u';') {
        name[run] = ';';
        if (const HtmlEntity* entity = FindEntity(name)) {
            return Reference(entity->first, entity->second, run + 2);
        }
        name[run] = 0;
    }
    // Only the legacy names stand without their semicolon, and they are short.
    for (qsizetype length = std::min<qsizetype>(run, kLongestLegacyHtmlEntityName); length > 0; --length) {
        name[length] = 0;
        const HtmlEntity* entity = FindEntity(name);
        if (!entity) {
            continue;
        }
        const qsizetype next = at + 1 + length;
        // The longest name found decides. When it is refused here no shorter one is tried, and the
        // "&" stays text.
        if (place == HtmlReferencePlace::Attribute && next < html.size() &&
            (html[next] == u'=' || IsAsciiAlphanumeric(html[next]))) {
            return std::nullopt;
        }
        return Reference(entity->first, entity->second, length + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<HtmlCharacterReference> ReadHtmlCharacterReference(QStringView html, qsizetype at,
                                                                 HtmlReferencePlace place) {
    if (at + 1 >= html.size()) {
        return std::nullopt;
    }
    if (html[at + 1] == u'#') {
        return NumericReference(html, at);
    }
    return NamedReference(html, at, place);
}
