/*
 * Maps encoding names to TextEncoding values and turns raw bytes into QString. For bytes of
 * unknown encoding the order of tries matters: a UTF-16 byte-order mark decides first, then strict
 * UTF-8 through Decoded, and Mac OS Roman comes last because its table has a character for every
 * byte and would hide a better match. The Mac Roman functions share MacRomanChar, so the table is
 * read in one place. Nothing here keeps state between calls.
 */
#include "foundation/strings/text_encodings.h"

#include "foundation/strings/string_helpers.h"

#include <QStringDecoder>

#include <cstring>
#include <utility>

namespace {

// Mac OS Roman 0x80 to 0xFF.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// MacRoman has no row, so identifyStringEncoding does not return it; it is reported by
// initWithDataInUnknownFormat alone.
const std::pair<const char*, TextEncoding> kEncodingNames[] = {
    {"utf-8", TextEncoding::Utf8},
    {"utf-16", TextEncoding::Utf16},
    {"iso-8859-1", TextEncoding::IsoLatin1},
    {"windows-1252", TextEncoding::Windows1252},
    {"us-ascii", TextEncoding::Ascii},
    {"utf-16be", TextEncoding::Utf16BigEndian},
    {"utf-16le", TextEncoding::Utf16LittleEndian},
    {"iso-8859-2", TextEncoding::IsoLatin2},
    {"iso-2022-jp", TextEncoding::Iso2022Jp},
    {"euc-jp", TextEncoding::JapaneseEuc},
    {"shift_jis", TextEncoding::ShiftJis},
    {"utf-32", TextEncoding::Utf32},
    {"utf-32be", TextEncoding::Utf32BigEndian},
    {"utf-32le", TextEncoding::Utf32LittleEndian},
    {"windows-1250", TextEncoding::Windows1250},
    {"windows-1251", TextEncoding::Windows1251},
    {"windows-1253", TextEncoding::Windows1253},
    {"windows-1254", TextEncoding::Windows1254},
};

// Strict decoding: nullopt as soon as the decoder has met bytes that do not fit. Stateless makes a
// sequence cut off at the end an error instead of something kept for a next call.
std::optional<QString> Decoded(QStringDecoder::Encoding encoding, const QByteArray& bytes) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // The decoder runs when its result is converted to QString, so the type must be spelled out
    // here and hasError asked afterwards.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

TextEncoding identifyStringEncoding(const QString& name) {
    for (const auto& [encodingName, encoding] : kEncodingNames) {
        if (isFuzzyEqualToString(name, QString::fromLatin1(encodingName))) {
            return encoding;
        }
    }
    return TextEncoding::None;
}

std::optional<QString> initWithDataInUnknownFormat(const QByteArray& data, const QString& filePath,
                                                   TextEncoding* encoding) {
    std::optional<QString> text;
    TextEncoding used = TextEncoding::None;
    // A mark settles the choice: when the rest does not decode, the result is nullopt and the
    // later encodings are not tried. The bytes FF FE 41 00 lose the mark and give "A".
    if (data.startsWith("\xFF\xFE")) {
        text = Decoded(QStringDecoder::Utf16LE, data.mid(2));
        used = TextEncoding::Utf16LittleEndian;
    } else if (data.startsWith("\xFE\xFF")) {
        text = Decoded(QStringDecoder::Utf16BE, data.mid(2));
        used = TextEncoding::Utf16BigEndian;
    } else if ((text = Decoded(QStringDecoder::Utf8, data))) {
        // Plain ASCII and empty data are valid UTF-8 too, so they are reported as Utf8.
        used = TextEncoding::Utf8;
    } else {
        text = macRomanString(data);
        used = TextEncoding::MacRoman;
    }
    if (encoding) {
        *encoding = text ? used : TextEncoding::None;
    }
    return text;
}

QString Utf8Text(QByteArrayView bytes) {
    // Three bytes a mark, so marks * 3 never passes the end in the loop below. EF BB BF EF BB BF
    // 41 counts two marks and gives U+FEFF twice, then "A".
    static constexpr QByteArrayView kMark("\xEF\xBB\xBF");
    // QString::fromUtf8 drops one leading mark: the leading ones are made
    // here, and it converts the rest, which begins with none.
    qsizetype marks = 0;
    while (bytes.sliced(marks * kMark.size()).startsWith(kMark)) {
        ++marks;
    }
    if (marks == 0) {
        return QString::fromUtf8(bytes);
    }
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(marks * kMark.size()));
}

QString stringWithASCIIString(const char* bytes) {
    QString text;
    // The test of the pointer itself makes null end the loop at once.
    for (const char* at = bytes; at && *at; ++at) {
        // Plain char may be signed: without the cast 0xE9 would be negative and pass as below
        // 0x80.
        const auto unit = static_cast<unsigned char>(*at);
        text.append(unit < 0x80 ? QChar(unit) : QChar(QChar::ReplacementCharacter));
    }
    return text;
}

QString stringWithMacString(const char* bytes) {
    return bytes ? macRomanString(QByteArrayView(bytes, qsizetype(std::strlen(bytes)))) : QString();
}

// The table starts at 0x80: byte 0x80 reads entry 0 (U+00C4), byte 0xFF entry 127 (U+02C7).
char16_t MacRomanChar(uint8_t byte) {
    return byte < 0x80 ? char16_t(byte) : kMacRomanHigh[byte - 0x80];
}

// Written in place into a string of the final length: no growth, no copy.
QString macRomanString(QByteArrayView bytes) {
    // The units start with no defined value, so the loop must write each one. It does, as one byte
    // gives exactly one UTF-16 unit.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(MacRomanChar(static_cast<uint8_t>(byte)));
    }
    return text;
}
