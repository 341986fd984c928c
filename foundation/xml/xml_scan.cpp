/*
 * Makes the character flags the XML reader tests and does the longer scans over UTF-8 bytes. Table
 * entries and the flags of wider characters both come from TypeOfChar through FlagsOfClass, so a
 * character is judged by one rule however it arrives. The counting functions translate between
 * byte positions and UTF-16 units. The table is filled during static initialisation, so static
 * initialisers of other source files must not rely on it.
 */
#include "foundation/xml/xml_scan.h"

#include "foundation/strings/char_types.h"

namespace xml_scan {

namespace {

// Digits lack kNameStart, so they can continue a name but not begin one; a class not listed here
// has no flags and ends any name.
uint8_t FlagsOfClass(CharType type) {
    switch (type) {
        case CharType::UpperCase:
        case CharType::LowerCase:
            return kLetter | kNameStart | kNameChar | kAttrChar;
        case CharType::Digit:
            return kDigit | kNameChar | kAttrChar;
        case CharType::Space:
            return kSpace;
        default:
            return 0;
    }
}

std::array<uint8_t, 256> MakeCharFlags() {
    std::array<uint8_t, 256> flags{};
    for (int c = 0; c < 256; ++c) {
        flags[c] = FlagsOfClass(TypeOfChar(char16_t(c)));
    }
    // Punctuation is added on top of its class. The full stop gets no kAttrChar, so "a.b" is a
    // whole element name while an attribute name stops after "a".
    flags['_'] |= kNameStart | kNameChar | kAttrChar;
    flags[':'] |= kNameStart | kNameChar | kAttrChar;
    flags['-'] |= kNameChar | kAttrChar;
    flags['.'] |= kNameChar;
    return flags;
}

}  // namespace

const std::array<uint8_t, 256> kCharFlags = MakeCharFlags();

uint8_t FlagsOfWide(char16_t c) {
    return FlagsOfClass(TypeOfChar(c));
}

// Needs size of at least 1. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, and E2 80 83 give 0x2003.
uint8_t FlagsOfSequence(const char* text, qsizetype size, int* length) {
    const uint8_t lead = uint8_t(text[0]);
    // Capped at size, so a character cut off by the end of the text is not read past it.
    const int bytes = int(qMin<qsizetype>(Utf8Length(lead), size));
    *length = bytes;
    if (bytes == 4 || bytes == 1) {
        return 0;
    }
    const char32_t c = bytes == 2 ? (char32_t(lead & 0x1F) << 6) | (uint8_t(text[1]) & 0x3F)
                                  : (char32_t(lead & 0x0F) << 12) | (char32_t(uint8_t(text[1]) & 0x3F) << 6) |
                                        (uint8_t(text[2]) & 0x3F);
    return FlagsOf(char16_t(c));
}

qsizetype Utf16Units(const char* text, qsizetype from, qsizetype to) {
    qsizetype units = 0;
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: every byte but a continuation byte starts a
    // unit, and a four-byte lead starts two. The marks are summed per byte
    // lane, at most 255 chunks before a lane could overflow.
    while (i + 16 <= to) {
        __m128i continuations = _mm_setzero_si128();
        __m128i fourByteLeads = _mm_setzero_si128();
        qsizetype chunks = 0;
        for (; chunks < 255 && i + 16 <= to; ++chunks, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            // The compares are signed: continuation bytes 0x80 to 0xBF are -128 to -65, below 0xC0
            // as -64. A match is -1 in its lane, so subtracting it counts one up.
            const __m128i continuation = _mm_cmplt_epi8(chunk, _mm_set1_epi8(char(0xC0)));
            const __m128i fourByteLead = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(char(0xEF))),
                                                       _mm_cmplt_epi8(chunk, _mm_setzero_si128()));
            continuations = _mm_sub_epi8(continuations, continuation);
            fourByteLeads = _mm_sub_epi8(fourByteLeads, fourByteLead);
        }
        const auto laneSum = [](__m128i counts) {
            const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
            return qsizetype(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        };
        // An "a", a two-byte and a four-byte character make 7 bytes with 4 continuations and 1
        // four-byte lead: 7 - 4 + 1 = 4 units.
        units += 16 * chunks - laneSum(continuations) + laneSum(fourByteLeads);
    }
#endif
    for (; i < to; ++i) {
        const uint8_t byte = uint8_t(text[i]);
        units += (byte & 0xC0) != 0x80 ? (byte >= 0xF0 ? 2 : 1) : 0;
    }
    return units;
}

// A position inside a surrogate pair gives the byte after the whole character: unit 1 of a
// four-byte character answers 4.
qsizetype ByteOfUtf16Unit(const char* text, qsizetype size, qsizetype units) {
    qsizetype i = 0;
    for (qsizetype seen = 0; i < size && seen < units;) {
        const int length = Utf8Length(uint8_t(text[i]));
        seen += length == 4 ? 2 : 1;
        i += length;
    }
    return qMin(i, size);
}

// Empty text counts as all space.
bool IsAllSpace(const char* text, qsizetype size) {
    return SkipSpace(text, 0, size) >= size;
}

}  // namespace xml_scan
