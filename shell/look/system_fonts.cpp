/*
 * Hands out the application's font at two pixel sizes, built on first use and kept, so a later
 * QApplication::setFont does not change them.
 */
#include "shell/look/system_fonts.h"

#include <QApplication>

namespace {

QFont InterfaceFont(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

const QFont& SystemFont() {
    static const QFont font = InterfaceFont(13);
    return font;
}

const QFont& SmallSystemFont() {
    static const QFont font = InterfaceFont(11);
    return font;
}
