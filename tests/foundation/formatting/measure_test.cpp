/*
 * Checks how FormatMeasureCore writes a Measure in the different units, and how measures are boxed
 * in a QVariant. Tables of FormatCase rows run through ExpectFormats, which uses the plain
 * settings unless a test asks for a scalar or no unit. The current unit comes from the application
 * delegate, which is global state: the test that sets one has to clear it again.
 */
#include "foundation/formatting/measure.h"

#include "foundation/environment/kernel_delegate.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class DistanceUnitDelegate : public KLKernelDelegate {
  public:
    explicit DistanceUnitDelegate(int32_t unit) : unit_(unit) {}
    bool hasCurrentDistanceUnit() const override { return true; }
    int32_t currentDistanceUnit() const override { return unit_; }

  private:
    int32_t unit_;
};

struct FormatCase {
    Measure measure;
    int32_t unit;
    // 0 leaves the unit's own precision. A larger number can shorten it but not extend it: 127000
    // in centimetres is "0.35 cm" with 2 and still "0.352 cm" with 5.
    uint32_t decimals;
    const char* expected;
};

void ExpectFormats(const FormatCase& c, bool scalar = false, bool showUnits = true) {
    EXPECT_EQ(FormatMeasureCore(c.measure, c.decimals, scalar, showUnits, c.unit),
              QString::fromUtf8(c.expected))
        << c.measure << " in unit " << c.unit;
}

TEST(Measure, WritesPointsToHundredths) {
    // Points, pixels and picas are 12700, 9525 and 152400 units. The result is rounded: 25400 /
    // 9525 = 2.667 gives "2.67 px". Trailing zeros go, so 19050 is "1.5 pt". A small measure in em
    // is written in points instead.
    const FormatCase cases[] = {
        {12700, kUnitPoints, 0, "1 pt"},    {19050, kUnitPoints, 0, "1.5 pt"},
        {25273, kUnitPoints, 0, "1.99 pt"}, {25387, kUnitPoints, 0, "2 pt"},
        {-25387, kUnitPoints, 0, "-2 pt"},  {-6350, kUnitPoints, 0, "-0.5 pt"},
        {12827, kUnitPoints, 0, "1.01 pt"}, {1270000, kUnitPoints, 0, "100 pt"},
        {9525, kUnitPixels, 0, "1 px"},     {25400, kUnitPixels, 0, "2.67 px"},
        {152400, kUnitPicas, 0, "1 pc"},    {12700, kUnitEm, 0, "1 pt"},
        {127000, kUnitEm, 0, "10 em"},      {127000, kUnitEx, 0, "10 ex"},
    };
    for (const auto& c : cases) {
        ExpectFormats(c);
    }
}

TEST(Measure, WritesMetricUnitsToThousandths) {
    // Here the third decimal is cut, not rounded: 35999999 is one unit short of a metre and gives
    // "0.999 m". The small 25400 falls back to points, as in em.
    const FormatCase cases[] = {
        {360000, kUnitCentimetres, 0, "1 cm"},    {914400, kUnitCentimetres, 0, "2.54 cm"},
        {25400, kUnitCentimetres, 0, "2 pt"},     {127000, kUnitCentimetres, 0, "0.352 cm"},
        {127000, kUnitCentimetres, 2, "0.35 cm"}, {127000, kUnitCentimetres, 5, "0.352 cm"},
        {36000, kUnitMillimetres, 0, "1 mm"},     {36000000, kUnitMetres, 0, "1 m"},
        {35999999, kUnitMetres, 0, "0.999 m"},    {37800000, kUnitMetres, 0, "1.05 m"},
    };
    for (const auto& c : cases) {
        ExpectFormats(c);
    }
}

TEST(Measure, WritesInchesAsDecimalsFractionsOrFeet) {
    // The finest fraction is 1/32 inch, 914400 / 32 = 28575 units, and what is left over is
    // dropped: 14288 is just above half a step and still gives 0. Fractions are reduced, so 16/32
    // is written 1/2. In feet, 11887200 is 13 inches, which gives 1'1".
    const FormatCase cases[] = {
        {1371600, kUnitInches, 0, "1.5\""},
        {1371600, kUnitInchFractions, 0, "1 1/2\""},
        {457200, kUnitInchFractions, 0, "1/2\""},
        {914400 + 28575, kUnitInchFractions, 0, "1 1/32\""},
        {914400 + 28575 + 100, kUnitInchFractions, 0, "1 1/32\""},
        {14288, kUnitInchFractions, 0, "0\""},
        {1828800, kUnitInchFractions, 0, "2\""},
        {11887200, kUnitFeetAndInches, 0, "1'1\""},
        {11887200 + 457200, kUnitFeetAndInches, 0, "1'1.5\""},
        {-11887200, kUnitFeetAndInches, 0, "-1'1\""},
    };
    for (const auto& c : cases) {
        ExpectFormats(c);
    }
}

