#pragma once

#include <QColor>
#include <QPalette>

namespace testing_support {

// What a dark desktop theme hands the program: the palette with dark
// backgrounds and light text.
inline QPalette DarkDesktopPalette(QPalette palette) {
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    return palette;
}

}  // namespace testing_support
