#include "platform/lifecycle/quit_interruption.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace {

bool g_interrupted = false;

}  // namespace

namespace quit_interruption {

void interrupt() {
    g_interrupted = true;
    // Taken first: closing one dialog may close or delete another.
    QList<QPointer<QDialog>> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && dialog->windowModality() == Qt::ApplicationModal) {
            shown.append(dialog);
        }
    }
    // Hiding a native dialog ends the platform's loop that runs it.
    for (const QPointer<QDialog>& dialog : shown) {
        if (dialog) {
            dialog->reject();
        }
    }
}

bool interrupted() {
    return g_interrupted;
}

void reset() {
    g_interrupted = false;
}

}  // namespace quit_interruption