TEST(Measure, WritesPercentAndScalars) {
    ExpectFormats({635000, kUnitPercent, 0, "50%"});
    // Percent keeps its sign even as a scalar, unlike the units below.
    ExpectFormats({635000, kUnitPercent, 0, "50%"}, true);
    ExpectFormats({25400, kUnitPoints, 0, "2"}, true);
    ExpectFormats({25400, kUnitCentimetres, 0, "2"}, true);
    // Leaving the unit out gives the same number as a scalar: 25400 / 12700 = 2, not a length in
    // centimetres.
    ExpectFormats({25400, kUnitCentimetres, 0, "2"}, false, false);
}

TEST(Measure, ZeroAndNoValueReadTheSameInEveryUnit) {
    // 12 is left out because it is no known unit code; unknown codes have a test of their own
    // below.
    for (const int32_t unit : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
        EXPECT_EQ(FormatMeasureCore(0, 0, false, true, unit), QStringLiteral("0")) << unit;
        EXPECT_EQ(FormatMeasureCore(kNoMeasure, 0, false, true, unit), QStringLiteral("-")) << unit;
    }
}

// The magnitude of the most negative measure does not fit 32 bits, nor do the
// thousandths of the rest of a metre.
TEST(Measure, WritesTheExtremesWithoutOverflow) {
    // -2147483648 is 2348.5167 inches in magnitude; 0.5167 * 32 = 16.5 is cut to 16/32, which
    // gives "-2348 1/2" with the inch mark.
    const Measure most = std::numeric_limits<Measure>::min();
    const FormatCase cases[] = {
        {most, kUnitPoints, 0, "-169093.2 pt"},      {most, kUnitMetres, 0, "-59.652 m"},
        {most, kUnitPixels, 0, "-225457.6 px"},      {kLargestMeasure, kUnitMetres, 0, "59.652 m"},
        {most, kUnitFeetAndInches, 0, "-195'8.5\""}, {most, kUnitInchFractions, 0, "-2348 1/2\""},
    };
    for (const auto& c : cases) {
        ExpectFormats(c);
    }
}

TEST(Measure, CurrentUnitIsPointsUnlessTheApplicationNamesOne) {
    EXPECT_EQ(FormatMeasureCore(360000, 0, false, true, kUnitCurrent), QStringLiteral("28.35 pt"));
    // The delegates are locals that are handed over by address, so the last call of this test has
    // to clear the pointer before they go out of scope. The EXPECT checks in between do not return
    // early, so that call is reached even after a failure.
    DistanceUnitDelegate centimetres(kUnitCentimetres);
    SetApplicationDelegate(&centimetres);
    EXPECT_EQ(FormatMeasureCore(360000, 0, false, true, kUnitCurrent), QStringLiteral("1 cm"));
    EXPECT_EQ(FormatMeasureCore(25400, 0, false, true, kUnitCurrent), QStringLiteral("2 pt"));
    DistanceUnitDelegate unknown(12);
    // A delegate that names an unknown unit also ends up with points.
    SetApplicationDelegate(&unknown);
    EXPECT_EQ(FormatMeasureCore(12700, 0, false, true, kUnitCurrent), QStringLiteral("1 pt"));
    SetApplicationDelegate(nullptr);
}

TEST(Measure, UnknownUnitCodesAreWrittenInPoints) {
    EXPECT_EQ(FormatMeasureCore(127000, 0, false, true, 12), QStringLiteral("10 pt"));
    EXPECT_EQ(FormatMeasureCore(127000, 0, false, true, -1), QStringLiteral("10 pt"));
}

TEST(Measure, BoxesAsAnInteger) {
    EXPECT_EQ(MeasureValue(NumberWithMeasure(-914400)), -914400);
    // Only the low 32 bits are kept: 0x100000005 becomes 5.
    EXPECT_EQ(MeasureValue(QVariant::fromValue(qint64{0x100000005})), 5);
}

}  // namespace
