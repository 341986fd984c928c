#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// Text encodings by name, and text read from bytes of unknown encoding.
enum class TextEncoding : uint32_t {
    None = 0,
    Utf8,
    Utf16,  // with byte-order mark
    IsoLatin1,
    Windows1252,
    Ascii,
    Utf16BigEndian,
    Utf16LittleEndian,
    IsoLatin2,
    Iso2022Jp,
    JapaneseEuc,
    ShiftJis,
    Utf32,
    Utf32BigEndian,
    Utf32LittleEndian,
    Windows1250,
    Windows1251,
    Windows1253,
    Windows1254,
    MacRoman,
};

// The encoding whose name ("utf-8", "windows-1252", ...) equals the string
// ignoring case; None otherwise.
TextEncoding identifyStringEncoding(const QString& name);

// Bytes with a UTF-16 byte-order mark as UTF-16; otherwise UTF-8, else Mac OS
// Roman (which reads any bytes). The encoding used is stored when asked for.
// Reading the file itself is never needed: Mac OS Roman always succeeds, so
// filePath is not read.
std::optional<QString> initWithDataInUnknownFormat(const QByteArray& data, const QString& filePath,
                                                   TextEncoding* encoding);

// UTF-8 bytes as text, a leading U+FEFF included: inside a text it is a
// character (a zero-width no-break space), not the byte-order mark that
// QString::fromUtf8 drops. Bytes that are not UTF-8 become U+FFFD.
QString Utf8Text(QByteArrayView bytes);

// Nul-terminated bytes as ASCII (bytes above 127 become U+FFFD) and as Mac OS
// Roman; a null pointer gives an empty text.
QString stringWithASCIIString(const char* bytes);
QString stringWithMacString(const char* bytes);
// Any bytes as Mac OS Roman.
QString macRomanString(QByteArrayView bytes);
// One Mac OS Roman byte as its UTF-16 unit.
char16_t MacRomanChar(uint8_t byte);
