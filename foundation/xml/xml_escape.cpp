/*
 * Turns UTF-16 text into escaped XML text and decodes references back into characters. One table
 * says what escaping does to each ASCII character, and the checker, the length count and both
 * writers read it; the vector loops repeat its special characters and have to change with it. When
 * escaping, unpaired surrogates, U+FFFE, U+FFFF and control characters other than tab and line
 * breaks become spaces. WriteXmlUtf8 goes straight to UTF-8 bytes in a buffer the caller has sized
 * for the worst case. Decoding walks from one ampersand to the next in a single pass.
 */
#include "foundation/xml/xml_escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What escaping does with one ASCII character.
enum AsciiEscape : uint8_t { kKeep, kSpace, kAmp, kLt, kGt, kQuot };

constexpr std::array<uint8_t, 128> MakeAsciiEscapes() {
    std::array<uint8_t, 128> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = kSpace;
    }
    // Has to follow the loop, which marked these three as spaces although XML allows them.
    table['\t'] = table['\n'] = table['\r'] = kKeep;
    table['&'] = kAmp;
    table['<'] = kLt;
    table['>'] = kGt;
    table['"'] = kQuot;
    return table;
}

constexpr std::array<uint8_t, 128> kAsciiEscapes = MakeAsciiEscapes();
// Indexed by AsciiEscape, so the order has to match. Each entry is the entity's length less the
// character it replaces: 5 - 1 for the ampersand, 6 - 1 for the quote.
constexpr std::array<qsizetype, 6> kExtraLength = {0, 0, 4, 3, 3, 5};

bool IsHighSurrogate(char16_t c) {
    return (c & 0xFC00) == 0xD800;
}
bool IsLowSurrogate(char16_t c) {
    return (c & 0xFC00) == 0xDC00;
}

QChar* WriteLatin1(const char* text, QChar* out) {
    while (*text) {
        *out++ = QLatin1Char(*text++);
    }
    return out;
}

// Writes one character of text at i (two for a surrogate pair) and answers
// the index after it.
qsizetype WriteOneEscaped(QStringView text, qsizetype i, QChar*& out) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
        switch (kAsciiEscapes[c]) {
            case kKeep:
                *out++ = QChar(c);
                break;
            case kSpace:
                *out++ = QLatin1Char(' ');
                break;
            case kAmp:
                out = WriteLatin1("&amp;", out);
                break;
            case kLt:
                out = WriteLatin1("&lt;", out);
                break;
            case kGt:
                out = WriteLatin1("&gt;", out);
                break;
            default:
                out = WriteLatin1("&quot;", out);
                break;
        }
        return i + 1;
    }
    // The bounds check comes before the look at the next unit; a high surrogate at the very end
    // falls through and becomes a space.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1].unicode())) {
        *out++ = text[i];
        *out++ = text[i + 1];
        return i + 2;
    }
    // One unit replaces one, so XmlEscapedLength needs no extra count for these.
    const bool forbidden = IsHighSurrogate(c) || IsLowSurrogate(c) || c >= 0xFFFE;
    *out++ = forbidden ? QLatin1Char(' ') : QChar(c);
    return i + 1;
}

}  // namespace

// Answers whether escaping would leave the text as it is; empty text gives true.
bool IsXmlSafe(QStringView text) {
    const char16_t* c = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight at a time while every character is printable ASCII other than
    // the four that become entities.
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i high = _mm_set1_epi16(0x7F);
    const __m128i amp = _mm_set1_epi16(u'&');
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i gt = _mm_set1_epi16(u'>');
    const __m128i quot = _mm_set1_epi16(u'"');
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        // Characters at or above 0x8000 are negative here and count as outside.
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(chunk, high), _mm_cmplt_epi16(chunk, space));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, amp), _mm_cmpeq_epi16(chunk, lt)),
                         _mm_or_si128(_mm_cmpeq_epi16(chunk, gt), _mm_cmpeq_epi16(chunk, quot)));
        // A hit does not settle the answer: a tab or an accented letter stops the block but is
        // allowed. The loop below judges from this block to the end, unit by unit.
        if (_mm_movemask_epi8(_mm_or_si128(outside, special)) != 0) {
            break;
        }
    }
#endif
    for (; i < n; ++i) {
        if (c[i] < 0x80) {
            if (kAsciiEscapes[c[i]] != kKeep) {
                return false;
            }
        } else if (c[i] >= 0xD800) {
            // Surrogates must pair up; U+FFFE and U+FFFF are no characters.
            if (c[i] >= 0xFFFE || IsLowSurrogate(c[i])) {
                return false;
            }
            if (IsHighSurrogate(c[i])) {
                if (i + 1 >= n || !IsLowSurrogate(c[i + 1])) {
                    return false;
                }
                ++i;
            }
        }
    }
    return true;
}

// Starts from one unit each and adds only what entities need: "a<b&" counts 4 + 3 + 4 = 11.
qsizetype XmlEscapedLength(QStringView text) {
    qsizetype length = text.size();
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            length += kExtraLength[kAsciiEscapes[c]];
        }
    }
    return length;
}

