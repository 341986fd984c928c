#pragma once

#include <QStringView>

#include <cstdint>

// The platform's lenient readers of numbers in text: leading blanks, an
// optional sign, then digits up to the first other character; out-of-range
// values saturate. "12x" is 12 and "x" is 0.
int64_t LenientInteger(QStringView text);
double LenientDouble(QStringView text);
// YES for "Y", "y", "T", "t" or a non-zero digit after blanks, signs and zeros.
bool LenientBool(QStringView text);
