/*
 * Reads typed lengths into EMU and writes measures back as text under the formatter's settings.
 * getObjectValue tidies the text and hands it to ReadMeasureText, which takes off the minus sign
 * and the unit suffix, reads the number into a TypedNumber and multiplies it by the unit's factor.
 * The suffix goes before the number because it can change the unit that a feet mark is checked
 * against. The first MeasureFault ends the reading and becomes the error text; the range check
 * comes last.
 */
#include "foundation/formatting/measure_formatter.h"

#include "foundation/strings/char_types.h"
#include "foundation/strings/string_helpers.h"
#include "foundation/strings/text_cleanup.h"

#include <QChar>

namespace {

enum class MeasureFault { None, IllegalCharacter, ZeroDenominator, TooLarge };

QString FaultText(MeasureFault fault) {
    switch (fault) {
        case MeasureFault::IllegalCharacter:
            return QStringLiteral("Illegal character in number.");
        case MeasureFault::ZeroDenominator:
            return QStringLiteral("Denominator is zero.");
        case MeasureFault::TooLarge:
            return QStringLiteral("Number is too large.");
        case MeasureFault::None:
            break;
    }
    return QString();
}

// A typed length before its unit is applied: whole + numerator / denominator units.
struct TypedNumber {
    int64_t whole = 0;
    int64_t numerator = 0;
    // With numerator 0 over 1, a number without a fraction needs no special case in
    // MeasureOfNumber.
    int64_t denominator = 1;
};

// Fraction digits past these cannot change a whole number of EMU.
constexpr int kMaxFractionDigits = 18;

// Format characters (zero-width spaces, soft hyphens, direction marks) mean
// nothing in a length, and the shared tidying keeps them for prose: they go
// first, so that a zero-width space before "cm" does not hide the unit.
QString WithoutFormatCharacters(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format) {
            result.append(c);
        }
    }
    return result;
}

// Reads the digits at *i; false when their value does not fit 64 bits.
bool ReadDigitRun(QStringView s, qsizetype* i, int64_t* value) {
    // Without a digit at *i this succeeds with 0, which lets ".5" have a whole part of 0. Callers
    // that need a digit must test for it themselves.
    int64_t result = 0;
    for (; *i < s.size() && IsAsciiDigit(s[*i]); ++*i) {
        const int digit = s[*i].unicode() - u'0';
        if (__builtin_mul_overflow(result, 10, &result) || __builtin_add_overflow(result, digit, &result)) {
            return false;
        }
    }
    *value = result;
    return true;
}

// Builds a fraction over a power of ten: "25" gives 25/100. Digits after the eighteenth are still
// checked but no longer counted, which keeps both numbers within 64 bits. Nothing after the point,
// as in "5.", adds 0.
MeasureFault ReadDecimals(QStringView s, TypedNumber* n) {
    int count = 0;
    for (const QChar c : s) {
        if (!IsAsciiDigit(c)) {
            return MeasureFault::IllegalCharacter;
        }
        if (count < kMaxFractionDigits) {
            n->numerator = n->numerator * 10 + (c.unicode() - u'0');
            n->denominator *= 10;
            ++count;
        }
    }
    return MeasureFault::None;
}

// The digits must reach the end of the text. A missing denominator, as in "1/", reads as 0 and so
// gets the same fault as a typed 0.
MeasureFault ReadDenominator(QStringView s, TypedNumber* n) {
    qsizetype i = 0;
    if (!ReadDigitRun(s, &i, &n->denominator)) {
        return MeasureFault::TooLarge;
    }
    if (i != s.size()) {
        return MeasureFault::IllegalCharacter;
    }
    return n->denominator == 0 ? MeasureFault::ZeroDenominator : MeasureFault::None;
}

// "n/d" after the whole part and a space; n must not be 0.
MeasureFault ReadFraction(QStringView s, TypedNumber* n) {
    qsizetype i = 0;
    if (!ReadDigitRun(s, &i, &n->numerator)) {
        return MeasureFault::TooLarge;
    }
    // Also catches text without a digit after the space, since that reads as 0.
    if (n->numerator == 0) {
        return MeasureFault::IllegalCharacter;
    }
    // A second number without a slash, as in "1 2", counts as having no denominator.
    if (i == s.size()) {
        return MeasureFault::ZeroDenominator;
    }
    if (s[i] != u'/') {
        return MeasureFault::IllegalCharacter;
    }
    return ReadDenominator(s.sliced(i + 1), n);
}

