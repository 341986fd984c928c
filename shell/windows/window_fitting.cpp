#include "shell/windows/window_fitting.h"

#include "foundation/graphics/geometry_helpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

QMargins WindowFrameMargins(const QWidget* window) {
    const auto marginsOf = [](const QWidget* widget) {
        const QWindow* handle = widget->windowHandle();
        return handle && widget->isVisible() ? handle->frameMargins() : QMargins();
    };
    if (const QMargins own = marginsOf(window); !own.isNull()) {
        return own;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && qobject_cast<const QMainWindow*>(other)) {
            if (const QMargins margins = marginsOf(other); !margins.isNull()) {
                return margins;
            }
        }
    }
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

QRect FitContentInto(const QWidget* window, const QRect& content, const QRect& area) {
    const QMargins frame = WindowFrameMargins(window);
    return FitRectInto(content.marginsAdded(frame), area).marginsRemoved(frame);
}

void FitNewWindowToScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect fitted = FitContentInto(window, QRect(area.topLeft(), window->size()), area);
    if (fitted.size() != window->size()) {
        window->resize(fitted.size());
    }
}
