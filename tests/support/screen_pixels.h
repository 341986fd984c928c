#pragma once

#include <QImage>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace testing_support {

// What the screen shows of a widget's rectangle: its window's pixels as last
// drawn, which a part of it that was never asked to redraw keeps.
inline QImage OnScreen(const QWidget& widget, const QRect& rect) {
    const QWidget* window = widget.window();
    const QPoint at = widget.mapTo(window, rect.topLeft());
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The rectangle as the widget draws it now.
inline QImage DrawnNow(QWidget& widget, const QRect& rect) {
    return widget.grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits until the screen shows the rectangle as the widget draws it now;
// false when it still shows something else after the time given.
inline bool ScreenShowsCurrentDrawing(QWidget& widget, const QRect& rect, int timeoutMs = 2000) {
    return QTest::qWaitFor([&] { return OnScreen(widget, rect) == DrawnNow(widget, rect); }, timeoutMs);
}

}  // namespace testing_support