// Feet after a "'" become inches; only length units that know feet accept them.
MeasureFault ReadInches(QStringView s, qsizetype* i, int32_t* unit, TypedNumber* n) {
    // A whole part of 0 also means that no feet were typed before the mark. The unit is the one
    // from the suffix or, without a suffix, the preferred one, so 5'6 is refused when the
    // preferred unit is centimetres.
    if (n->whole == 0 || *unit < kUnitInches || *unit > kUnitFeetAndInches) {
        return MeasureFault::IllegalCharacter;
    }
    *unit = kUnitInches;
    ++*i;
    int64_t inches = 0;
    // Twelve inches or more would be another foot, so 5'12 is refused. Having no digits after the
    // mark counts as 0 inches.
    if (!ReadDigitRun(s, i, &inches) || inches > 11) {
        return MeasureFault::IllegalCharacter;
    }
    // From here on the number is in inches: 5'6 becomes 5 * 12 + 6 = 66.
    if (__builtin_mul_overflow(n->whole, 12, &n->whole)) {
        return MeasureFault::TooLarge;
    }
    n->whole += inches;
    return MeasureFault::None;
}

MeasureFault ReadNumber(QStringView s, int32_t* unit, TypedNumber* n) {
    qsizetype i = 0;
    if (!ReadDigitRun(s, &i, &n->whole)) {
        return MeasureFault::TooLarge;
    }
    if (i < s.size() && s[i] == u'\'') {
        if (const MeasureFault fault = ReadInches(s, &i, unit, n); fault != MeasureFault::None) {
            return fault;
        }
    }
    // Feet and inches may still be followed by a fraction: 5'6 1/2 goes on from 66 and ends as 66
    // 1/2 inches.
    if (i == s.size()) {
        return MeasureFault::None;
    }
    const QChar c = s[i];
    const QStringView rest = s.sliced(i + 1);
    if (c == u'.') {
        return ReadDecimals(rest, n);
    }
    if (c == u' ') {
        return ReadFraction(rest, n);
    }
    if (c == u'/') {
        // The digits already read turn out to be the numerator: "3/4" moves 3 there and leaves a
        // whole part of 0.
        n->numerator = n->whole;
        n->whole = 0;
        return ReadDenominator(rest, n);
    }
    return MeasureFault::IllegalCharacter;
}

MeasureFault UnitOfSuffix(QStringView suffix, bool scalar, int32_t preferredUnit, int32_t* unit) {
    // A scalar field takes a bare number; only a percent field may carry a suffix as well.
    if (scalar && preferredUnit != kUnitPercent) {
        return MeasureFault::IllegalCharacter;
    }
    // "in" is not a label in muSpecs, so the table search below would not find it.
    if (isFuzzyEqualToString(suffix, u"in")) {
        *unit = kUnitInches;
        return MeasureFault::None;
    }
    if (suffix == u"'") {
        *unit = kUnitFeetAndInches;
        return MeasureFault::None;
    }
    *unit = kUnitPoints;
    // The first matching row wins, so a double quote gives inches and not inch fractions; both
    // have the same factor. The empty feet label is passed over, and points stand when no label
    // matches.
    for (int32_t row = 0; row < static_cast<int32_t>(muSpecs.size()); ++row) {
        if (!muSpecs[row].label.isEmpty() && isFuzzyEqualToString(suffix, muSpecs[row].label)) {
            // Percent counts like points, and only where percent is expected.
            if (row == kUnitPercent) {
                return preferredUnit == kUnitPercent ? MeasureFault::None : MeasureFault::IllegalCharacter;
            }
            *unit = row;
            break;
        }
    }
    return MeasureFault::None;
}

// Splits off a unit written after the number ("12 pt", "12pt", "5'") and leaves the number.
MeasureFault ReadUnitSuffix(QStringView* text, bool scalar, int32_t preferredUnit, int32_t* unit) {
    // back() needs a character. The caller has already dealt with a lone "-", and getObjectValue
    // with empty text.
    const QChar last = text->back();
    if (IsAsciiDigit(last) || last == u'.') {
        return MeasureFault::None;
    }
    qsizetype end = text->size();
    // Stops at a digit or a space, so "12pt" and "12 pt" both give the suffix "pt", and "1 1/2 in"
    // keeps its inner space.
    while (end > 0 && !IsAsciiDigit((*text)[end - 1]) && (*text)[end - 1] != u' ') {
        --end;
    }
    if (const MeasureFault fault = UnitOfSuffix(text->sliced(end), scalar, preferredUnit, unit);
        fault != MeasureFault::None) {
        return fault;
    }
    while (end > 0 && (*text)[end - 1] == u' ') {
        --end;
    }
    *text = text->first(end);
    // A unit with no number before it, such as "cm", leaves nothing to read.
    return text->isEmpty() ? MeasureFault::IllegalCharacter : MeasureFault::None;
}

