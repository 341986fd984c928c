/*
 * Fits windows to a screen's available area with their frame counted in. The frame is measured or
 * estimated, added to the content rectangle before fitting and taken off afterwards, as Qt sizes a
 * window by its content. New windows only have their size corrected, while panels with a known
 * place may also be moved before they are shown.
 */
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
    // All-zero margins count as unknown, so a window without a frame also takes the estimates
    // below.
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
    // With a 30-pixel title bar and an area of 1280x720 at (0, 0), content of 1400x800 is framed
    // as 1400x830, fitted to 1280x720 and returned as 1280x690.
    return FitRectInto(content.marginsAdded(frame), area).marginsRemoved(frame);
}

namespace {

QScreen* ScreenOf(const QWidget* window) {
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

}  // namespace

void FitNewWindowToScreen(QWidget* window) {
    QScreen* screen = ScreenOf(window);
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect fitted = FitContentInto(window, QRect(area.topLeft(), window->size()), area);
    if (fitted.size() != window->size()) {
        window->resize(fitted.size());
    }
}

void ShowPanelOnScreen(QWidget* window) {
    QScreen* screen = ScreenOf(window);
    // A place set by the program, or by the window manager at an earlier
    // showing, is kept where it fits; else the window manager places it.
    const bool placed = window->testAttribute(Qt::WA_Moved) || window->windowHandle();
    if (screen && placed) {
        const QRect fitted = FitContentInto(window, window->geometry(), screen->availableGeometry());
        if (fitted != window->geometry()) {
            window->setGeometry(fitted);
        }
    } else {
        FitNewWindowToScreen(window);
    }
    // The size is settled before showing, and activateWindow() has an effect only on a visible
    // window, so it comes after show().
    window->show();
    window->raise();
    window->activateWindow();
}
