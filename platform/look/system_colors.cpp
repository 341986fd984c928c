#include "platform/look/system_colors.h"

#include <array>

namespace {

struct ColorPair {
    QRgb light;
    QRgb dark;
};

constexpr std::array<ColorPair, 8> kNamedColors = {{
    {qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 217)},       // text
    {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 64)},  // control
    {qRgba(0, 122, 255, 255), qRgba(10, 132, 255, 255)},    // accent
    {qRgba(179, 215, 255, 255), qRgba(63, 99, 139, 255)},   // selection
    {qRgba(230, 230, 230, 255), qRgba(26, 26, 26, 255)},    // grid
    {qRgba(170, 170, 170, 255), qRgba(85, 85, 85, 255)},    // window frame
    {qRgba(0, 104, 218, 255), qRgba(65, 156, 255, 255)},    // link
    {qRgba(255, 255, 255, 255), qRgba(30, 30, 30, 255)},    // text background
}};

}  // namespace

QColor NamedSystemColor(SystemColorRole role, bool darkMode) {
    const ColorPair& pair = kNamedColors[static_cast<size_t>(role)];
    return QColor::fromRgba(darkMode ? pair.dark : pair.light);
}
