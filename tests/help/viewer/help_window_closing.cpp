/*
 * Closes the help window and carries out its deletion at once, repeating while a help is still
 * found; one that survives its close ends the loop.
 */
#include "tests/help/viewer/help_window_closing.h"

#include "help/help_window_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>

void CloseHelp() {
    while (KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp()) {
        QPointer<KLLumovexHelpWC> guard(help);
        help->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (guard) {
            break;
        }
    }
}
