/*
 * Pins down how text that is only partly a number is read: the leading number counts, what follows
 * it is ignored, and text without one gives zero or false.
 */
#include "platform/base/lenient_number.h"

#include <gtest/gtest.h>

#include <QString>

#include <limits>

namespace {

// Values beyond the range of int64_t must stop at the nearest limit instead of wrapping, on both
// the positive and the negative side.
TEST(LenientNumber, IntegersReadLikeThePlatform) {
    const struct {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"12x", 12},
        {"  -7", -7},
        {"+3", 3},
        {"x", 0},
        {"", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"99999999999999999999", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LenientInteger(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// Leading zeros don't settle the answer: "007" is true through its 7, while " -0" has nothing but
// zero after blank and sign.
TEST(LenientNumber, BooleansReadLikeThePlatform) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"YES", true}, {"yes", true}, {"true", true}, {"1", true},      {"007", true},
                 {"NO", false}, {"0", false},  {"", false},    {"false", false}, {" -0", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(LenientBool(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(LenientNumber, DoublesStopAtTheFirstOtherCharacter) {
    EXPECT_DOUBLE_EQ(LenientDouble(QStringLiteral(" 2.5kg")), 2.5);
    EXPECT_DOUBLE_EQ(LenientDouble(QStringLiteral("1e3x")), 1000.0);
    // An exponent mark without digits is not part of the number, so "1e" reads as 1.
    EXPECT_DOUBLE_EQ(LenientDouble(QStringLiteral("1e")), 1.0);
    EXPECT_DOUBLE_EQ(LenientDouble(QStringLiteral("abc")), 0.0);
}

}  // namespace
