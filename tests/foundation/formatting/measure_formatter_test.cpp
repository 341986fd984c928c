/*
 * Checks how KLMeasureFormatter turns typed text into a Measure and a Measure back into text.
 * Tables of ReadCase rows go through ExpectReads, which compares either the value read or the
 * error message. The formatter's preferred unit decides what a bare number means and which
 * notations are accepted, while its range and scalar settings are applied on top. FormatterIn
 * builds a formatter that differs from the default only in that unit.
 */
#include "foundation/formatting/measure_formatter.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* text;
    // Rows that expect an error put 0 here, and it is not compared.
    Measure expected;  // when error is null
    const char* error;
};

void ExpectReads(const KLMeasureFormatter& formatter, const ReadCase& c) {
    QVariant value;
    QString error;
    const bool ok = formatter.getObjectValue(&value, QString::fromUtf8(c.text), &error);
    if (c.error) {
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
    } else {
        // ASSERT leaves only this helper, so the value is not looked at after a failed read and
        // the caller goes on with its next row.
        ASSERT_TRUE(ok) << c.text << ": " << error.toStdString();
        EXPECT_EQ(MeasureValue(value), c.expected) << c.text;
    }
}

KLMeasureFormatter FormatterIn(int32_t unit) {
    KLMeasureFormatter formatter;
    formatter.setPreferredUnit(unit);
    return formatter;
}

TEST(MeasureFormatter, ReadsUnitsFractionsAndDecimals) {
    const KLMeasureFormatter formatter = FormatterIn(kUnitCentimetres);
    // A bare number takes the preferred unit: 2.54 * 360000 = 914400. An unknown word falls back
    // to points, so "12 furlongs" is 12 * 12700 = 152400. Results are cut to whole units, which
    // turns a long 0.333 into 119999 and not 120000. A second number after a space is a numerator,
    // so "1 1" fails for want of a denominator. The foot mark is refused in this unit.
    const ReadCase cases[] = {
        {"2.54 cm", 914400, nullptr},
        {"2.54", 914400, nullptr},
        {"1 in", 914400, nullptr},
        {"1 IN", 914400, nullptr},
        {"1\"", 914400, nullptr},
        {"12 pt", 152400, nullptr},
        {"12pt", 152400, nullptr},
        {"  12 \t PT ", 152400, nullptr},
        {"1/2 in", 457200, nullptr},
        {"1 1/2 in", 1371600, nullptr},
        {"3/2 in", 1371600, nullptr},
        {"10 mm", 360000, nullptr},
        {"1 m", 36000000, nullptr},
        {"12 furlongs", 152400, nullptr},
        {"", 0, nullptr},
        {"-", kNoMeasure, nullptr},
        {".5", 180000, nullptr},
        {"1.", 360000, nullptr},
        {"0.3333333333333333333333333333", 119999, nullptr},
        {"1/0", 0, "Denominator is zero."},
        {"1 1/", 0, "Denominator is zero."},
        {"1 1", 0, "Denominator is zero."},
        {"1 0/2", 0, "Illegal character in number."},
        {"abc", 0, "Illegal character in number."},
        {"1.2.3", 0, "Illegal character in number."},
        {"1x5", 0, "Illegal character in number."},
        {"12 %", 0, "Illegal character in number."},
        {"5'6", 0, "Illegal character in number."},
    };
    for (const auto& c : cases) {
        ExpectReads(formatter, c);
    }
}

TEST(MeasureFormatter, ReadsFeetAndInchesInInchUnits) {
    const KLMeasureFormatter formatter = FormatterIn(kUnitInches);
    // Feet and inches are added up first: 5'6 is 66 inches, 66 * 914400 = 60350400. After a foot
    // mark the inches must stay below 12, and zero feet are refused.
    const ReadCase cases[] = {
        {"5'6", 60350400, nullptr},
        {"5'6\"", 60350400, nullptr},
        {"5'", 54864000, nullptr},
        {"1'6 1/2", 16916400, nullptr},
        {"1'12", 0, "Illegal character in number."},
        {"0'6", 0, "Illegal character in number."},
    };
    for (const auto& c : cases) {
        ExpectReads(formatter, c);
    }
}

