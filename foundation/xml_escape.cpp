/*
 * Turns plain text into XML-safe text and resolves references back into characters. For escaping,
 * one table decides what happens to each ASCII character, and the safety check, the length count
 * and the writer all rely on it, so they must change together: callers size their buffer by the
 * count and the writer does no bounds check. Decoding walks from one "&" to the next, copies the
 * text between them and hands each reference to the numeric or the named decoder. Both answer with
 * the index where reading goes on, and an unchanged index means the "&" stays as text.
 */
#include "foundation/xml_escape.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What escaping does with one ASCII character.
enum AsciiEscape : uint8_t { kKeep, kSpace, kAmp, kLt, kGt, kQuot };

constexpr std::array<uint8_t, 128> MakeAsciiEscapes() {
    // Zero is kKeep, so characters not set below pass unchanged; kKeep has to stay the first
    // enumerator.
    std::array<uint8_t, 128> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = kSpace;
    }
    // Has to come after the loop, which marked these three as spaces along with the other control
    // characters.
    table['\t'] = table['\n'] = table['\r'] = kKeep;
    table['&'] = kAmp;
    table['<'] = kLt;
    table['>'] = kGt;
    table['"'] = kQuot;
    return table;
}

constexpr std::array<uint8_t, 128> kAsciiEscapes = MakeAsciiEscapes();
// Indexed by AsciiEscape, in its order: the length of the replacement less the one character it
// replaces, so 4 for "&amp;" and 5 for "&quot;".
constexpr std::array<qsizetype, 6> kExtraLength = {0, 0, 4, 3, 3, 5};

bool IsHighSurrogate(char16_t c) {
    return (c & 0xFC00) == 0xD800;
}
bool IsLowSurrogate(char16_t c) {
    return (c & 0xFC00) == 0xDC00;
}

// Stops at the terminating zero and does not write it.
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
    // A valid pair is copied whole; judged singly, each half would count as forbidden and turn
    // into a space.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1].unicode())) {
        *out++ = text[i];
        *out++ = text[i + 1];
        return i + 2;
    }
    // Lone surrogates, U+FFFE and U+FFFF become one space each. Being one for one, this leaves the
    // length unchanged, which XmlEscapedLength depends on.
    const bool forbidden = IsHighSurrogate(c) || IsLowSurrogate(c) || c >= 0xFFFE;
    *out++ = forbidden ? QLatin1Char(' ') : QChar(c);
    return i + 1;
}

}  // namespace

// True means WriteXmlEscaped would copy the text unchanged, so a caller may skip escaping.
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
        if (_mm_movemask_epi8(_mm_or_si128(outside, special)) != 0) {
            // Not a verdict yet: a tab or an accented letter also ends up here. The loop below
            // judges the rest from this block on, including a tail of fewer than eight.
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
                // Steps over the low half just checked, so a low surrogate met at the top of the
                // loop is always unpaired.
                ++i;
            }
        }
    }
    return true;
}

// Only ASCII characters can grow. For "a<b" this gives 3 + 3 = 6, the length of "a&lt;b".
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

// The buffer must hold XmlEscapedLength(text) characters and must not overlap the text, as the
// output can run ahead of the input.
QChar* WriteXmlEscaped(QStringView text, QChar* out) {
    qsizetype i = 0;
    while (i < text.size()) {
        i = WriteOneEscaped(text, i, out);
    }
    return out;
}

QString EscapeXmlText(QStringView text) {
    // The characters start out uninitialized, so the writer has to fill exactly this many.
    QString result(XmlEscapedLength(text), Qt::Uninitialized);
    WriteXmlEscaped(text, result.data());
    return result;
}

namespace {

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
    // The mask catches the whole surrogate range D800 to DFFF in one test; zero is refused too.
    return value > 0 && value <= 0x10FFFF && (value & 0xFFFFF800) != 0xD800;
}

// A character reference at i ("&#..."): appends its character and answers the
// index after it, or answers i when it is no valid reference.
qsizetype DecodeCharacterReference(QStringView text, qsizetype i, QString& out) {
    // Only a small "x" selects hexadecimal. In "&#X41;" the "X" is read as a decimal digit, fails,
    // and the reference is refused.
    const bool hex = i + 2 < text.size() && text[i + 2] == u'x';
    const int base = hex ? 16 : 10;
    const qsizetype digitsStart = i + (hex ? 3 : 2);
    qsizetype j = digitsStart;
    uint32_t value = 0;
    for (; j < text.size() && text[j] != u';' && text[j] != u' '; ++j) {
        const int digit = DigitValue(text[j].unicode(), base);
        if (digit < 0) {
            return i;
        }
        value = value * base + digit;
        // Checked after every digit, so the value cannot overflow 32 bits however many digits
        // follow.
        if (value > 0x10FFFF) {
            return i;
        }
    }
    // Refuses a reference without digits, one that runs to the end of the text, and values that
    // are no character. Nothing has been appended up to here, so the caller can still keep the
    // text as it is.
    if (j == digitsStart || j >= text.size() || !IsUnicodeScalar(value)) {
        return i;
    }
    if (QChar::requiresSurrogates(value)) {
        out.append(QChar(QChar::highSurrogate(value)));
        out.append(QChar(QChar::lowSurrogate(value)));
    } else {
        out.append(QChar(char16_t(value)));
    }
    // Skips the character that ended the digits, a semicolon or a space. For "&#x41;" at 0 the
    // value is 4 * 16 + 1 = 65, "A", j is 5 and the answer is 6.
    return j + 1;
}

// The end (";") of a named entity at i, or -1 when the "&" starts none.
qsizetype EntityEnd(QStringView text, qsizetype i) {
    // The limit counts the "&" and the ";" too, and keeps a stray "&" in long text from causing a
    // long search.
    const qsizetype limit = std::min(text.size(), i + kMaxEntityLength);
    for (qsizetype j = i + 1; j < limit; ++j) {
        const QChar c = text[j];
        if (c == u';') {
            return j;
        }
        // None of these can be part of a name, so the "&" is plain text, as in "a & b;".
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
    // The comparison is exact, including case and both delimiters; a name outside the table gives
    // an empty view.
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
    // A reference is never shorter than what it stands for, so the result fits into this one
    // reservation.
    out.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        // Text between references is copied in one piece; copied is the first index not yet
        // handled.
        out.append(text.sliced(copied, amp - copied));
        const qsizetype next = DecodeReference(text, amp, numeric, out);
        if (next == amp) {
            out.append(QLatin1Char('&'));
            // Moves past the "&", or the search would find it again forever. In "a&b&lt;c" the
            // first "&" stays and the second is decoded, giving "a&b<c".
            copied = amp + 1;
        } else {
            copied = next;
        }
        // The search goes on in the input, not in the output, so each reference is decoded once:
        // "&amp;lt;" becomes "&lt;" and not "<".
        amp = text.indexOf(u'&', copied);
    }
    out.append(text.sliced(copied));
    return out;
}

QString DecodeXmlReferences(const QString& text, CharacterReferences numeric) {
    // Without an "&" the string itself is returned, sharing its data instead of copying the
    // characters. The explicit view selects the other overload; passing text would call this one
    // again.
    return text.contains(u'&') ? DecodeXmlReferences(QStringView(text), numeric) : text;
}
