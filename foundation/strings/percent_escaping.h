#pragma once

#include <QString>

#include <optional>

// Percent escaping for file locators. Every character other than the ASCII
// letters, the digits, "-", "~" and "_" becomes "%XX" per byte of its UTF-8
// form (upper-case hexadecimal), so "é" is "%C3%A9" and decode restores it;
// "." stays unless escapePeriods, a line feed stays unless escapeReturns.
// The receiver when nothing needed escaping.
QString encodeIncludingPeriods(const QString& string, bool escapePeriods, bool escapeReturns);

// Percent escapes read as UTF-8 bytes; nullopt when an escape is malformed or
// the bytes are not valid UTF-8.
std::optional<QString> decode(const QString& string);
