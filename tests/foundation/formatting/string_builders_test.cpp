/*
 * Checks two string helpers: one builds a string from a printf-like format that also takes %@ for
 * strings, the other appends a counted run of UTF-16 units.
 */
#include "foundation/formatting/string_builders.h"

#include <gtest/gtest.h>

namespace {

TEST(NewStringWithFormat, FormatsByTheTable) {
    // The rules differ from those of FormatString: a width pads on the left unless a minus is
    // given, %x is lower case, %o has no leading zeros, and 12.345 is rounded to 12.35. Arguments
    // may be picked by position, and * takes the width from the arguments.
    EXPECT_EQ(NewStringWithFormat(u"NSToolbar Configuration %@", QStringLiteral("B3A0")),
              QStringLiteral("NSToolbar Configuration B3A0"));
    EXPECT_EQ(NewStringWithFormat(u"%d-%02d-%02d %02d:%02d", 2024, 3, 7, 9, 5),
              QStringLiteral("2024-03-07 09:05"));
    EXPECT_EQ(NewStringWithFormat(u"%@-%d.%@", QStringLiteral("a"), 12, QStringLiteral("png")),
              QStringLiteral("a-12.png"));
    EXPECT_EQ(NewStringWithFormat(u"%lu bytes", uint64_t{4194304}), QStringLiteral("4194304 bytes"));
    EXPECT_EQ(NewStringWithFormat(u"%.2f%%", 12.345), QStringLiteral("12.35%"));
    EXPECT_EQ(NewStringWithFormat(u"%5s|%-5s|", "ab", "cd"), QStringLiteral("   ab|cd   |"));
    EXPECT_EQ(NewStringWithFormat(u"%x %X %o", 255, 255, 8), QStringLiteral("ff FF 10"));
    EXPECT_EQ(NewStringWithFormat(u"%2$@ %1$@", QStringLiteral("world"), QStringLiteral("hello")),
              QStringLiteral("hello world"));
    EXPECT_EQ(NewStringWithFormat(u"%*d", 4, 7), QStringLiteral("   7"));
    EXPECT_EQ(NewStringWithFormat(u"%c", 0x263A), QString(QChar(0x263A)));
}

TEST(NewStringWithFormat, MissingArgumentsAndBrokenConversionsDoNotFail) {
    // A missing argument reads as empty text or 0, and a broken conversion stays in the text as
    // written.
    EXPECT_EQ(NewStringWithFormat(u"%@ and %d"), QStringLiteral(" and 0"));
    EXPECT_EQ(NewStringWithFormat(u"50%"), QStringLiteral("50%"));
    EXPECT_EQ(NewStringWithFormat(u"%k"), QStringLiteral("%k"));
}

TEST(AppendCharactersToString, AppendsCountUnitsAndNothingForZero) {
    QString text = QStringLiteral("ab");
    const char16_t units[] = u"cdef";
    AppendCharactersToString(&text, units, 0);
    EXPECT_EQ(text, QStringLiteral("ab"));
    // The count decides where copying ends, not the terminator, so "ef" is left out.
    AppendCharactersToString(&text, units, 2);
    EXPECT_EQ(text, QStringLiteral("abcd"));
}

}  // namespace
