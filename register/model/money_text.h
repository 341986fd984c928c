#pragma once

#include "foundation/dates/app_calendar.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>

// An amount as a signed count of cents; a negative transaction amount is a payment.
using Money = int64_t;

// The locale's money format, read once at launch by LoadMoneyFormat.
extern QChar g_decimalSeparatorChar;  // "." when the locale gives none
extern QChar g_groupSeparatorChar;    // "," when the locale gives none
extern QString g_currencySymbol;      // empty where the locale has none
extern QChar g_currencySymbolChar;    // its first character; null without a symbol

void LoadMoneyFormat(const QLocale& locale = AppLocale());

// The currency symbol, a "-" for a negative amount, the units grouped by three
// and exactly two decimals: $-1,234.50.
QString FormatMoney(Money cents);

// Reads an amount as typed, and every amount FormatMoney writes: the whole
// currency symbol (also in its full-width or narrow form, and in any case) and
// blanks around it are skipped, at most two decimals. The symbol stands once,
// before the number or after it, never between its digits or separators; a
// minus sign stands before the digits and the decimal separator. A
// grouping separator (also the keyboard's apostrophe for a typographic one)
// must stand where a group follows it: three digits after the last one before
// the decimals or the end, three or the locale's higher group size (two in
// lakh grouping, 12,34,567) between two, and never after a first group that
// begins with "0". Blanks between two digits are a grouping separator where
// the locale groups with a space of any kind, and refused elsewhere. Digits
// other than "0" to "9" are refused by their name, and "5,-" with the text to
// type instead. On failure answers 0 and stores a short reason; the reason is
// always reset first, and is null on success.
Money ParseMoney(QStringView text, QString* reason = nullptr);