QChar* WriteXmlEscaped(QStringView text, QChar* out) {
    qsizetype i = 0;
    while (i < text.size()) {
        i = WriteOneEscaped(text, i, out);
    }
    return out;
}

QString EscapeXmlText(QStringView text) {
    // Left uninitialized because the writer fills it exactly. A count that differs from what it
    // writes would leave garbage at the end or run past it.
    QString result(XmlEscapedLength(text), Qt::Uninitialized);
    WriteXmlEscaped(text, result.data());
    return result;
}

namespace {

char* WriteAsciiEscaped(char16_t c, char* out) {
    const auto put = [out](const char* entity, size_t length) {
        std::memcpy(out, entity, length);
        return out + length;
    };
    switch (kAsciiEscapes[c]) {
        case kKeep:
            *out = char(c);
            return out + 1;
        case kSpace:
            *out = ' ';
            return out + 1;
        case kAmp:
            return put("&amp;", 5);
        case kLt:
            return put("&lt;", 4);
        case kGt:
            return put("&gt;", 4);
        default:
            return put("&quot;", 6);
    }
}

// Has no one-byte form, so code must be 0x80 or more. U+20AC gives 0xE2, 0x82, 0xAC: the top four
// bits, then two groups of six.
char* WriteUtf8(uint32_t code, char* out) {
    if (code < 0x800) {
        *out++ = char(0xC0 | code >> 6);
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | code >> 12);
        *out++ = char(0x80 | (code >> 6 & 0x3F));
    } else {
        *out++ = char(0xF0 | code >> 18);
        *out++ = char(0x80 | (code >> 12 & 0x3F));
        *out++ = char(0x80 | (code >> 6 & 0x3F));
    }
    *out++ = char(0x80 | (code & 0x3F));
    return out;
}

char* WriteUnpairedSurrogate(const char16_t* unit, char* out, bool escape) {
    if (escape) {
        *out = ' ';
        return out + 1;
    }
    // What Qt's own conversion makes of it.
    const QByteArray replaced = QStringView(unit, 1).toUtf8();
    std::memcpy(out, replaced.constData(), size_t(replaced.size()));
    return out + replaced.size();
}

// Units that are written as they are, one byte each, are skipped eight at a
// time: printable ASCII, and when escaping not the four that become entities.
[[gnu::always_inline]] inline qsizetype PlainAsciiRun(const char16_t* c, qsizetype i, qsizetype n,
                                                      bool escape, char*& out) {
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i amp = _mm_set1_epi16(u'&');
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i gt = _mm_set1_epi16(u'>');
    const __m128i quot = _mm_set1_epi16(u'"');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        __m128i stop = _mm_cmpeq_epi16(_mm_and_si128(chunk, nonAscii), zero);
        // The comparison marked the ASCII units; flipping all bits makes stop mark the others
        // instead.
        stop = _mm_xor_si128(stop, _mm_set1_epi16(-1));
        // Without escaping, control characters pass too, as each is still one byte.
        if (escape) {
            stop = _mm_or_si128(stop, _mm_cmplt_epi16(chunk, space));
            stop = _mm_or_si128(
                stop, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, amp), _mm_cmpeq_epi16(chunk, lt)),
                                   _mm_or_si128(_mm_cmpeq_epi16(chunk, gt), _mm_cmpeq_epi16(chunk, quot))));
        }
        // Given up before anything is stored, so i and out still match and the caller redoes this
        // block by single units.
        if (_mm_movemask_epi8(stop) != 0) {
            break;
        }
        // Packing to bytes clamps nothing, as each unit is below 0x80, and exactly eight bytes are
        // stored, so the target needs no slack.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(chunk, chunk));
        out += 8;
    }
#endif
    return i;
}

}  // namespace

// Alternates between vector runs and stretches of about eight single units. For 20 letters with an
// ampersand at index 10, the run takes 0 to 7, the single loop 8 to 15, and the last four are too
// few for a run.
char* WriteXmlUtf8(QStringView text, char* out, bool escape) {
    const char16_t* c = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (n - i >= 8) {
            i = PlainAsciiRun(c, i, n, escape, out);
        }
        // One by one up to the next place a run of eight may start.
        for (const qsizetype stop = std::min(n, i + 8); i < stop;) {
            const char16_t unit = c[i++];
            if (unit < 0x80) {
                if (escape && kAsciiEscapes[unit] != kKeep) {
                    out = WriteAsciiEscaped(unit, out);
                } else {
                    *out++ = char(unit);
                }
            } else if (IsHighSurrogate(unit) && i < n && IsLowSurrogate(c[i])) {
                // Taking the low half may carry i one past stop, which ends the loop all the same.
                // 0xD83D and 0xDE00 make U+1F600, written in four bytes.
                out = WriteUtf8(QChar::surrogateToUcs4(unit, c[i++]), out);
            } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
                out = WriteUnpairedSurrogate(c + i - 1, out, escape);
            } else if (escape && unit >= 0xFFFE) {
                *out++ = ' ';
            } else {
                out = WriteUtf8(unit, out);
            }
        }
    }
    return out;
}

