#pragma once

#include "register/model/money_text.h"

#include <cstdint>

class KLXmlDecoder;
class RegisterFileDates;

// What the register readers accept of numbers from a file or a paste: what
// the program itself can produce. A value beyond it sets the decoder's error
// with the reason, so the text is refused as for other damage.
namespace register_bounds {

// An amount or balance in cents, at most the largest amount of either sign.
Money ReadMoney(KLXmlDecoder& decoder);
// A check number over the full unsigned width the writer uses: digits after
// blanks and a plus sign, up to the first other character, saturating at the
// largest; a number with a minus sign as the signed reading gives it, kept as
// the unsigned number it is stored as.
uint64_t ReadCheckNumber(const KLXmlDecoder& decoder);
// An entry or change time as whole seconds since 2001 (0 for none and for
// earlier moments), at most the last moment a day index holds; read in the
// order of the text's dates, or without them in the locale's.
uint64_t ReadTimeStamp(KLXmlDecoder& decoder, RegisterFileDates* dates);

// Sets the decoder's error to the reason unless it has one already.
void Refuse(KLXmlDecoder& decoder, const QString& reason);

// The reason given for a file whose running balances would pass the largest amount.
QString BalancesTooLargeReason();

}  // namespace register_bounds
