#include "foundation/strings/char_types.h"

#include <gtest/gtest.h>

namespace {

TEST(CharTypes, ClassesOfCharacters) {
    const struct {
        char16_t c;
        CharType expected;
    } cases[] = {
        {u'a', CharType::LowerCase},   {u'A', CharType::UpperCase},   {u' ', CharType::Space},
        {u'\t', CharType::Space},      {u'\n', CharType::Space},      {0x00A0, CharType::Space},
        {0x2028, CharType::Space},     {u'7', CharType::Digit},       {0x0663, CharType::Digit},
        {u',', CharType::Punctuation}, {u'+', CharType::Punctuation}, {u'"', CharType::Punctuation},
        {u'$', CharType::Punctuation}, {0x0001, CharType::Control},   {0x007F, CharType::Control},
        {0x00AD, CharType::Control},   {0x00E9, CharType::LowerCase}, {0x03A9, CharType::UpperCase},
        {0x01C5, CharType::UpperCase}, {0x4E00, CharType::Other},     {0xD800, CharType::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypeOfChar(c.c), c.expected) << std::hex << int(c.c);
    }
}

TEST(CharTypes, UpperCase) {
    const std::pair<char16_t, char16_t> cases[] = {
        {u'z', u'Z'},     {u'a', u'A'},     {u'A', u'A'},     {u'{', u'{'},
        {0x00E9, 0x00C9}, {0x00F7, 0x00F7}, {0x00DF, 0x00DF}, {0x00FF, 0x0178},
        {0x03B1, 0x0391}, {u'5', u'5'},     {0x0149, 0x0149},  // its upper case is two units
    };
    for (const auto& [c, expected] : cases) {
        EXPECT_EQ(UpperCaseChar(c), expected) << std::hex << int(c);
    }
}

TEST(CharTypes, LowerCase) {
    const std::pair<char16_t, char16_t> cases[] = {
        {u'Z', u'z'},     {u'@', u'@'},     {u'[', u'['},     {0x00C9, 0x00E9}, {0x00D7, 0x00D7},
        {0x00DF, 0x00DF}, {0x0391, 0x03B1}, {0x0130, 0x0130}, {0x0178, 0x00FF}, {0x00BF, 0x00BF},
    };
    for (const auto& [c, expected] : cases) {
        EXPECT_EQ(LowerCaseChar(c), expected) << std::hex << int(c);
    }
}

}  // namespace
