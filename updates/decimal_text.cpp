/*
 * Reads a decimal number strictly, from left to right, giving up at the first character that is no
 * digit.
 */
#include "updates/decimal_text.h"

#include <algorithm>

std::optional<int64_t> DecimalValue(QStringView text, qsizetype maxDigits) {
    if (text.isEmpty() || text.size() > std::min<qsizetype>(maxDigits, 18)) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // "407" goes through 4, 40 and 407.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
