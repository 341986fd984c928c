/*
 * Works out the roles of the application's windows from Qt's live state and keeps none of its own.
 * MainWindow climbs from the active window out of its sheets, AttachedSheet looks the other way,
 * from a window to its sheet, and both share one test of what a sheet is. The functions that take
 * any widget go to its window() first and accept null.
 */
#include "shell/windows/application_windows.h"

#include <QApplication>
#include <QWidget>

namespace {

bool IsSheet(const QWidget* window) {
    // A true answer promises a parent, so the callers below use parentWidget() without a check.
    return window->isWindow() && window->windowModality() == Qt::WindowModal && window->parentWidget();
}

}  // namespace

QWidget* MainWindow() {
    QWidget* window = QApplication::activeWindow();
    // A sheet can have a sheet of its own; with the second one active, the loop climbs twice.
    while (window && IsSheet(window)) {
        window = window->parentWidget()->window();
    }
    return window;
}

bool IsMainWindow(const QWidget* window) {
    return window && window == MainWindow();
}

QWidget* ModalWindow() {
    QWidget* active = QApplication::activeModalWidget();
    // The active modal widget may be a window-modal sheet while an application-modal window is
    // also up; the scan below then finds that window.
    if (active && active->windowModality() == Qt::ApplicationModal) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowModality() == Qt::ApplicationModal) {
            return window;
        }
    }
    return nullptr;
}

QWidget* AttachedSheet(const QWidget* window) {
    if (!window) {
        return nullptr;
    }
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->isVisible() && IsSheet(candidate) && candidate->parentWidget()->window() == window) {
            return candidate;
        }
    }
    return nullptr;
}

bool WindowHasSheet(const QWidget* widget) {
    return widget && AttachedSheet(widget->window()) != nullptr;
}

bool WindowIsMain(const QWidget* widget) {
    return widget && IsMainWindow(widget->window());
}

bool WindowCanZoom(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    const QWidget* window = widget->window();
    return window->isWindow() && (window->windowFlags() & Qt::WindowMaximizeButtonHint) &&
           !window->isMaximized() && !window->isFullScreen() &&
           window->minimumSize() != window->maximumSize();
}

void ZoomWindow(QWidget* widget) {
    if (!widget) {
        return;
    }
    QWidget* window = widget->window();
    if (window->isMaximized()) {
        window->showNormal();
    } else {
        window->showMaximized();
    }
}
