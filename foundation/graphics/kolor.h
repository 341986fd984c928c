#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>

// A colour in one word: red in bits 0-7, green 8-15, blue 16-23 and the
// opacity in percent (0-100) in bits 24-31. Stored in documents and settings.
using Kolor = uint32_t;

inline constexpr Kolor kNoKolor = 0xFFFFFFFF;
inline constexpr Kolor kBlackKolor = 0x64000000;  // opaque black, the automatic text colour

// An invalid colour gives kNoKolor; an opacity that comes to 0 % too.
Kolor KolorFromColor(const QColor& color);
// An sRGB colour; words without an opacity of 1-100 give the clear colour.
QColor ColorFromKolor(Kolor kolor);
// Each of red, green and blue becomes min(component, 191) + 64.
Kolor LightenKolor(Kolor kolor);
QColor LinkColor(bool darkMode);
// The fixed greys by index: 0 clear, 1 white, 2-6 from 224 down to 32, 7
// black. Made once; the same object every time.
const QColor& GrayColor(int index);

// "{r, g, b}" or "{r, g, b, opacity}" as the settings keep it.
Kolor KolorFromString(const QString& text);
QString StringFromKolor(Kolor kolor);

// A Kolor boxed in a QVariant, with its own type so that other values never
// read as one.
struct BoxedKolor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t opacity = 0;
};
Q_DECLARE_METATYPE(BoxedKolor)

QVariant valueWithKolor(Kolor kolor);
// Opaque black for a value that holds anything else.
Kolor kolorValue(const QVariant& value);
