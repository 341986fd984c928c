/*
 * TypeOfChar puts a code point into exactly one class, from its Unicode category and the space,
 * punctuation and symbol tests above it. The case helpers instead take a single UTF-16 unit and go
 * through QString's case mapping.
 */
#pragma once

// Character classes and one-unit case changes for the string helpers, until
// the shared character-class service takes their place.

#include <QChar>
#include <QString>

#include <cstdint>

namespace string_chars {

enum CharClass : int32_t {
    kOther = 0,
    kUpperLetter = 1,
    kLowerLetter = 2,
    kDigit = 3,
    kSpace = 4,        // white space or line break
    kPunctuation = 5,  // punctuation or symbol
    kControl = 6,
};

inline bool IsLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab and most line breaks are control characters in Unicode, so the category test alone would
// miss them; it does take in the no-break space.
inline bool IsSpace(char32_t c) {
    return c == '\t' || IsLineBreak(c) || QChar::category(c) == QChar::Separator_Space;
}

inline bool IsPunctuation(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
            return true;
        default:
            return false;
    }
}

inline bool IsSymbol(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            return false;
    }
}

inline CharClass TypeOfChar(char32_t c) {
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Letter_Lowercase) {
        return kLowerLetter;
    }
    // Titlecase letters, such as U+01C5, count as upper case.
    if (category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase) {
        return kUpperLetter;
    }
    // Has to come before the control test at the end, which would otherwise claim tab and line
    // feed.
    if (IsSpace(c)) {
        return kSpace;
    }
    if (category == QChar::Number_DecimalDigit) {
        return kDigit;
    }
    if (IsPunctuation(c) || IsSymbol(c)) {
        return kPunctuation;
    }
    // Letters without case, such as Chinese characters, end as kOther, as do combining marks and
    // numbers that are not decimal digits.
    return category == QChar::Other_Control || category == QChar::Other_Format ? kControl : kOther;
}

// The other case of one unit when that is again one unit, else the unit.
inline char16_t LowerCaseChar(char16_t c) {
    const QString lower = QString(QChar(c)).toLower();
    return lower.size() == 1 ? lower[0].unicode() : c;
}

inline char16_t UpperCaseChar(char16_t c) {
    // The mapping can grow the text: U+00DF becomes "SS", two units, so it is returned unchanged.
    const QString upper = QString(QChar(c)).toUpper();
    return upper.size() == 1 ? upper[0].unicode() : c;
}

}  // namespace string_chars
