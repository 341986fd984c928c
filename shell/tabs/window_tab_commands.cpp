/*
 * Turns the next-tab and previous-tab commands into a step of 1 or -1 and hands it, with the
 * window concerned, to window_tabbing. StepsOf answers 0 for other actions, and that zero is how
 * respondsToAction and validateAction turn them down.
 */
#include "shell/tabs/window_tab_commands.h"

#include "platform/keys/menu_bar_factory.h"
#include "platform/windows/window_tabbing.h"
#include "shell/commands/framework_commands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>

namespace {

int StepsOf(const QString& action) {
    if (action == QLatin1String(framework_command::kShowNextTab)) {
        return 1;
    }
    return action == QLatin1String(framework_command::kShowPreviousTab) ? -1 : 0;
}

// The window of the menu bar that holds the item; the active window for a
// command sent from elsewhere.
QMainWindow* WindowOf(const QAction* item) {
    if (QMainWindow* window = menu_bar_factory::windowOfItem(item)) {
        return window;
    }
    // The cast gives null when there is no active window or it is not a main window, for instance
    // a dialog.
    return qobject_cast<QMainWindow*>(QApplication::activeWindow());
}

}  // namespace

KLWindowTabCommands& KLWindowTabCommands::sharedInstance() {
    static KLWindowTabCommands* commands = new KLWindowTabCommands;
    return *commands;
}

bool KLWindowTabCommands::respondsToAction(const QString& action) const {
    return StepsOf(action) != 0;
}

void KLWindowTabCommands::performAction(const QString& action, QAction* sender) {
    window_tabbing::showNeighbourTab(WindowOf(sender), StepsOf(action));
}

bool KLWindowTabCommands::validateAction(const QString& action, QAction* item) {
    // A count of one means the window has no neighbour to step to.
    return StepsOf(action) != 0 && window_tabbing::tabbedWindows(WindowOf(item)).size() > 1;
}
