#include "register/file/register_bounds.h"

#include "foundation/dates/time_stamp.h"
#include "foundation/xml/xml_decoder.h"
#include "register/model/money_sums.h"

#include <optional>

namespace register_bounds {

namespace {

void Refuse(KLXmlDecoder& decoder, const QString& reason) {
    if (!decoder.error()) {
        decoder.setError(reason);
    }
}

// The lenient reading of the element's number (blanks, a sign, digits up to
// the first other character) without saturating: nothing when the digits
// give more than the largest amount.
std::optional<Money> BoundedInteger(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const uint64_t digit = text[i].unicode() - u'0';
        if (magnitude > (uint64_t(kLargestAmount) - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    return negative ? -Money(magnitude) : Money(magnitude);
}

}  // namespace

Money ReadMoney(KLXmlDecoder& decoder) {
    const std::optional<Money> value = BoundedInteger(decoder.valueView());
    if (!value) {
        Refuse(decoder, QStringLiteral("An amount or balance is larger than any amount can be."));
        return 0;
    }
    return *value;
}

uint64_t ReadTimeStamp(KLXmlDecoder& decoder) {
    const double stamp = ParseDateAndTime(decoder.valueView());
    if (stamp > LastDayIndexTimeStamp()) {
        Refuse(decoder, QStringLiteral("A time lies beyond the last date a register can hold."));
        return 0;
    }
    return stamp > 0 ? uint64_t(stamp) : 0;
}

QString BalancesTooLargeReason() {
    return QStringLiteral("The balances of an account grow larger than any amount can be.");
}

}  // namespace register_bounds
