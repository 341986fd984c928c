/*
 * Sets up a flat tool button of fixed size and paints it entirely by hand: the pressed shade
 * first, then the title and the arrow over it.
 */
#include "shell/tabs/tab_overflow_button.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/kolor.h"
#include "platform/look/system_colors.h"

#include <QPainter>
#include <QPainterPath>

KLTabOverflowButton::KLTabOverflowButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    // Pressing the button must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setFont(g_smallSystemFont);
    setFixedSize(kWidth, kHeight);
}

void KLTabOverflowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = g_darkMode ? NamedSystemColor(SystemColorRole::Text, true) : GrayColor(6);
    if (isDown()) {
        painter.fillRect(rect(), g_darkMode ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40));
    }
    painter.setPen(ink);
    painter.setFont(font());
    // At a width of 32 the title gets 2 to 20, and the arrow, centred on 24, spans 20.5 to 27.5,
    // so the two do not overlap.
    painter.drawText(QRectF(2, 0, width() - 14, height()), Qt::AlignCenter, text());
    // A small downward triangle at the right end.
    const double cx = width() - 8.0;
    const double cy = height() * 0.5;
    QPainterPath arrow;
    arrow.moveTo(cx - 3.5, cy - 1.5);
    arrow.lineTo(cx + 3.5, cy - 1.5);
    arrow.lineTo(cx, cy + 2.5);
    arrow.closeSubpath();
    painter.fillPath(arrow, ink);
}
