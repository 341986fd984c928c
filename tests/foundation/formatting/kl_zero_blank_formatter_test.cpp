/*
 * Checks a number formatter that shows zero as an empty field and reads an empty field back as
 * zero. Other numbers pass through the QLocale given to the constructor in both directions. Text
 * that is no number is refused with a message.
 */
#include "foundation/formatting/kl_zero_blank_formatter.h"

#include <gtest/gtest.h>

namespace {

TEST(KLZeroBlankFormatter, ZeroIsAnEmptyField) {
    const KLZeroBlankFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formatter.stringForObjectValue(0.0), QString());
    EXPECT_EQ(formatter.stringForObjectValue(0), QString());
    // Negative zero compares equal to 0.0 and must not show up as "-0".
    EXPECT_EQ(formatter.stringForObjectValue(-0.0), QString());
    // Starts away from 0 so that the check below proves the value was written.
    double value = 7.0;
    EXPECT_TRUE(formatter.getObjectValue(&value, QString(), nullptr));
    EXPECT_EQ(value, 0.0);
}

TEST(KLZeroBlankFormatter, OtherNumbersGoThroughTheLocale) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const KLZeroBlankFormatter formatter(german);
    // The shortest form adds no zeros: 12.5 is "12,5".
    EXPECT_EQ(formatter.stringForObjectValue(12.5),
              german.toString(12.5, 'f', QLocale::FloatingPointShortest));
    EXPECT_EQ(formatter.stringForObjectValue(12.5), QStringLiteral("12,5"));
    double value = 0.0;
    EXPECT_TRUE(formatter.getObjectValue(&value, QStringLiteral("12,5"), nullptr));
    EXPECT_DOUBLE_EQ(value, 12.5);
}

TEST(KLZeroBlankFormatter, TextThatIsNoNumberIsRefused) {
    const KLZeroBlankFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates));
    double value = 3.0;
    QString error;
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("12x"), &error));
    EXPECT_EQ(error, QStringLiteral("Invalid number"));
    // A refused text leaves the caller's value as it was.
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(formatter.stringForObjectValue(QStringLiteral("abc")), QString());
}

}  // namespace
