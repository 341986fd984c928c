#include "foundation/strings/percent_escaping.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

bool StaysAsIs(char16_t c, bool escapePeriods, bool escapeReturns) {
    const bool alphanumeric =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return alphanumeric || c == u'-' || c == u'~' || c == u'_' || (c == u'.' && !escapePeriods) ||
           (c == u'\n' && !escapeReturns);
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
}

}  // namespace

QString encodeIncludingPeriods(const QString& string, bool escapePeriods, bool escapeReturns) {
    qsizetype firstEscape = 0;
    while (firstEscape < string.size() &&
           StaysAsIs(string[firstEscape].unicode(), escapePeriods, escapeReturns)) {
        ++firstEscape;
    }
    if (firstEscape == string.size()) {
        return string;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString escaped = string.left(firstEscape);
    const QByteArray utf8 = string.mid(firstEscape).toUtf8();
    for (const char byte : utf8) {
        const auto unit = static_cast<unsigned char>(byte);
        if (unit < 0x80 && StaysAsIs(unit, escapePeriods, escapeReturns)) {
            escaped.append(QLatin1Char(byte));
        } else {
            escaped.append(QLatin1Char('%'));
            escaped.append(QLatin1Char(kHex[unit >> 4]));
            escaped.append(QLatin1Char(kHex[unit & 0xF]));
        }
    }
    return escaped;
}

std::optional<QString> decode(const QString& string) {
    if (!string.contains(QLatin1Char('%'))) {
        return string;
    }
    QByteArray bytes;
    qsizetype at = 0;
    while (at < string.size()) {
        const qsizetype percent = string.indexOf(QLatin1Char('%'), at);
        if (percent < 0) {
            bytes.append(string.mid(at).toUtf8());
            break;
        }
        bytes.append(string.mid(at, percent - at).toUtf8());
        const int high = percent + 2 < string.size() ? HexValue(string[percent + 1].unicode()) : -1;
        const int low = high >= 0 ? HexValue(string[percent + 2].unicode()) : -1;
        if (low < 0) {
            return std::nullopt;
        }
        bytes.append(char(high * 16 + low));
        at = percent + 3;
    }
    // An initial byte-order mark is part of the text, not a marker.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = utf8.decode(bytes);
    return utf8.hasError() ? std::nullopt : std::optional<QString>(decoded);
}
