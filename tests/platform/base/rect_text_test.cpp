/*
 * Checks that a rectangle written as text reads back equal, and that text with missing numbers
 * still gives a rectangle.
 */
#include "platform/base/rect_text.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(RectText, WritesThePlatformFormAndReadsItBack) {
    const QRectF rect(100, -20.5, 640, 428);
    EXPECT_EQ(StringFromRect(rect), QStringLiteral("{{100, -20.5}, {640, 428}}"));
    EXPECT_EQ(RectFromString(StringFromRect(rect)), rect);
}

TEST(RectText, MissingOrUnreadableNumbersAreZero) {
    EXPECT_EQ(RectFromString(QStringLiteral("{{3, 4}}")), QRectF(3, 4, 0, 0));
    EXPECT_EQ(RectFromString(QStringLiteral("nothing")), QRectF());
    // The numbers are taken in order: 1e2 is read as 100, and the third pair is left out.
    EXPECT_EQ(RectFromString(QStringLiteral("{{1e2, 2}, {3, 4}, {5, 6}}")), QRectF(100, 2, 3, 4));
}

}  // namespace
