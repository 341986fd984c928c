/*
 * Pins down the packed colour word: opacity in percent in the top byte (0x64 is 100), then blue,
 * green and red, with red lowest. Conversions to and from QColor and text are checked against
 * fixed words and then as round trips. The rest covers lightening, the kept grays, the link colour
 * and the QVariant box.
 */
#include "foundation/graphics/kolor.h"

#include "platform/look/system_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(Kolor, FromColor) {
    EXPECT_EQ(KolorFromColor(QColor(255, 0, 0)), 0x640000FFu);
    // An invalid colour and one whose opacity comes to less than one percent (0.004 is 0.4
    // percent) give the same word.
    EXPECT_EQ(KolorFromColor(QColor()), kNoKolor);
    EXPECT_EQ(KolorFromColor(QColor::fromRgbF(1, 1, 1, 0.004f)), kNoKolor);
    EXPECT_EQ(KolorFromColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), 0x647F7F7Fu);  // truncated components
    EXPECT_EQ(KolorFromColor(QColor::fromHsv(120, 255, 255)), 0x6400FF00u);      // converted to sRGB
}

TEST(Kolor, ToColor) {
    // Opacity 0 and opacities above 100 (0x65 is 101) read as transparent, whatever the colour
    // bytes hold.
    for (const Kolor word : {0x00FFFFFFu, 0x65000000u, 0xFFFFFFFFu, 0x80FFFFFFu}) {
        EXPECT_EQ(ColorFromKolor(word), QColor(Qt::transparent)) << std::hex << word;
    }
    const QColor color = ColorFromKolor(0x64FF8000);
    EXPECT_EQ(color.spec(), QColor::Rgb);
    EXPECT_EQ(color.red(), 0);
    EXPECT_EQ(color.green(), 128);
    EXPECT_EQ(color.blue(), 255);
    EXPECT_EQ(color.alphaF(), 1.0f);
    // 0x32 is 50 percent; the tolerance allows for the 16-bit steps in which QColor stores it.
    EXPECT_NEAR(ColorFromKolor(0x32000000).alphaF(), 0.5, 1e-4);
}

// QColor keeps 16-bit components, so a truncated opacity would come back one
// percent lower for many values (49 % as 48 %).
TEST(Kolor, EveryUsableWordSurvivesTheRoundTrip) {
    for (uint32_t opacity = 1; opacity <= 100; ++opacity) {
        for (const uint32_t rgb : {0x000000u, 0x804020u, 0xFFFFFFu, 0x4DF5F5u, 0x010203u}) {
            const Kolor word = opacity << 24 | rgb;
            EXPECT_EQ(KolorFromColor(ColorFromKolor(word)), word) << std::hex << word;
        }
    }
}

TEST(Kolor, Lighten) {
    EXPECT_EQ(LightenKolor(0x64000000), 0x64404040u);
    EXPECT_EQ(LightenKolor(0x64FFFFFF), 0x64FFFFFFu);
    // Each component gains 0x40 and stops at 0xFF: 0x10 becomes 0x50, while 0xC0 and 0xF0 both
    // reach the limit. The opacity 0x32 is untouched.
    EXPECT_EQ(LightenKolor(0x3210C0F0), 0x3250FFFFu);
}

TEST(Kolor, GraysAreMadeOnceAndKept) {
    // Index 0 and the index past the last gray, 8, both give a transparent colour.
    EXPECT_EQ(GrayColor(0).alpha(), 0);
    EXPECT_EQ(GrayColor(1), QColor(255, 255, 255));
    EXPECT_EQ(GrayColor(2), QColor(224, 224, 224));
    EXPECT_EQ(GrayColor(6), QColor(32, 32, 32));
    EXPECT_EQ(GrayColor(7), QColor(0, 0, 0));
    EXPECT_EQ(&GrayColor(4), &GrayColor(4));
    EXPECT_EQ(GrayColor(8), QColor(Qt::transparent));
}

TEST(Kolor, LinkColorFollowsTheAppearance) {
    EXPECT_EQ(LinkColor(false), NamedSystemColor(SystemColorRole::Link, false));
    EXPECT_EQ(LinkColor(true), NamedSystemColor(SystemColorRole::Link, true));
    EXPECT_NE(LinkColor(false), LinkColor(true));
}

TEST(Kolor, FromString) {
    // Without a fourth part the opacity is 100. Of a part above 255 only the low byte stays: 300
    // is 0x12C and leaves 0x2C.
    const std::pair<const char*, Kolor> cases[] = {
        {"{245, 245, 77}", 0x644DF5F5}, {"{245, 245, 77, 50}", 0x324DF5F5},
        {"{1, 2}", kNoKolor},           {"{}", kNoKolor},
        {"{300, 0, 0}", 0x6400002C},    {"{10,20,30,40,50}", kNoKolor},  // one part: no ", " between
        {"[10, 20, 30]", 0x641E140A},                                    // the brackets are not checked
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(KolorFromString(QString::fromLatin1(text)), expected) << text;
    }
}

TEST(Kolor, StringFormReadsBack) {
    // An opacity of 100 is not written out; any other follows as the fourth part.
    EXPECT_EQ(StringFromKolor(0x644DF5F5), QStringLiteral("{245, 245, 77}"));
    EXPECT_EQ(StringFromKolor(0x324DF5F5), QStringLiteral("{245, 245, 77, 50}"));
    for (const Kolor word : {0x64000000u, 0x01FFFFFFu, 0x3210C0F0u}) {
        EXPECT_EQ(KolorFromString(StringFromKolor(word)), word);
    }
}

TEST(Kolor, Boxed) {
    EXPECT_EQ(kolorValue(valueWithKolor(0x3210C0F0)), 0x3210C0F0u);
    // A plain number is not taken for a boxed colour, even with the same bits, and reads as black.
    EXPECT_EQ(kolorValue(QVariant(0x3210C0F0u)), kBlackKolor);
    EXPECT_EQ(kolorValue(QVariant()), kBlackKolor);
}

}  // namespace
