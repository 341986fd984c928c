/*
 * Turns a measure in EMU into text with integer arithmetic alone. FormatMeasureCore picks a row of
 * muSpecs, splits the magnitude into whole units and a rest in EMU, and hands both to one of the
 * writers, which append to a stack buffer and return its new end. Cutting decimals and adding the
 * label then move that same end before the string is made.
 */
#include "foundation/formatting/measure.h"

#include "foundation/environment/kernel_delegate.h"
#include "foundation/strings/char_types.h"
#include "foundation/strings/decimal_writer.h"

#include <numeric>

namespace {

constexpr int64_t kSixtyFourthsGrid = 28575;  // 1/32 inch

// rest is less than a foot, so inches runs from 0 to 11: 11887200 EMU is 1 foot with a rest of
// 914400, written 1'1".
char16_t* WriteFeetAndInches(char16_t* out, int64_t feet, int64_t rest) {
    const int64_t inches = rest / kEmuPerInch;
    const int64_t thousandths = rest % kEmuPerInch * 1000 / kEmuPerInch;
    out = WriteDecimal(out, feet);
    *out++ = u'\'';
    out = WriteDecimal(out, inches);
    if (thousandths != 0) {
        *out++ = u'.';
        out = WriteDecimal(out, thousandths / 100);
    }
    *out++ = u'"';
    return out;
}

// Writes "q n/d" (or "n/d") with the fraction rounded down to 1/32 inch when it
// is finer; returns null when the rounding leaves no fraction.
char16_t* WriteInchFraction(char16_t* out, int64_t whole, int64_t rest) {
    int64_t divisor = std::gcd(rest, int64_t{kEmuPerInch});
    // The divisor puts the fraction in lowest terms, so 1/3 inch is kept as it is. 10 pt is 127000
    // EMU or 5/36 inch, too fine: it drops to 114300, and the new divisor gives 1/8.
    if (kEmuPerInch / divisor > 32) {
        rest -= rest % kSixtyFourthsGrid;
        if (rest == 0) {
            return nullptr;
        }
        divisor = std::gcd(rest, int64_t{kEmuPerInch});
    }
    if (whole != 0) {
        out = WriteDecimal(out, whole);
        *out++ = u' ';
    }
    out = WriteDecimal(out, rest / divisor);
    *out++ = u'/';
    return WriteDecimal(out, kEmuPerInch / divisor);
}

char16_t* WriteDecimalForm(char16_t* out, int64_t whole, int64_t rest, const MeasureUnitSpec& units) {
    int64_t thousandths = rest * 1000 / units.factor;
    if (units.round) {
        // Rounds half up to hundredths. 996 becomes 1000, which is a full unit and has to be
        // carried into whole, or the text would end in a four-digit fraction.
        thousandths = (thousandths + 5) / 10 * 10;
        if (thousandths == 1000) {
            ++whole;
            thousandths = 0;
        }
    }
    out = WriteDecimal(out, whole);
    if (thousandths == 0) {
        return out;
    }
    *out++ = u'.';
    // Trailing zeros are divided away: 500 is written from 5, 250 from 25.
    if (thousandths % 100 == 0) {
        return WriteDecimal(out, thousandths / 100);
    }
    if (thousandths % 10 == 0) {
        return WriteDecimal(out, thousandths / 10, 2);
    }
    return WriteDecimal(out, thousandths, 3);
}

// Keeps at most `decimals` characters after the last ".".
char16_t* CutDecimals(char16_t* begin, char16_t* end, uint32_t decimals) {
    // Digits are cut, not rounded: 2.54 with one decimal gives 2.5. This runs before the label is
    // added, so the end is still the end of the number.
    for (char16_t* p = end; p != begin; --p) {
        if (p[-1] == u'.') {
            return end - p > static_cast<qsizetype>(decimals) ? p + decimals : end;
        }
    }
    return end;
}

}  // namespace

std::optional<int32_t> AppDistanceUnit() {
    const KLKernelDelegate* delegate = ApplicationDelegate();
    if (!delegate || !delegate->hasCurrentDistanceUnit()) {
        return std::nullopt;
    }
    return delegate->currentDistanceUnit();
}

int32_t ResolvedMeasureUnit(int32_t unit) {
    // The current unit's own code lies outside the table, so it must be replaced before the range
    // check. The check then covers the delegate's answer too.
    if (unit == kUnitCurrent) {
        unit = AppDistanceUnit().value_or(kUnitPoints);
    }
    // A code outside the table would read past it.
    return unit >= 0 && unit < static_cast<int32_t>(muSpecs.size()) ? unit : kUnitPoints;
}

QString FormatMeasureCore(Measure measure, uint32_t decimals, bool scalar, bool showUnits, int32_t unit) {
    if (measure == 0) {
        return QStringLiteral("0");
    }
    if (measure == kNoMeasure) {
        return QStringLiteral("-");
    }
    // 64 bits: the magnitude of INT32_MIN and the thousandths of a metre do not fit 32.
    const int64_t magnitude = measure < 0 ? -int64_t{measure} : int64_t{measure};
    int32_t row = kUnitPoints;
    bool labelAllowed = true;
    if (scalar || unit == kUnitPercent) {
        row = unit == kUnitPercent ? kUnitPercent : kUnitPoints;
        labelAllowed = unit == kUnitPercent;
    } else {
        row = ResolvedMeasureUnit(unit);
        // Small whole numbers of points read better as points.
        const bool smallWholePoints = magnitude % kEmuPerPoint == 0 && magnitude < 9 * kEmuPerPoint;
        // 8 pt asked for in inches is shown as 8 pt, not as 0.111 inch. The row changes before
        // units is read, so factor and label stay in step.
        if (row != kUnitPoints && row != kUnitPixels && smallWholePoints) {
            row = kUnitPoints;
        }
    }
    const MeasureUnitSpec& units = muSpecs[row];
    const int64_t whole = magnitude / units.factor;
    const int64_t rest = magnitude % units.factor;

    char16_t buffer[64];
    char16_t* const start = buffer;
    char16_t* end = start;
    if (measure < 0) {
        *end++ = u'-';
    }
    if (row == kUnitFeetAndInches) {
        end = WriteFeetAndInches(end, whole, rest);
    } else if (row == kUnitInchFractions && rest != 0) {
        char16_t* const fraction = WriteInchFraction(end, whole, rest);
        // On null nothing has been written yet, so the whole part can start at the same place.
        end = fraction ? fraction : WriteDecimal(end, whole);
    } else {
        end = WriteDecimalForm(end, whole, rest, units);
    }
    if (decimals != 0) {
        end = CutDecimals(start, end, decimals);
    }
    // The feet row must stay excluded: its label is empty, and front() needs a character.
    if (showUnits && labelAllowed && row != kUnitFeetAndInches) {
        if (TypeOfChar(units.label.front().unicode()) != CharType::Punctuation) {
            *end++ = u' ';
        }
        end = WriteText(end, units.label);
    }
    return StringFromBuffer(start, end);
}

QVariant NumberWithMeasure(Measure measure) {
    return QVariant::fromValue(measure);
}

Measure MeasureValue(const QVariant& number) {
    return static_cast<Measure>(number.toLongLong());
}
