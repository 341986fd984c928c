/*
 * Small helpers for text fields and screen coordinates that accept a null widget.
 */
#include "shell/windows/view_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

void SetString(QLabel* field, const QString& string) {
    if (field) {
        field->setText(string.isNull() ? QStringLiteral("") : string);
    }
}

void SetString(QLineEdit* field, const QString& string) {
    if (field) {
        field->setText(string.isNull() ? QStringLiteral("") : string);
    }
}

QPointF ConvertPointToScreen(const QWidget* view, const QPointF& point) {
    // windowHandle() stays null until the native window is created, so a view in a window not yet
    // created answers (0, 0) too.
    if (!view || !view->window()->windowHandle()) {
        return QPointF(0, 0);
    }
    return view->mapToGlobal(point);
}
