#include "foundation/strings/base64_decoder.h"

#include "foundation/logging/log_entry.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kFirstCharacter = 40;  // "("
constexpr unsigned char kLastCharacter = 127;
constexpr uint8_t kNotInAlphabet = 255;

// The value of each character from "(" to DEL, or kNotInAlphabet.
constexpr std::array<uint8_t, kLastCharacter - kFirstCharacter + 1> MakeBase64Decoder() {
    std::array<uint8_t, kLastCharacter - kFirstCharacter + 1> table{};
    for (uint8_t& value : table) {
        value = kNotInAlphabet;
    }
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(alphabet[value]) - kFirstCharacter] = value;
    }
    return table;
}

constexpr auto kBase64Decoder = MakeBase64Decoder();

// Decodes into the buffer; the byte count, or -1 for a character outside the
// alphabet or a buffer too small.
int64_t DecodeInto(const unsigned char* text, uint8_t* buffer, uint64_t capacity) {
    uint64_t produced = 0;
    uint32_t group = 0;
    int groupLength = 0;
    for (; *text; ++text) {
        const unsigned char c = *text;
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (c < kFirstCharacter || c > kLastCharacter) {
            return -1;
        }
        if (c == '=') {
            break;
        }
        const uint8_t value = kBase64Decoder[c - kFirstCharacter];
        if (value == kNotInAlphabet) {
            return -1;
        }
        group = (group << 6) | value;
        if (++groupLength == 4) {
            if (produced + 3 > capacity) {
                return -1;
            }
            buffer[produced++] = static_cast<uint8_t>(group >> 16);
            buffer[produced++] = static_cast<uint8_t>(group >> 8);
            buffer[produced++] = static_cast<uint8_t>(group);
            group = 0;
            groupLength = 0;
        }
    }
    // Two characters carry one whole byte, three carry two.
    const int tailBytes = groupLength - 1;
    if (tailBytes > 0) {
        if (produced + static_cast<uint64_t>(tailBytes) > capacity) {
            return -1;
        }
        group <<= 6 * (4 - groupLength);
        buffer[produced++] = static_cast<uint8_t>(group >> 16);
        if (tailBytes == 2) {
            buffer[produced++] = static_cast<uint8_t>(group >> 8);
        }
    }
    return static_cast<int64_t>(produced);
}

}  // namespace

std::optional<QByteArray> NewDataFromBase64String(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const auto* characters = reinterpret_cast<const unsigned char*>(utf8.constData());
    const uint64_t length = std::strlen(utf8.constData());
    const uint64_t capacity = (length + 3) / 4 * 3 + 2;
    auto* buffer = static_cast<uint8_t*>(AllocateMemory(capacity));
    if (!buffer) {
        return std::nullopt;
    }
    const int64_t produced = DecodeInto(characters, buffer, capacity);
    std::optional<QByteArray> data;
    if (produced >= 0) {
        data = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(produced));
    }
    std::free(buffer);
    return data;
}
