/*
 * Answers questions about the top-level window of a given widget and toggles that window's zoom. A
 * null widget answers false or does nothing. Nothing is cached: the answers come from Qt's window
 * state at the time of the call, and the sheet and main-window questions share one test for a
 * visible window-modal dialog.
 */
#include "shell/window_queries.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>

namespace {

bool IsSheetOf(const QWidget* candidate, const QWidget* window) {
    const auto* dialog = qobject_cast<const QDialog*>(candidate);
    return dialog && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal &&
           dialog->parentWidget() && dialog->parentWidget()->window() == window;
}

}  // namespace

bool WindowHasSheet(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    const QWidget* window = widget->window();
    // The search is recursive and also finds a sheet's own sheet; IsSheetOf drops that one, as its
    // parent's window is the first sheet.
    const auto dialogs = window->findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [window](const QDialog* dialog) { return IsSheetOf(dialog, window); });
}

bool WindowIsMain(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    const QWidget* window = widget->window();
    const QWidget* active = QApplication::activeWindow();
    // While a sheet is active, both the sheet and its window count as main.
    return active && (active == window || IsSheetOf(active, window));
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
