#pragma once

#include <QColor>

// The named colours of the desktop that self-drawn controls use. QPalette does
// not follow the program's own dark-mode flag, so every named colour comes
// from this one light/dark table.
enum class SystemColorRole {
    Text,
    Control,
    Accent,
    Selection,
    Grid,
    WindowFrame,
    Link,
    TextBackground,  // behind text: white, or the dark appearance's near-black
};

QColor NamedSystemColor(SystemColorRole role, bool darkMode);
