/*
 * Paints one flat colour into the exposed area, choosing it at paint time so that the fallback is
 * looked up afresh for each repaint.
 */
#include "shell/controls/container_view.h"

#include "shell/look/appearance.h"
#include "shell/look/toolbar_colors.h"

#include <QPaintEvent>
#include <QPainter>

KLContainerView::KLContainerView(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, so paintEvent must cover the whole exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KLContainerView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void KLContainerView::paintEvent(QPaintEvent* event) {
    const bool clear = !backgroundColor_.isValid() || backgroundColor_.alpha() == 0;
    QPainter painter(this);
    painter.fillRect(event->rect(), clear ? NamedControlColor(ControlColor::PanelBackground, ShellDarkMode())
                                          : backgroundColor_);
}