namespace {

// Counts the ampersand and the semicolon. It bounds the search, so a stray ampersand does not scan
// the whole text.
constexpr qsizetype kMaxEntityLength = 14;

int DigitValue(char16_t c, int base) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (base == 16 && c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (base == 16 && c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

bool IsUnicodeScalar(uint32_t value) {
    // Dropping the low eleven bits catches all surrogates, 0xD800 to 0xDFFF, in one comparison;
    // zero is refused too.
    return value > 0 && value <= 0x10FFFF && (value & 0xFFFFF800) != 0xD800;
}

// A character reference at i ("&#..."): appends its character and answers the
// index after it, or answers i when it is no valid reference.
qsizetype DecodeCharacterReference(QStringView text, qsizetype i, QString& out) {
    // Only a small x means hex; in "&#X41;" the X is no decimal digit, so the reference stays as
    // text.
    const bool hex = i + 2 < text.size() && text[i + 2] == u'x';
    const int base = hex ? 16 : 10;
    const qsizetype digitsStart = i + (hex ? 3 : 2);
    qsizetype j = digitsStart;
    uint32_t value = 0;
    // A space ends the number too and is consumed like a semicolon: "&#65 b" becomes "Ab".
    for (; j < text.size() && text[j] != u';' && text[j] != u' '; ++j) {
        const int digit = DigitValue(text[j].unicode(), base);
        if (digit < 0) {
            return i;
        }
        value = value * base + digit;
        // Checked at every digit, so the next multiplication cannot overflow 32 bits.
        if (value > 0x10FFFF) {
            return i;
        }
    }
    if (j == digitsStart || j >= text.size() || !IsUnicodeScalar(value)) {
        return i;
    }
    if (QChar::requiresSurrogates(value)) {
        out.append(QChar(QChar::highSurrogate(value)));
        out.append(QChar(QChar::lowSurrogate(value)));
    } else {
        out.append(QChar(char16_t(value)));
    }
    return j + 1;
}

// The end (";") of a named entity at i, or -1 when the "&" starts none.
qsizetype EntityEnd(QStringView text, qsizetype i) {
    const qsizetype limit = std::min(text.size(), i + kMaxEntityLength);
    for (qsizetype j = i + 1; j < limit; ++j) {
        const QChar c = text[j];
        if (c == u';') {
            return j;
        }
        if (c == u'&' || c == u'<' || c == u'>' || c.isSpace()) {
            return -1;
        }
    }
    return -1;
}

QStringView ReplacementOfEntity(QStringView entity) {
    static const struct {
        QStringView name;
        QStringView replacement;
    } kEntities[] = {{u"&quot;", u"\""}, {u"&lt;", u"<"},   {u"&gt;", u">"},
                     {u"&apos;", u"'"},  {u"&nbsp;", u" "}, {u"&amp;", u"&"}};
    // Names match whole, with ampersand and semicolon, and in this letter case only. An unlisted
    // name gives an empty view, so DecodeReference appends nothing for it but still moves past it.
    for (const auto& e : kEntities) {
        if (entity == e.name) {
            return e.replacement;
        }
    }
    return {};
}

// A reference at the "&" at i: appends what it stands for and answers the
// index after it, or answers i when it is to stay as text.
qsizetype DecodeReference(QStringView text, qsizetype i, CharacterReferences numeric, QString& out) {
    if (numeric == CharacterReferences::Decode && i + 1 < text.size() && text[i + 1] == u'#') {
        return DecodeCharacterReference(text, i, out);
    }
    const qsizetype end = EntityEnd(text, i);
    if (end < 0) {
        return i;
    }
    out.append(ReplacementOfEntity(text.sliced(i, end - i + 1)));
    return end + 1;
}

}  // namespace

QString DecodeXmlReferences(QStringView text, CharacterReferences numeric) {
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0) {
        return text.toString();
    }
    QString out;
    // Enough for the result, as a replacement is never longer than its reference.
    out.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        out.append(text.sliced(copied, amp - copied));
        const qsizetype next = DecodeReference(text, amp, numeric, out);
        // An unchanged index means no reference: the ampersand is copied and the search goes on
        // right after it, so "a & b &lt; c" gives "a & b < c".
        if (next == amp) {
            out.append(QLatin1Char('&'));
            copied = amp + 1;
        } else {
            copied = next;
        }
        // The search runs over text, not over out, so "&amp;lt;" ends as "&lt;" and is not decoded
        // twice.
        amp = text.indexOf(u'&', copied);
    }
    out.append(text.sliced(copied));
    return out;
}

QString DecodeXmlReferences(const QString& text, CharacterReferences numeric) {
    // Without an ampersand the QString itself is returned, sharing its data instead of building a
    // new one.
    return text.contains(u'&') ? DecodeXmlReferences(QStringView(text), numeric) : text;
}