MeasureFault MeasureOfNumber(const TypedNumber& n, int32_t unit, int64_t* value) {
    // 128 bits: a whole part or numerator of up to 18 digits times the factor.
    const __int128 factor = muSpecs[unit].factor;
    // An improper fraction gives its whole units here and only the remainder below: 7/2 is 3 and
    // 1/2. For 1 1/2 inches the total is 914400 + 457200 = 1371600; part of an EMU is dropped.
    const __int128 whole = __int128{n.whole} + n.numerator / n.denominator;
    const __int128 total = whole * factor + factor * (n.numerator % n.denominator) / n.denominator;
    // The limit is one below kNoMeasure, so no typed number can turn into the "no value" mark. It
    // applies to the magnitude, before the sign is put back.
    if (total > kLargestMeasure) {
        return MeasureFault::TooLarge;
    }
    *value = static_cast<int64_t>(total);
    return MeasureFault::None;
}

// Reads tidied, non-empty text; a lone "-" is kNoMeasure.
MeasureFault ReadMeasureText(QStringView text, bool scalar, int32_t preferredUnit, int64_t* measure) {
    int32_t unit = scalar ? kUnitPoints : ResolvedMeasureUnit(preferredUnit);
    const bool negative = text.front() == u'-';
    if (negative && preferredUnit == kUnitPercent) {
        return MeasureFault::IllegalCharacter;
    }
    // Must come before the sign is removed, as the text would then be empty. Percent fields have
    // already refused the "-".
    if (negative && text.size() == 1) {
        *measure = kNoMeasure;
        return MeasureFault::None;
    }
    if (negative) {
        text = text.sliced(1);
    }
    TypedNumber number;
    int64_t magnitude = 0;
    MeasureFault fault = ReadUnitSuffix(&text, scalar, preferredUnit, &unit);
    if (fault == MeasureFault::None) {
        fault = ReadNumber(text, &unit, &number);
    }
    if (fault == MeasureFault::None) {
        fault = MeasureOfNumber(number, unit, &magnitude);
    }
    *measure = negative ? -magnitude : magnitude;
    // After a fault the measure holds 0, so callers have to look at the fault first.
    return fault;
}

}  // namespace

std::optional<QString> KLMeasureFormatter::stringForObjectValue(const QVariant& value) const {
    const std::optional<int64_t> measure = IntegerValueOf(value);
    if (!measure) {
        return std::nullopt;
    }
    return limitString(static_cast<Measure>(*measure));
}

// Values and the limits in error messages share this path, so a message names a limit in the unit
// the field shows.
QString KLMeasureFormatter::limitString(Measure limit) const {
    return FormatMeasureCore(limit, 0, scalar_, showUnits_, preferredUnit_);
}

QString KLMeasureFormatter::minimumString() const {
    return limitString(minimum_);
}

QString KLMeasureFormatter::maximumString() const {
    return limitString(maximum_);
}

bool KLMeasureFormatter::getObjectValue(QVariant* value, const QString& string,
                                        QString* errorDescription) const {
    const QString text = cleanUp(WithoutFormatCharacters(string)).value_or(QString());
    int64_t measure = 0;
    // Empty text skips the reading and stays 0, but still meets the range check: with a minimum
    // above 0 an empty field is refused.
    if (!text.isEmpty()) {
        if (const MeasureFault fault = ReadMeasureText(text, scalar_, preferredUnit_, &measure);
            fault != MeasureFault::None) {
            return refuse(errorDescription, FaultText(fault));
        }
        // "No value" takes no range check.
        if (measure == kNoMeasure) {
            // A null value asks only whether the text is acceptable, here and at the end.
            if (value) {
                *value = NumberWithMeasure(kNoMeasure);
            }
            return true;
        }
    }
    // Compared in 64 bits. MeasureOfNumber has already bounded the magnitude, so the later cast to
    // Measure loses nothing.
    if (measure < minimum_) {
        return refuse(errorDescription,
                      QStringLiteral("Value is smaller than the minimum of %1.").arg(minimumString()));
    }
    if (measure > maximum_) {
        return refuse(errorDescription,
                      QStringLiteral("Value is larger than the maximum of %1.").arg(maximumString()));
    }
    if (value) {
        *value = NumberWithMeasure(static_cast<Measure>(measure));
    }
    return true;
}
