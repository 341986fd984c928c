/*
 * Rewrites a link target byte by byte so that it fits inside the quoted part of an RTF field
 * instruction.
 */
#include "text/export/link_targets.h"

namespace {

// A blank, 0x20, is encoded too; a percent sign is not, so an encoded target passes unchanged.
bool NeedsEncoding(uint8_t byte) {
    return byte < 0x21 || byte > 0x7E || byte == '"' || byte == '\\' || byte == '{' || byte == '}';
}

}  // namespace

QString PercentEncodedLinkTarget(const QString& target) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = target.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = uint8_t(c);
        if (NeedsEncoding(byte)) {
            out += u'%';
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0xF]);
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}
