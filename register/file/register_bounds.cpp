#include "register/file/register_bounds.h"

#include "foundation/dates/time_stamp.h"
#include "foundation/xml/xml_decoder.h"
#include "platform/base/lenient_number.h"
#include "register/file/register_file_dates.h"
#include "register/model/money_sums.h"

#include <limits>
#include <optional>

namespace register_bounds {

void Refuse(KLXmlDecoder& decoder, const QString& reason) {
    if (!decoder.error()) {
        decoder.setError(reason);
    }
}

namespace {

// The lenient start of a number: where its sign or digits begin, after blanks.
qsizetype NumberStart(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    return i;
}

// The digits from i up to the first other character; nothing when they give
// more than the limit.
std::optional<uint64_t> Magnitude(QStringView text, qsizetype i, uint64_t limit) {
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const uint64_t digit = text[i].unicode() - u'0';
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    return magnitude;
}

// The lenient reading of the element's number (blanks, a sign, digits up to
// the first other character) without saturating: nothing when the digits
// give more than the largest amount.
std::optional<Money> BoundedInteger(QStringView text) {
    qsizetype i = NumberStart(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::optional<uint64_t> magnitude = Magnitude(text, i, uint64_t(kLargestAmount));
    if (!magnitude) {
        return std::nullopt;
    }
    return negative ? -Money(*magnitude) : Money(*magnitude);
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

uint64_t ReadCheckNumber(const KLXmlDecoder& decoder) {
    const QStringView text = decoder.valueView();
    qsizetype i = NumberStart(text);
    if (i < text.size() && text[i] == u'-') {
        return uint64_t(LenientInteger(text));
    }
    if (i < text.size() && text[i] == u'+') {
        ++i;
    }
    return Magnitude(text, i, std::numeric_limits<uint64_t>::max())
        .value_or(std::numeric_limits<uint64_t>::max());
}

uint64_t ReadTimeStamp(KLXmlDecoder& decoder, RegisterFileDates* dates) {
    const std::optional<double> read =
        dates ? dates->readTime(decoder) : ParseDateAndTime(decoder.valueView());
    if (!read) {
        return 0;
    }
    const double stamp = *read;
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
