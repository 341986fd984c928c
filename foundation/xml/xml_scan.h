#pragma once

#include <QtGlobal>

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

// The reader works on the UTF-8 bytes of its text. Markup is ASCII, and no
// byte of a multi-byte character is below 0x80, so markup is found by its
// bytes; only names and white space look at whole characters.

// The bytes of the UTF-8 character that begins with the lead byte.
[[gnu::always_inline]] inline int Utf8Length(uint8_t lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The flags of the non-ASCII character at text, and its length in bytes
// (at most size). A character beyond U+FFFF has the flags of its first
// UTF-16 unit, a surrogate: none.
uint8_t FlagsOfSequence(const char* text, qsizetype size, int* length);

[[gnu::always_inline]] inline uint8_t FlagsAt(const char* text, qsizetype i, qsizetype size, int* length) {
    const uint8_t lead = uint8_t(text[i]);
    if (lead < 0x80) {
        *length = 1;
        return kCharFlags[lead];
    }
    return FlagsOfSequence(text + i, size - i, length);
}

// The UTF-16 units of the bytes from..to, which begin and end at whole characters.
qsizetype Utf16Units(const char* text, qsizetype from, qsizetype to);
// The byte position of the UTF-16 unit at units (size when it lies beyond).
qsizetype ByteOfUtf16Unit(const char* text, qsizetype size, qsizetype units);

// Whether fewer than count UTF-16 units lie between from and size.
[[gnu::always_inline]] inline bool FewerUnitsThan(const char* text, qsizetype from, qsizetype size,
                                                  qsizetype count) {
    const qsizetype bytes = size - from;
    if (bytes < count) {
        return true;
    }
    return bytes < 3 * count && Utf16Units(text, from, size) < count;
}

bool IsAllSpace(const char* text, qsizetype size);

// Cheap on purpose: names are short and few, and a collision costs only a compare.
[[gnu::always_inline]] inline uint32_t HashName(const char* name, qsizetype n) {
    if (n == 0) {
        return 0;
    }
    const uint32_t first = uint8_t(name[0]);
    const uint32_t middle = uint8_t(name[n / 2]);
    const uint32_t last = uint8_t(name[n - 1]);
    return uint32_t(n) * 0x9E3779B1u ^ first * 31u ^ middle * 131u ^ last * 1031u;
}

[[gnu::always_inline]] inline bool SameBytes(const char* x, const char* y, size_t bytes) {
    // Names are short: a few overlapping word compares beat a call to memcmp.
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
    return bytes == 0 || (x[0] == y[0] && x[bytes - 1] == y[bytes - 1] && (bytes < 3 || x[1] == y[1]));
}

// The first character at or after from that is not a tab, line break or
// space (size when there is none).
[[gnu::always_inline]] inline qsizetype SkipAsciiBlanks(const char* text, qsizetype from, qsizetype size) {
    qsizetype i = from;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t')),
                                                        _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
                                           _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                                                        _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))));
        const unsigned bits = unsigned(_mm_movemask_epi8(blank));
        if (bits != 0xFFFF) {
            return i + __builtin_ctz(~bits);
        }
    }
#endif
    while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
        ++i;
    }
    return i;
}

// The first character at or after from that is not white space (size when
// there is none).
[[gnu::always_inline]] inline qsizetype SkipSpace(const char* text, qsizetype from, qsizetype size) {
    // Tabs, line feeds, carriage returns and spaces many at a time; any
    // other character is then tested on its own.
    qsizetype i = SkipAsciiBlanks(text, from, size);
    while (i < size) {
        int length = 1;
        if (!(FlagsAt(text, i, size, &length) & kSpace)) {
            break;
        }
        i += length;
    }
    return i;
}

// The first "<" at or after from (size when there is none); references tells
// whether an "&" comes before it.
[[gnu::always_inline]] inline qsizetype FindTextEnd(const char* text, qsizetype from, qsizetype size,
                                                    bool& references) {
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const unsigned ltBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lt)));
        const unsigned ampBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, amp)));
        if (ltBits != 0) {
            const int offset = __builtin_ctz(ltBits);
            references = references || (ampBits & ((1u << offset) - 1)) != 0;
            return i + offset;
        }
        references = references || ampBits != 0;
    }
#endif
    for (; i < size && text[i] != '<'; ++i) {
        references = references || text[i] == '&';
    }
    return i;
}

}  // namespace xml_scan
