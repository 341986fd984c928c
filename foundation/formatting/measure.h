#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

// A length as a count of EMU: 12,700 per point, 914,400 per inch, 360,000 per
// centimetre, so that all the usual units are whole numbers.
using Measure = int32_t;

inline constexpr Measure kNoMeasure = 0x7FFFFFFF;  // shown "-"
inline constexpr Measure kLargestMeasure = 0x7FFFFFFE;
inline constexpr int32_t kEmuPerPoint = 12700;
inline constexpr int32_t kEmuPerInch = 914400;

// Unit codes: indexes into muSpecs, plus the application's current distance unit.
enum MeasureUnit : int32_t {
    kUnitPoints = 0,
    kUnitInches = 1,
    kUnitInchFractions = 2,
    kUnitFeetAndInches = 3,
    kUnitMillimetres = 4,
    kUnitCentimetres = 5,
    kUnitMetres = 6,
    kUnitPercent = 7,
    kUnitPixels = 8,
    kUnitPicas = 9,
    kUnitEm = 10,
    kUnitEx = 11,
    kUnitCurrent = 13,
};

struct MeasureUnitSpec {
    QStringView label;
    uint32_t factor;  // EMU per unit
    bool round;       // shown to hundredths
};

inline constexpr std::array<MeasureUnitSpec, 12> muSpecs = {{
    {u"pt", 12700, true},
    {u"\"", 914400, false},
    {u"\"", 914400, false},
    {u"", 10972800, false},
    {u"mm", 36000, true},
    {u"cm", 360000, false},
    {u"m", 36000000, false},
    {u"%", 12700, true},
    {u"px", 9525, true},
    {u"pc", 152400, true},
    {u"em", 12700, true},
    {u"ex", 12700, true},
}};

// The application delegate's current distance unit, when it answers that
// request; nothing otherwise (points are used then).
std::optional<int32_t> AppDistanceUnit();
// The row of muSpecs a unit code is shown and read in: the current unit is the
// application's distance unit, else points; a code outside the table is points.
int32_t ResolvedMeasureUnit(int32_t unit);

// The text of a measure in a unit: "12 pt", "2.54 cm", "1 1/2\"", "1'1\"", "50%".
// decimals cuts the digits after the point (0: up to three); scalar shows a plain
// number of points without a label; showUnits appends the unit's label.
// 0 gives "0" and kNoMeasure "-".
QString FormatMeasureCore(Measure measure, uint32_t decimals, bool scalar, bool showUnits, int32_t unit);

// A measure boxed as a number, and back (the low 32 bits of its integer value).
QVariant NumberWithMeasure(Measure measure);
Measure MeasureValue(const QVariant& number);
