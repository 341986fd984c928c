/*
 * Picks a text color that can be read on a given background while staying as close to the wanted
 * color as it can. The text is first flattened onto the background, then kept if its contrast
 * suffices, else mixed towards white or black, and replaced by one of these when mixing is no
 * option. Contrast is computed from the luminance of linear light.
 */
#include "register/window/readable_text.h"

#include <array>
#include <cmath>

namespace {

// The linear light of each 8-bit sRGB channel value: every painted cell asks.
const std::array<double, 256>& LinearChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (size_t i = 0; i < values.size(); ++i) {
            const double c = double(i) / 255.0;
            values[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

// Alpha is ignored here, so translucent colors must be flattened with ColorOver first.
double Luminance(const QColor& color) {
    const std::array<double, 256>& linear = LinearChannels();
    const QRgb rgb = color.rgb();
    return 0.2126 * linear[size_t(qRed(rgb))] + 0.7152 * linear[size_t(qGreen(rgb))] +
           0.0722 * linear[size_t(qBlue(rgb))];
}

QColor Mixed(const QColor& from, const QColor& to, int stepsOf255) {
    const auto channel = [stepsOf255](int a, int b) {
        return a + qRound(double((b - a) * stepsOf255) / 255.0);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// The mix of the text towards the extreme nearest to it that is readable on
// the background; the extreme must be readable there itself.
QColor LeastMixReadable(const QColor& text, const QColor& extreme, const QColor& background) {
    int low = 0;  // not readable
    int high = 255;
    // Each round keeps low unreadable and high readable, so the search ends on neighboring steps
    // after at most 8 halvings. This needs contrast to rise all the way to the extreme, which
    // holds when the text is already on that side of the background.
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (ContrastRatio(Mixed(text, extreme, middle), background) >= kReadableContrast) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return Mixed(text, extreme, high);
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter: black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorOver(const QColor& top, const QColor& below) {
    const int alpha = top.alpha();
    // Adding 127 rounds to the nearest value: 255 over 0 at alpha 128 gives 32767 / 255 = 128. The
    // alpha of the lower color is not used.
    const auto channel = [alpha](int t, int b) { return (t * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(channel(top.red(), below.red()), channel(top.green(), below.green()),
                  channel(top.blue(), below.blue()));
}

QColor ReadableTextColor(const QColor& text, const QColor& background) {
    const QColor shown = ColorOver(text, background);
    const double contrast = ContrastRatio(shown, background);
    if (contrast >= kReadableContrast) {
        return shown;
    }
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor ownSide = Luminance(shown) >= Luminance(background) ? white : black;
    if (contrast >= kDistinctContrast && ContrastRatio(ownSide, background) >= kReadableContrast) {
        return LeastMixReadable(shown, ownSide, background);
    }
    // Every background is readable under white or black.
    return ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
}
