#include "platform/look/color_contrast.h"

#include <algorithm>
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

}  // namespace

double RelativeLuminance(const QColor& color) {
    const std::array<double, 256>& linear = LinearChannels();
    const QRgb rgb = color.rgb();
    return 0.2126 * linear[size_t(qRed(rgb))] + 0.7152 * linear[size_t(qGreen(rgb))] +
           0.0722 * linear[size_t(qBlue(rgb))];
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
