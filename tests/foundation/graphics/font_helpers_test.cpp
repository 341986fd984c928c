/*
 * Checks text measuring and the default user font mostly by comparing results with each other,
 * since exact sizes depend on the installed fonts.
 */
#include "foundation/graphics/font_helpers.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace {

TEST(SizeOfTextInFont, NullTextMeasuresAsEmpty) {
    QFont font;
    font.setPixelSize(11);
    EXPECT_EQ(SizeOfTextInFont(QString(), font), SizeOfTextInFont(QStringLiteral(""), font));
    // The width is exactly 0 while the height stays positive, so a zero height cannot serve as the
    // sign of empty text.
    EXPECT_EQ(SizeOfTextInFont(QString(), font).width(), 0);
    EXPECT_GT(SizeOfTextInFont(QString(), font).height(), 0);
}

TEST(SizeOfTextInFont, LongerTextIsWiderAndBiggerFontsAreTaller) {
    QFont small;
    small.setPixelSize(11);
    QFont large;
    large.setPixelSize(22);
    const QSizeF shortText = SizeOfTextInFont(QStringLiteral("Show"), small);
    EXPECT_GT(SizeOfTextInFont(QStringLiteral("Show All"), small).width(), shortText.width());
    EXPECT_GT(SizeOfTextInFont(QStringLiteral("Show"), large).height(), shortText.height());
}

TEST(DefaultUserFontOfSize, KeepsTheFirstFamilyAtEverySize) {
    const QFont first = DefaultUserFontOfSize(12);
    const QFont second = DefaultUserFontOfSize(20);
    EXPECT_EQ(first.family(), second.family());
    // The size asked for is in points, unlike the pixel sizes set in the tests above.
    EXPECT_DOUBLE_EQ(first.pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(second.pointSizeF(), 20);
}

}  // namespace
