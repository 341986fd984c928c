/*
 * Sorts windows by Qt window type first; one of any other type counts as a panel only if it is a
 * QDialog.
 */
#include "shell/windows/panel_windows.h"

#include <QDialog>
#include <QWidget>

bool IsPanelWindow(const QWidget* window) {
    switch (window->windowType()) {
        case Qt::Tool:
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Drawer:
        case Qt::Sheet:
            return true;
        default:
            return qobject_cast<const QDialog*>(window) != nullptr;
    }
}
