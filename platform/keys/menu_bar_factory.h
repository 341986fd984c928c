#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class KLActionResponder;
class QAction;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// Key equivalents as the commands name them: Command is Ctrl, Option is
// Alt, Control is Meta.
inline constexpr Qt::KeyboardModifier kCommandModifier = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifier kOptionModifier = Qt::AltModifier;
inline constexpr Qt::KeyboardModifier kControlModifier = Qt::MetaModifier;

// One item of a menu description.
struct KLMenuItemSpec {
    QString title;   // empty: a separator
    QString action;  // the named action it sends
    QKeySequence shortcut;
    // Keys that act as the shown one does.
    QList<QKeySequence> moreShortcuts;
    QString objectName;
    // Null: the action goes through the window's responder chain.
    KLActionResponder* target = nullptr;
    QList<KLMenuItemSpec> submenu;
    // Refills the submenu each time it opens (before it is validated).
    std::function<void(QMenu* menu, QMainWindow* window)> fillSubmenu;

    static KLMenuItemSpec item(const QString& title, const QString& action, const QKeySequence& shortcut = {},
                               const QString& objectName = {}, KLActionResponder* target = nullptr);
    static KLMenuItemSpec separator() { return {}; }
    static KLMenuItemSpec menu(const QString& title, const QString& objectName, QList<KLMenuItemSpec> items);
    static KLMenuItemSpec dynamicMenu(const QString& title, const QString& objectName,
                                      std::function<void(QMenu* menu, QMainWindow* window)> fill);
};

struct KLMenuSpec {
    QString title;
    QString objectName;
    QList<KLMenuItemSpec> items;
};

using KLMenuBarSpec = QList<KLMenuSpec>;

// Every document window gets its own menu bar, made from one description.
// Items are validated by their targets each time their menu opens and just
// before a key equivalent acts (a disabled QAction would swallow its
// shortcut, an enabled one would act unchecked). Titles in a description are
// plain text: the bar gives every menu and item its mnemonic letter (Alt+F
// opens File, a letter chooses an item of an open menu), and F10 opens the
// first menu and closes the open ones.
namespace menu_bar_factory {

// The one description of the menu bar, asked for each new bar.
void setSpec(std::function<KLMenuBarSpec()> description);
// Builds the window's menu bar from the description; a window that has one
// keeps it.
QMenuBar* install(QMainWindow* window);
// The factory's bar of the window, or null.
QMenuBar* menuBarOf(const QMainWindow* window);
// Builds a menu bar from a description for the window.
QMenuBar* build(QMainWindow* window, const KLMenuBarSpec& description);

// Adds one item to a menu (a fill function uses it for items that send
// actions, so that they are validated like the others).
QAction* addItem(QMenu* menu, const KLMenuItemSpec& item, QMainWindow* window);
// The named action an item sends; empty for other items.
QString actionOf(const QAction* item);
// The window whose menu bar holds the item, or null.
QMainWindow* windowOfItem(const QAction* item);

// Validates every action item of the menu now.
void validateMenu(QMenu* menu, QMainWindow* window);
// Validates the items of the window's bar whose shortcut the press is (keys
// and modifiers both); other presses validate nothing.
void validateShortcuts(QMainWindow* window, const QKeyEvent& key);
// A title as a menu item or a tab shows it: "&" is the toolkit's mnemonic
// mark, so each one is doubled to be shown as itself.
QString mnemonicEscaped(const QString& title);
// The item of the window's bar (or its submenus) whose shortcut the press
// is, read as validateShortcuts reads it; null when none has.
QAction* itemForKey(const QMainWindow* window, const QKeyEvent& key);
// The responder the item's action goes to now: the item's own target, or the
// first of the window's responder chain that answers the action; null for an
// item without an action and when nothing answers.
KLActionResponder* targetOfItem(const QAction* item, const QMainWindow* window);
// Performs the item's action with that responder.
void triggerItem(QAction* item, QMainWindow* window);

}  // namespace menu_bar_factory
