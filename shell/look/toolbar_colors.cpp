#include "shell/look/toolbar_colors.h"

namespace {

// Grey levels by role: light inactive, dark inactive, light active, dark active.
constexpr int kViewGrayValues[5][4] = {
    {236, 20, 240, 48},  // background
    {171, 0, 200, 0},    // bottom line
    {80, 175, 80, 175},  // label
    {0, 255, 0, 255},    // label of a pressed tool
    {220, 68, 220, 68},  // selection of a preferences toolbar
};

struct LightDark {
    QRgb light;
    QRgb dark;
};

constexpr LightDark kControlColors[] = {
    {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 64)},  // Control
    {qRgba(0, 0, 0, 217), qRgba(255, 255, 255, 217)},       // ControlText
    {qRgba(0, 0, 0, 64), qRgba(255, 255, 255, 64)},         // DisabledControlText
    {qRgba(179, 215, 255, 255), qRgba(63, 99, 139, 255)},   // SelectedControl
    {qRgba(220, 220, 220, 255), qRgba(70, 70, 70, 255)},    // SecondarySelectedControl
    {qRgba(0, 0, 0, 217), qRgba(255, 255, 255, 255)},       // SelectedControlText
    {qRgba(0, 122, 255, 255), qRgba(10, 132, 255, 255)},    // ControlAccent
    {qRgba(230, 230, 230, 255), qRgba(26, 26, 26, 255)},    // Grid
    {qRgba(192, 192, 192, 255), qRgba(64, 64, 64, 255)},    // ControlOutline
    {qRgba(230, 230, 230, 255), qRgba(38, 38, 38, 255)},    // PanelBackground
};

}  // namespace

QColor ToolbarViewColor(bool active, bool dark, ToolbarColorRole role) {
    const int level = kViewGrayValues[role][(active ? 2 : 0) + (dark ? 1 : 0)];
    return QColor(level, level, level);
}

QColor NamedControlColor(ControlColor color, bool dark) {
    const LightDark& entry = kControlColors[static_cast<int>(color)];
    return QColor::fromRgba(dark ? entry.dark : entry.light);
}
