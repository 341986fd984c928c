#pragma once

#include <QStringView>

#include <optional>

// A character reference of HTML ("&amp;", "&copy", "&#8212;", "&#x2014;") read
// as a browser reads it: every name of HTML's table, the longest that matches
// (so "&copy 2026" reads as "© 2026", "&notin;" as "∉" and "&notit;" as "¬it;"),
// the legacy names also without their semicolon; numbers of any length, with
// 0x80-0x9F read as windows-1252 reads those bytes and 0, surrogates and
// numbers past Unicode's last as U+FFFD.
struct HtmlCharacterReference {
    char16_t text[4] = {};  // one or two characters, as UTF-16
    qsizetype textLength = 0;
    qsizetype length = 0;  // of the reference in the page, "&" included
    QStringView characters() const { return QStringView(text, textLength); }
};

// Where the text reads the reference. In an attribute's value a name without
// its semicolon followed by "=" or a letter or digit is no reference ("?a=1&copy=2").
enum class HtmlReferencePlace { Text, Attribute };

// The reference whose "&" stands at `at`, or nothing when the "&" is only text.
std::optional<HtmlCharacterReference> ReadHtmlCharacterReference(QStringView html, qsizetype at,
                                                                 HtmlReferencePlace place);
