#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// Writes the decimal text of a number at out, at least minWidth characters wide
// with leading zeros, the sign counting as one ("%0*d" of printf); returns the
// position after it. Formatters of dates and lengths build their text in a
// stack buffer this way and make one string at the end.
// Written as UTF-16 (char16_t) or as UTF-8 bytes (char) alike.
template <typename Char>
inline Char* WriteDecimal(Char* out, int64_t value, int minWidth = 1) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    Char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<Char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *out++ = Char('-');
        --minWidth;
    }
    for (int pad = minWidth - count; pad > 0; --pad) {
        *out++ = Char('0');
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The two digits of a number from 0 to 99, without a loop.
template <typename Char>
inline Char* WriteTwoDigits(Char* out, int64_t value) {
    out[0] = static_cast<Char>('0' + value / 10);
    out[1] = static_cast<Char>('0' + value % 10);
    return out + 2;
}

inline char16_t* WriteText(char16_t* out, QStringView text) {
    for (const QChar c : text) {
        *out++ = c.unicode();
    }
    return out;
}

inline QString StringFromBuffer(const char16_t* begin, const char16_t* end) {
    return QString(reinterpret_cast<const QChar*>(begin), static_cast<qsizetype>(end - begin));
}
