/*
 * Converts colours between QColor, a packed 32-bit word, the settings' text form and a boxed
 * QVariant. The conversions share Component, Opacity and MakeKolor, which hold the word's bit
 * layout in one place. Opacity is a percentage in the word but a fraction in QColor, so it is
 * scaled on the way in and out.
 */
#include "foundation/graphics/kolor.h"

#include "foundation/collections/collection_helpers.h"
#include "platform/look/system_colors.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace {

constexpr std::array<Kolor, 8> kGrayKolors = {0x00FFFFFF, 0x64FFFFFF, 0x64E0E0E0, 0x64C0C0C0,
                                              0x64808080, 0x64404040, 0x64202020, kBlackKolor};

constexpr uint32_t Opacity(Kolor kolor) {
    return kolor >> 24;
}

constexpr uint32_t Component(Kolor kolor, int shift) {
    return (kolor >> shift) & 0xFF;
}

constexpr Kolor MakeKolor(uint32_t red, uint32_t green, uint32_t blue, uint32_t opacity) {
    // Masking keeps a value that is too large from spilling into its neighbour: 300 is stored as
    // 44.
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16 | (opacity & 0xFF) << 24;
}

// QColor keeps 16-bit components: c16 * 255 / 65535 is c16 / 257 exactly.
uint32_t EightBit(uint16_t component) {
    return component / 257u;
}

}  // namespace

Kolor KolorFromColor(const QColor& color) {
    if (!color.isValid()) {
        return kNoKolor;
    }
    // Colours kept in another model, such as HSV, must become RGB before their components are
    // read.
    const QRgba64 rgba = color.toRgb().rgba64();
    // Rounded, not truncated: 49 % stored as 16 bits reads back as 48.9998 %.
    const auto opacity = uint32_t(std::lround(rgba.alpha() * 100.0 / 65535.0));
    if (opacity == 0) {
        return kNoKolor;
    }
    return MakeKolor(EightBit(rgba.red()), EightBit(rgba.green()), EightBit(rgba.blue()), opacity);
}

QColor ColorFromKolor(Kolor kolor) {
    const auto word = int32_t(kolor);
    // As a signed number, a word with an opacity byte of 128 or more is negative and fails the
    // first test, kNoKolor among them. Opacities of 1 to 100 pass both.
    if (word < 0x01000000 || word >= 0x65000000) {
        return QColor(Qt::transparent);
    }
    QColor color(int(Component(kolor, 0)), int(Component(kolor, 8)), int(Component(kolor, 16)));
    color.setAlphaF(float(Opacity(kolor)) / 100.0f);
    return color;
}

Kolor LightenKolor(Kolor kolor) {
    // The cap keeps the sum within a byte: 100 becomes 164, and 200 becomes 255. kNoKolor comes
    // out unchanged.
    const auto lighten = [](uint32_t c) { return std::min(c, 191u) + 64; };
    return MakeKolor(lighten(Component(kolor, 0)), lighten(Component(kolor, 8)),
                     lighten(Component(kolor, 16)), Opacity(kolor));
}

QColor LinkColor(bool darkMode) {
    return NamedSystemColor(SystemColorRole::Link, darkMode);
}

const QColor& GrayColor(int index) {
    static const std::array<QColor, 8> grays = [] {
        std::array<QColor, 8> colors;
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = ColorFromKolor(kGrayKolors[i]);
        }
        return colors;
    }();
    // An index out of range gets this clear colour, so the returned reference is valid for the
    // whole run.
    static const QColor outside(Qt::transparent);
    return index >= 0 && index < int(grays.size()) ? grays[size_t(index)] : outside;
}

Kolor KolorFromString(const QString& text) {
    // The shortest complete form, "{0, 0, 0}", has 9 characters.
    if (text.size() < 9) {
        return kNoKolor;
    }
    // The first and last characters are dropped without checking that they are braces. The
    // separator is a comma with a space, so "{255, 128, 0}" gives three parts and the word
    // 0x640080FF.
    const QStringList parts = text.mid(1, text.size() - 2).split(QStringLiteral(", "));
    if (parts.size() < 3) {
        return kNoKolor;
    }
    const auto part = [&parts](qsizetype i) { return uint32_t(integerAtIndex(parts, i)); };
    return MakeKolor(part(0), part(1), part(2), parts.size() == 3 ? 100 : part(3));
}

QString StringFromKolor(Kolor kolor) {
    QString text = QLatin1Char('{') + QString::number(Component(kolor, 0)) + QStringLiteral(", ") +
                   QString::number(Component(kolor, 8)) + QStringLiteral(", ") +
                   QString::number(Component(kolor, 16));
    // Full opacity is left out, and KolorFromString fills in 100 again for three parts.
    if (Opacity(kolor) != 100) {
        text += QStringLiteral(", ") + QString::number(Opacity(kolor));
    }
    return text + QLatin1Char('}');
}

QVariant valueWithKolor(Kolor kolor) {
    const BoxedKolor box{uint8_t(Component(kolor, 0)), uint8_t(Component(kolor, 8)),
                         uint8_t(Component(kolor, 16)), uint8_t(Opacity(kolor))};
    return QVariant::fromValue(box);
}

Kolor kolorValue(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<BoxedKolor>()) {
        return kBlackKolor;
    }
    const auto box = value.value<BoxedKolor>();
    return MakeKolor(box.red, box.green, box.blue, box.opacity);
}
