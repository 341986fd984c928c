/*
 * Reads integers, doubles and booleans from the start of a text without ever reporting failure.
 * Each reader skips blanks first, then handles signs and digits by its own rules. Text with no
 * usable number gives 0 or false.
 */
#include "platform/base/lenient_number.h"

#include <QString>

#include <limits>

namespace {

qsizetype SkipBlanks(QStringView text, qsizetype i) {
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    return i;
}

}  // namespace

int64_t LenientInteger(QStringView text) {
    qsizetype i = SkipBlanks(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate as a negative number so INT64_MIN is reachable.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tests before multiplying, because signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 still fits and lands exactly on kMin, while for 9 the
        // limit becomes -922337203685477579 and the result saturates.
        if (value < (kMin + digit) / 10) {
            return negative ? kMin : std::numeric_limits<int64_t>::max();
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // kMin has no positive counterpart, so an unsigned 9223372036854775808 is capped here instead
    // of negated.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

double LenientDouble(QStringView text) {
    const qsizetype start = SkipBlanks(text, 0);
    qsizetype end = start;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+')) {
        ++end;
    }
    bool seenPoint = false;
    bool seenExponent = false;
    while (end < text.size()) {
        const QChar c = text[end];
        if (c.isDigit()) {
            ++end;
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            seenPoint = true;
            ++end;
        } else if ((c == u'e' || c == u'E') && !seenExponent && end > start) {
            qsizetype next = end + 1;
            if (next < text.size() && (text[next] == u'-' || text[next] == u'+')) {
                ++next;
            }
            // An exponent counts only if a digit follows: "3em" stops before the e and reads as 3.
            if (next >= text.size() || !text[next].isDigit()) {
                break;
            }
            seenExponent = true;
            end = next;
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toString().toDouble(&ok);
    // A bare sign or point fails to convert and gives 0.
    return ok ? value : 0.0;
}

bool LenientBool(QStringView text) {
    qsizetype i = SkipBlanks(text, 0);
    // Any run of signs, then zeros, is passed over: "-007" is decided by the 7, and "+0" runs out
    // and is false.
    while (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    while (i < text.size() && text[i] == u'0') {
        ++i;
    }
    if (i >= text.size()) {
        return false;
    }
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}
