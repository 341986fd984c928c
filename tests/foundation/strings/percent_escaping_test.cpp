/*
 * Runs a table of plain texts through the percent encoder under its two switches, decodes each
 * result again, then feeds the decoder input that must be refused. The decoder's result is
 * optional, so a refusal is nullopt and stays distinct from an empty text.
 */
#include "foundation/strings/percent_escaping.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEscaping, EscapesEverythingButTheSafeAsciiCharacters) {
    const struct {
        QString text;
        bool periods;
        bool returns;
        const char* escaped;
    } cases[] = {
        {QStringLiteral("a.b c"), true, true, "a%2Eb%20c"},
        {QStringLiteral("a.b c"), false, true, "a.b%20c"},
        {QStringLiteral("A-z_0~9"), true, true, "A-z_0~9"},
        {QStringLiteral("a\nb"), true, false, "a\nb"},
        {QStringLiteral("a\nb"), true, true, "a%0Ab"},
        {QStringLiteral("100%/+="), true, true, "100%25%2F%2B%3D"},
        {QStringLiteral("caf\u00E9"), true, true, "caf%C3%A9"},
        {QStringLiteral("\u20AC5"), true, true, "%E2%82%AC5"},
        {QStringLiteral("\U0001F600"), true, true, "%F0%9F%98%80"},
        {QString(), true, true, ""},
    };
    for (const auto& c : cases) {
        const QString escaped = encodeIncludingPeriods(c.text, c.periods, c.returns);
        EXPECT_EQ(escaped, QString::fromUtf8(c.escaped)) << c.text.toStdString();
        // The way back holds even where the line break was left raw, because the decoder passes
        // unescaped characters through.
        EXPECT_EQ(decode(escaped), c.text) << c.escaped;
    }
}

TEST(PercentEscaping, DecodingRefusesMalformedEscapesAndBadUtf8) {
    EXPECT_EQ(decode(QStringLiteral("caf%c3%a9")), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(decode(QStringLiteral("caf\u00E9%20")), QStringLiteral("caf\u00E9 "));
    EXPECT_EQ(decode(QStringLiteral("%EF%BB%BFa")), QStringLiteral("\uFEFFa"));
    // In order: three broken escapes, a three-byte sequence cut short, a byte UTF-8 has no use
    // for, an overlong slash and an encoded surrogate.
    for (const char* bad : {"%", "%2", "a%G0", "%E2%82", "%FF", "%C0%AF", "%ED%A0%80"}) {
        EXPECT_EQ(decode(QString::fromUtf8(bad)), std::nullopt) << bad;
    }
}

}  // namespace
