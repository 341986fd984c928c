#pragma once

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

// Characters 0-255 come from a table made once; the rest from the Unicode
// categories.
CharType TypeOfChar(char16_t c);

// Case of one unit. ASCII and Latin-1 letters are changed by arithmetic; other
// letters only when their other case is a single unit.
char16_t UpperCaseChar(char16_t c);
char16_t LowerCaseChar(char16_t c);
