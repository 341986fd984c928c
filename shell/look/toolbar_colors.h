#pragma once

#include <QColor>

// Roles of the toolbar's own greys.
enum ToolbarColorRole {
    kToolbarBackground = 0,
    kToolbarBottomLine = 1,
    kToolbarLabel = 2,
    kToolbarPressedLabel = 3,
    kToolbarSelection = 4,
};

// The toolbar's opaque grey of a role for the window's active state and the
// appearance.
QColor ToolbarViewColor(bool active, bool dark, ToolbarColorRole role);

// Named control colours of the self-drawn controls, one light and one dark
// value each.
enum class ControlColor {
    Control,
    ControlText,
    DisabledControlText,
    SelectedControl,
    SecondarySelectedControl,
    SelectedControlText,
    ControlAccent,
    Grid,
    ControlOutline,
    PanelBackground,
};

QColor NamedControlColor(ControlColor color, bool dark);
