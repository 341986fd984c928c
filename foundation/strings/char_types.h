#pragma once

#include <QChar>
#include <QStringView>

#include <array>
#include <cstdint>

// The class of one UTF-16 unit, as the scanners of text and XML see it.
enum class CharType : uint8_t {
    Other = 0,
    UpperCase = 1,
    LowerCase = 2,
    Digit = 3,
    Space = 4,        // white space or line break
    Punctuation = 5,  // punctuation or symbol
    Control = 6,
};

namespace char_types_internal {
// The class of any unit, from its Unicode category.
CharType ClassifyChar(char16_t c);
std::array<CharType, 256> MakeLowTable();
// Made on first use, so that readers' own tables may be built from it while
// the program starts.
inline const std::array<CharType, 256>& LowTable() {
    static const std::array<CharType, 256> table = MakeLowTable();
    return table;
}
}  // namespace char_types_internal

// Characters 0-255 come from a table made once; the rest from the Unicode
// categories. Inline: scanners of text call it for every character.
[[gnu::always_inline]] inline CharType TypeOfChar(char16_t c) {
    return c < 256 ? char_types_internal::LowTable()[c] : char_types_internal::ClassifyChar(c);
}

// A letter or a digit of any script: what words are made of.
inline bool IsLetterOrDigit(char16_t c) {
    const CharType type = TypeOfChar(c);
    return type == CharType::UpperCase || type == CharType::LowerCase || type == CharType::Digit;
}

// A unit that ends a line where text is shown or read as lines: line feed,
// carriage return and the line and paragraph separators.
inline bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Case of one unit. ASCII and Latin-1 letters are changed by arithmetic; other
// letters only when their other case is a single unit.
char16_t UpperCaseChar(char16_t c);
char16_t LowerCaseChar(char16_t c);

// Single tests of the same sets, by whole code point, so that a character
// beyond the 16-bit range is tested as one character.

// Line feed to carriage return, next line, line and paragraph separators.
bool IsLineBreak(char32_t c);
// White space or a line break: the characters of CharType::Space.
bool IsSpace(char32_t c);
// The punctuation set alone, without the symbols CharType::Punctuation adds.
bool IsPunctuation(char32_t c);
// "0" to "9" only, where CharType::Digit takes every script's digits.
constexpr bool IsAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
inline bool IsAsciiDigit(QChar c) {
    return IsAsciiDigit(char32_t(c.unicode()));
}
