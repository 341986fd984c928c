#pragma once

#include <QStringView>

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The character tests and scans under the XML reader, kept inline: the reader
// runs them for every character of a file.
namespace xml_scan {

// What the reader needs to know of a character.
enum CharFlag : uint8_t {
    kSpace = 1,      // white space or line break
    kLetter = 2,     // upper- or lower-case letter
    kDigit = 4,      // decimal digit
    kNameStart = 8,  // letters, "_" and ":"
    kNameChar = 16,  // also digits, "-" and "."
    kAttrChar = 32,  // letters, digits, "-", ":" and "_"
};

// The flags of the characters below 256, and of any other one, made from
// their TypeOfChar class.
extern const std::array<uint8_t, 256> kCharFlags;
uint8_t FlagsOfWide(char16_t c);

[[gnu::always_inline]] inline uint8_t FlagsOf(char16_t c) {
    return c < 256 ? kCharFlags[c] : FlagsOfWide(c);
}

[[gnu::always_inline]] inline bool IsSpace(char16_t c) {
    return FlagsOf(c) & kSpace;
}

bool IsAllSpace(QStringView text);

// Cheap on purpose: names are short and few, and a collision costs only a compare.
[[gnu::always_inline]] inline uint32_t HashName(QStringView name) {
    const qsizetype n = name.size();
    if (n == 0) {
        return 0;
    }
    const uint32_t first = name[0].unicode();
    const uint32_t middle = name[n / 2].unicode();
    const uint32_t last = name[n - 1].unicode();
    return uint32_t(n) * 0x9E3779B1u ^ first * 31u ^ middle * 131u ^ last * 1031u;
}

[[gnu::always_inline]] inline bool SameText(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Names are short: a few overlapping word compares beat a call to memcmp.
    const char* x = reinterpret_cast<const char*>(a.data());
    const char* y = reinterpret_cast<const char*>(b.data());
    const size_t bytes = size_t(a.size()) * sizeof(QChar);
    if (bytes >= 8) {
        uint64_t u;
        uint64_t v;
        for (size_t i = 0; i + 8 < bytes; i += 8) {
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v) {
                return false;
            }
        }
        std::memcpy(&u, x + bytes - 8, 8);
        std::memcpy(&v, y + bytes - 8, 8);
        return u == v;
    }
    if (bytes >= 4) {
        uint32_t u[2];
        uint32_t v[2];
        std::memcpy(&u[0], x, 4);
        std::memcpy(&u[1], x + bytes - 4, 4);
        std::memcpy(&v[0], y, 4);
        std::memcpy(&v[1], y + bytes - 4, 4);
        return u[0] == v[0] && u[1] == v[1];
    }
    return bytes == 0 || (x[0] == y[0] && x[1] == y[1]);
}

// The first character at or after from that is not white space (size when
// there is none).
[[gnu::always_inline]] inline qsizetype SkipSpace(const char16_t* text, qsizetype from, qsizetype size) {
    qsizetype i = from;
#if defined(__SSE2__)
    // Tabs, line feeds, carriage returns and spaces eight at a time; the
    // first other character is then tested on its own.
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, _mm_set1_epi16(u'\t')),
                                                        _mm_cmpeq_epi16(chunk, _mm_set1_epi16(u'\n'))),
                                           _mm_or_si128(_mm_cmpeq_epi16(chunk, _mm_set1_epi16(u'\r')),
                                                        _mm_cmpeq_epi16(chunk, _mm_set1_epi16(u' '))));
        const unsigned bits = unsigned(_mm_movemask_epi8(blank));
        if (bits != 0xFFFF) {
            i += __builtin_ctz(~bits) / 2;
            break;
        }
    }
#endif
    while (i < size) {
        const char16_t c = text[i];
        if (c != u'\t' && c != u'\n' && c != u' ' && !IsSpace(c)) {
            break;
        }
        ++i;
    }
    return i;
}

// The first "<" at or after from (size when there is none); references tells
// whether an "&" comes before it.
[[gnu::always_inline]] inline qsizetype FindTextEnd(const char16_t* text, qsizetype from, qsizetype size,
                                                    bool& references) {
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i amp = _mm_set1_epi16(u'&');
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const unsigned ltBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, lt)));
        const unsigned ampBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, amp)));
        if (ltBits != 0) {
            const int byteOffset = __builtin_ctz(ltBits);
            references = references || (ampBits & ((1u << byteOffset) - 1)) != 0;
            return i + byteOffset / 2;
        }
        references = references || ampBits != 0;
    }
#endif
    for (; i < size && text[i] != u'<'; ++i) {
        references = references || text[i] == u'&';
    }
    return i;
}

}  // namespace xml_scan
