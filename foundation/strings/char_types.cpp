#include "foundation/strings/char_types.h"

#include <QChar>
#include <QString>

#include <array>

namespace {

bool IsLowerLetter(QChar::Category category) {
    return category == QChar::Letter_Lowercase;
}

bool IsUpperLetter(QChar::Category category) {
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
}

bool IsLineBreakOf(char32_t c, QChar::Category category) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool IsSpaceOf(char32_t c, QChar::Category category) {
    return c == 0x09 || category == QChar::Separator_Space || IsLineBreakOf(c, category);
}

bool IsPunctuationOf(QChar::Category category) {
    return category >= QChar::Punctuation_Connector && category <= QChar::Punctuation_Other;
}

bool IsSymbol(QChar::Category category) {
    return category >= QChar::Symbol_Math && category <= QChar::Symbol_Other;
}

bool IsControl(QChar::Category category) {
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

}  // namespace

// The sets are tried in a fixed order: a tab is white space before it is a
// control character.
CharType char_types_internal::ClassifyChar(char16_t c) {
    const QChar::Category category = QChar::category(char32_t(c));
    if (IsLowerLetter(category)) {
        return CharType::LowerCase;
    }
    if (IsUpperLetter(category)) {
        return CharType::UpperCase;
    }
    if (IsSpaceOf(c, category)) {
        return CharType::Space;
    }
    if (category == QChar::Number_DecimalDigit) {
        return CharType::Digit;
    }
    if (IsPunctuationOf(category) || IsSymbol(category)) {
        return CharType::Punctuation;
    }
    if (IsControl(category)) {
        return CharType::Control;
    }
    return CharType::Other;
}

std::array<CharType, 256> char_types_internal::MakeLowTable() {
    std::array<CharType, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = ClassifyChar(char16_t(c));
    }
    return table;
}

namespace {

// The platform's case mapping of the one-unit string, kept only when it stays
// one unit long.
char16_t SingleUnitCase(char16_t c, bool upper) {
    const QString one(QChar{c});
    const QString changed = upper ? one.toUpper() : one.toLower();
    return changed.size() == 1 ? changed.at(0).unicode() : c;
}

}  // namespace

char16_t UpperCaseChar(char16_t c) {
    if (c < u'a') {
        return c;
    }
    if (c <= u'z') {
        return char16_t(c - 32);
    }
    if (c <= 223) {
        return c;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return char16_t(c - 32);
    }
    return TypeOfChar(c) == CharType::LowerCase ? SingleUnitCase(c, true) : c;
}

char16_t LowerCaseChar(char16_t c) {
    if (c < u'A') {
        return c;
    }
    if (c <= u'Z') {
        return char16_t(c + 32);
    }
    if (c <= 191) {
        return c;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return char16_t(c + 32);
    }
    return TypeOfChar(c) == CharType::UpperCase ? SingleUnitCase(c, false) : c;
}

bool IsLineBreak(char32_t c) {
    return IsLineBreakOf(c, QChar::category(c));
}

bool IsSpace(char32_t c) {
    return c < 256 ? TypeOfChar(char16_t(c)) == CharType::Space : IsSpaceOf(c, QChar::category(c));
}

bool IsPunctuation(char32_t c) {
    return IsPunctuationOf(QChar::category(c));
}
