/*
 * Reads two texts that come with a download, its declared length and its published digest, and
 * refuses a malformed one whole instead of using the part that can be read.
 */
#include "updates/download_checks.h"

#include "updates/decimal_text.h"

#include <QByteArrayList>

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype kDigestDigits = 64;
constexpr qsizetype kMaxLengthDigits = 18;

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<int64_t> DeclaredLength(const QByteArray& header) {
    const QByteArray digits = header.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsDecimalDigit)) {
        return std::nullopt;
    }
    // DecimalValue would answer nothing here, and the caller would take a huge length for a
    // missing one.
    if (digits.size() > kMaxLengthDigits) {
        return std::numeric_limits<int64_t>::max();
    }
    return DecimalValue(QString::fromLatin1(digits), kMaxLengthDigits);
}

std::optional<QByteArray> PublishedDigest(const QByteArray& text, const QString& fileName) {
    const QByteArrayList words = text.simplified().split(' ');
    if (words.isEmpty() || words.size() > 2 || words[0].size() != kDigestDigits) {
        return std::nullopt;
    }
    // QByteArray::fromHex skips characters that are not hexadecimal instead of failing, so they
    // are refused here; 64 checked digits then give exactly 32 bytes.
    for (const char c : words[0]) {
        if (!IsHexDigit(c)) {
            return std::nullopt;
        }
    }
    if (words.size() == 2) {
        QByteArray name = words[1];
        if (name.startsWith('*')) {
            name.remove(0, 1);
        }
        if (QString::fromUtf8(name) != fileName) {
            return std::nullopt;
        }
    }
    return QByteArray::fromHex(words[0]);
}