// Digit runs, numerators times factors and whole parts times factors are all
// wider than 32 bits on the way.
TEST(MeasureFormatter, RefusesNumbersTooLargeForAMeasure) {
    const KLMeasureFormatter formatter = FormatterIn(kUnitMetres);
    // One metre is 36000000 units. 59.6523235 gives 2147483646, and one more unit is the value
    // that stands for no measure, so the next row is refused. 4294967297 is 2^32 + 1: kept in 32
    // bits it would become 1 and pass as one metre.
    const ReadCase cases[] = {
        {"59.65", 2147400000, nullptr},
        {"59.6523235", 2147483646, nullptr},
        {"59.6523236", 0, "Number is too large."},
        {"60", 0, "Number is too large."},
        {"4294967297", 0, "Number is too large."},
        {"99999999999999999999999999", 0, "Number is too large."},
        {"1 99999999999/100000000000", 71999999, nullptr},
        {"100000000000/100000000000", 36000000, nullptr},
        {"1/99999999999999999999", 0, "Number is too large."},
    };
    for (const auto& c : cases) {
        ExpectReads(formatter, c);
    }
}

TEST(MeasureFormatter, ChecksTheRange) {
    KLMeasureFormatter formatter = FormatterIn(kUnitPoints);
    // The minimum is 0 until one is set, so negative input fails by default.
    ExpectReads(formatter, {"-1", 0, "Value is smaller than the minimum of 0."});
    formatter.setMinimum(-254000);
    formatter.setMaximum(914400);
    ExpectReads(formatter, {"-1", -12700, nullptr});
    // The message writes the limit in the preferred unit: -254000 / 12700 = -20 pt.
    ExpectReads(formatter, {"-21", 0, "Value is smaller than the minimum of -20 pt."});
    ExpectReads(formatter, {"1.1 in", 0, "Value is larger than the maximum of 72 pt."});
    // A lone minus sign means no value and is accepted although a range is set.
    ExpectReads(formatter, {"-", kNoMeasure, nullptr});
    EXPECT_EQ(formatter.minimumString(), QStringLiteral("-20 pt"));
    EXPECT_EQ(formatter.maximumString(), QStringLiteral("72 pt"));
}

TEST(MeasureFormatter, ScalarsTakeNoUnit) {
    KLMeasureFormatter formatter = FormatterIn(kUnitCentimetres);
    formatter.setScalar(true);
    // A scalar counts in steps of 12700 whatever the preferred unit, so 2 is 25400 and not two
    // centimetres.
    ExpectReads(formatter, {"2", 25400, nullptr});
    ExpectReads(formatter, {"2 pt", 0, "Illegal character in number."});
    EXPECT_EQ(formatter.stringForObjectValue(25400), QStringLiteral("2"));
}

TEST(MeasureFormatter, PercentTakesNoSign) {
    const KLMeasureFormatter formatter = FormatterIn(kUnitPercent);
    // One percent is stored as 12700, so 50% is 635000, with or without the sign typed.
    ExpectReads(formatter, {"50%", 635000, nullptr});
    ExpectReads(formatter, {"50", 635000, nullptr});
    ExpectReads(formatter, {"-5", 0, "Illegal character in number."});
    EXPECT_EQ(formatter.stringForObjectValue(635000), QStringLiteral("50%"));
}

TEST(MeasureFormatter, ShowsValuesThatHaveAnIntegerValue) {
    const KLMeasureFormatter formatter = FormatterIn(kUnitCentimetres);
    EXPECT_EQ(formatter.stringForObjectValue(NumberWithMeasure(914400)), QStringLiteral("2.54 cm"));
    // Text that holds an integer is accepted as a count of units: 360000 is one centimetre.
    EXPECT_EQ(formatter.stringForObjectValue(QStringLiteral("360000")), QStringLiteral("1 cm"));
    // An invalid QVariant gives no result at all, which differs from an empty string.
    EXPECT_FALSE(formatter.stringForObjectValue(QVariant()).has_value());
    EXPECT_FALSE(formatter.attributedStringForObjectValue(QVariant(), QTextCharFormat()).has_value());
    const auto attributed = formatter.attributedStringForObjectValue(360000, QTextCharFormat());
    // The optional is dereferenced next, so the test must stop here if it is empty.
    ASSERT_TRUE(attributed.has_value());
    EXPECT_EQ(attributed->text, QStringLiteral("1 cm"));
}

}  // namespace
