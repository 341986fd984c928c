/*
 * Turns a description of menus into a QMenuBar whose items send named actions to responders. Each
 * action item carries its action name, its own target if any and its window as dynamic properties,
 * which later calls read back. A menu that opens is refilled, validated and given its mnemonic
 * letters, in that order; before a shortcut acts, an event filter on the application validates the
 * items the press matches. A trigger looks up the target afresh, so the result follows the focus
 * of that moment. A description has to be set before install is called, or the new bar is empty.
 */
#include "platform/keys/menu_bar_factory.h"

#include "platform/keys/action_dispatch.h"
#include "platform/keys/menu_mnemonics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

#include <algorithm>

KLMenuItemSpec KLMenuItemSpec::item(const QString& title, const QString& action, const QKeySequence& shortcut,
                                    const QString& objectName, KLActionResponder* target) {
    KLMenuItemSpec description;
    description.title = title;
    description.action = action;
    description.shortcut = shortcut;
    description.objectName = objectName;
    description.target = target;
    return description;
}

// addItem recognises a submenu by its items or its fill function, so an empty list here gives a
// plain item.
KLMenuItemSpec KLMenuItemSpec::menu(const QString& title, const QString& objectName,
                                    QList<KLMenuItemSpec> items) {
    KLMenuItemSpec description;
    description.title = title;
    description.objectName = objectName;
    description.submenu = std::move(items);
    return description;
}

KLMenuItemSpec KLMenuItemSpec::dynamicMenu(const QString& title, const QString& objectName,
                                           std::function<void(QMenu* menu, QMainWindow* window)> fill) {
    KLMenuItemSpec description;
    description.title = title;
    description.objectName = objectName;
    description.fillSubmenu = std::move(fill);
    return description;
}

namespace menu_bar_factory {
namespace {

constexpr char kActionProperty[] = "kl.action";
// Holds a plain pointer that the item does not own; the responder has to outlive the item.
constexpr char kTargetProperty[] = "kl.target";
constexpr char kFactoryBarProperty[] = "kl.factoryMenuBar";
constexpr char kWindowProperty[] = "kl.window";
constexpr char kFactoryMenuProperty[] = "kl.factoryMenu";
// The key that opens a window's first menu, as in GTK programs.
constexpr Qt::Key kFirstMenuKey = Qt::Key_F10;

std::function<KLMenuBarSpec()>& MenuBarDescription() {
    static std::function<KLMenuBarSpec()>* description = new std::function<KLMenuBarSpec()>;
    return *description;
}

KLActionResponder* TargetOf(const QAction* item) {
    // An item without the property gives null, which targetOfItem takes as a request to walk the
    // responder chain.
    return static_cast<KLActionResponder*>(item->property(kTargetProperty).value<void*>());
}

// With no focus object the active window stands in for it, so a press is still handled once.
bool IsFirstReceiver(const QObject* watched) {
    const QObject* focus = QGuiApplication::focusObject();
    return focus ? watched == focus : watched == QApplication::activeWindow();
}

// Validates the items a key equivalent may trigger before the shortcut map
// looks at their enabled state.
class ShortcutValidator : public QObject {
  public:
    static void ensureInstalled() {
        static ShortcutValidator* validator = nullptr;
        // Every build calls this, but one filter serves all windows. Before the application object
        // exists nothing is installed, and a later call tries again.
        if (!validator && QCoreApplication::instance()) {
            validator = new ShortcutValidator;
            QCoreApplication::instance()->installEventFilter(validator);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once a press: the event goes on to the parents of a focus widget
        // that leaves it.
        if (event->type() == QEvent::ShortcutOverride && IsFirstReceiver(watched)) {
            // While a dialog that is no QMainWindow is active, no shortcut is validated.
            if (auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow())) {
                validateShortcuts(window, *static_cast<QKeyEvent*>(event));
            }
        }
        // Only a key press that closed menus is swallowed. ShortcutOverride is passed on, as the
        // shortcut handling that follows depends on it.
        return event->type() == QEvent::KeyPress && closesOpenMenus(watched, *static_cast<QKeyEvent*>(event));
    }

  private:
    // The key that opened the menus closes them again; an open menu has the
    // keyboard, so the window's shortcut never sees it.
    static bool closesOpenMenus(QObject* watched, const QKeyEvent& key) {
        auto* menu = qobject_cast<QMenu*>(watched);
        // Menus made elsewhere and F10 with a modifier, such as Shift+F10, are left alone.
        if (!menu || !menu->property(kFactoryMenuProperty).toBool() || key.key() != kFirstMenuKey ||
            key.modifiers() != Qt::NoModifier) {
            return false;
        }
        // Submenus are popups of their own, so the loop goes on until none is open.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        return true;
    }
};

void AddItems(QMenu* menu, const QList<KLMenuItemSpec>& items, QMainWindow* window) {
    for (const KLMenuItemSpec& item : items) {
        addItem(menu, item, window);
    }
}

// Visits depth first in menu order, and visits the title item of a submenu before its contents.
// itemForKey relies on this order to pick the first match.
void ForEachItem(const QList<QAction*>& actions, const std::function<void(QAction*)>& visit) {
    for (QAction* action : actions) {
        visit(action);
        if (QMenu* submenu = action->menu()) {
            ForEachItem(submenu->actions(), visit);
        }
    }
}

// Whether the press is the shortcut, as the shortcut map reads a press: the
// keys with their modifiers (the keypad's aside), and for a key that is no
// letter also without Shift, which a shifted symbol ("Ctrl+?") brings along.
// Of a sequence of several presses only the last is compared.
bool PressIsShortcut(const QKeyEvent& key, const QKeySequence& shortcut) {
    // An item without a shortcut can bring an empty sequence here, and the index below would then
    // be -1.
    if (shortcut.isEmpty()) {
        return false;
    }
    const QKeyCombination wanted = shortcut[shortcut.count() - 1];
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const auto pressedKey = Qt::Key(key.key());
    if (wanted == QKeyCombination(modifiers, pressedKey)) {
        return true;
    }
    // Ctrl+Shift+S must not pass for Ctrl+S, so letters keep their Shift. A press that arrives as
    // Ctrl+Shift with Key_Question does match "Ctrl+?" once Shift is dropped.
    const bool letter = pressedKey >= Qt::Key_A && pressedKey <= Qt::Key_Z;
    return !letter && (modifiers & Qt::ShiftModifier) &&
           wanted == QKeyCombination(modifiers & ~Qt::ShiftModifier, pressedKey);
}

bool PressIsShortcutOf(const QKeyEvent& key, const QAction* item) {
    const QList<QKeySequence> shortcuts = item->shortcuts();
    return std::any_of(shortcuts.begin(), shortcuts.end(),
                       [&key](const QKeySequence& shortcut) { return PressIsShortcut(key, shortcut); });
}

void ValidateItem(QAction* item, QMainWindow* window) {
    const QString action = actionOf(item);
    // Separators, submenu titles and items that a fill function added without an action keep the
    // state they have.
    if (action.isEmpty()) {
        return;
    }
    // An action that nothing answers is disabled.
    KLActionResponder* target = targetOfItem(item, window);
    // Remembered because validateAction may retitle the item; comparing afterwards is how that is
    // noticed.
    const QString shown = item->text();
    item->setEnabled(target && target->validateAction(action, item));
    // A validator gives an item its plain title of the moment ("Undo Paste"):
    // it gets its letter again.
    if (item->text() != shown) {
        // The new title is plain text, so "Undo A&B" becomes "Undo A&&B" here. Unescaped, the B
        // would be taken for the item's mnemonic and markItems would leave it so.
        item->setText(mnemonicEscaped(item->text()));
        for (QObject* holder : item->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder)) {
                // The whole menu is passed on so that the new letter avoids those its neighbours
                // already have.
                mnemonics::markItems(menu->actions());
            }
        }
    }
}

using FillFunction = std::function<void(QMenu*, QMainWindow*)>;

// A menu that is refilled (when it has a fill function) and validated each
// time it opens.
QMenu* MakeMenu(const QString& title, const QString& objectName, QWidget* parent, QMainWindow* window,
                FillFunction fill = {}) {
    auto* menu = new QMenu(mnemonicEscaped(title), parent);
    menu->setObjectName(objectName);
    menu->setProperty(kFactoryMenuProperty, true);
    // The menu's connection can outlive the window's pointer, so the window is watched and an
    // opening without it does nothing.
    QPointer<QMainWindow> guarded(window);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, guarded, fill = std::move(fill)] {
        if (!guarded) {
            return;
        }
        if (fill) {
            // The menu is not cleared here: a fill function has to remove what it added the last
            // time.
            fill(menu, guarded);
        }
        // Validation comes after the fill so that new items are checked too, and the letters come
        // last because both steps can change titles.
        validateMenu(menu, guarded);
        mnemonics::markItems(menu->actions());
    });
    return menu;
}

// Opens the bar's first menu that can open, as a click on its title does.
void OpenFirstMenu(QMenuBar* bar) {
    for (QAction* title : bar->actions()) {
        // Hidden and disabled titles are passed over. If none is left, the key does nothing.
        if (title->menu() && title->isVisible() && title->isEnabled()) {
            bar->setActiveAction(title);
            return;
        }
    }
}

}  // namespace

void setSpec(std::function<KLMenuBarSpec()> description) {
    // Bars that are already built stay as they are; the description is asked again for the next
    // one.
    MenuBarDescription() = std::move(description);
}

QMenuBar* install(QMainWindow* window) {
    if (!window) {
        return nullptr;
    }
    // Makes a repeated call harmless: the bar the window has is returned, not rebuilt.
    if (QMenuBar* existing = menuBarOf(window)) {
        return existing;
    }
    return build(window, MenuBarDescription() ? MenuBarDescription()() : KLMenuBarSpec());
}

QMenuBar* menuBarOf(const QMainWindow* window) {
    // Looks among direct children so that a menu bar nested in the window's content is not taken
    // for its own. findChild is used because QMainWindow::menuBar would create a bar where there
    // is none.
    auto* bar = window ? window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return bar && bar->property(kFactoryBarProperty).toBool() ? bar : nullptr;
}

QMenuBar* build(QMainWindow* window, const KLMenuBarSpec& description) {
    ShortcutValidator::ensureInstalled();
    auto* bar = new QMenuBar(window);
    bar->setProperty(kFactoryBarProperty, true);
    for (const KLMenuSpec& menuSpec : description) {
        QMenu* menu = MakeMenu(menuSpec.title, menuSpec.objectName, bar, window);
        AddItems(menu, menuSpec.items, window);
        // The letters are chosen once all items are in, since they have to differ within one menu.
        mnemonics::markItems(menu->actions());
        bar->addMenu(menu);
    }
    // The titles of the bar form a group of their own: a letter used here may be used again inside
    // a menu.
    mnemonics::markItems(bar->actions());
    // The bar owns the shortcut, and by default a QShortcut works within its own window, so F10 in
    // one window leaves the others' menus closed.
    new QShortcut(QKeySequence(kFirstMenuKey), bar, [bar] { OpenFirstMenu(bar); });
    window->setMenuBar(bar);
    return bar;
}

QAction* addItem(QMenu* menu, const KLMenuItemSpec& item, QMainWindow* window) {
    // The title alone decides: with an empty one, the other fields of the description are ignored.
    if (item.title.isEmpty()) {
        return menu->addSeparator();
    }
    // A submenu may have fixed items and a fill function as well; the fixed ones are added now,
    // the fill runs at each opening.
    if (!item.submenu.isEmpty() || item.fillSubmenu) {
        QMenu* submenu = MakeMenu(item.title, item.objectName, menu, window, item.fillSubmenu);
        AddItems(submenu, item.submenu, window);
        mnemonics::markItems(submenu->actions());
        return menu->addMenu(submenu);
    }
    auto* action = new QAction(mnemonicEscaped(item.title), menu);
    action->setObjectName(item.objectName);
    // The first sequence of the list is the one a menu shows, so the item's main shortcut goes in
    // front.
    action->setShortcuts(QList<QKeySequence>{item.shortcut} + item.moreShortcuts);
    action->setProperty(kActionProperty, item.action);
    // Stored as void* because a responder is no QObject; TargetOf casts it back to the same type.
    action->setProperty(kTargetProperty, QVariant::fromValue<void*>(item.target));
    action->setProperty(kWindowProperty, QVariant::fromValue<QObject*>(window));
    QPointer<QMainWindow> guarded(window);
    // If the window is gone, the null passed on means that an item without its own target can
    // reach just the application's responder.
    QObject::connect(action, &QAction::triggered, action,
                     [action, guarded] { triggerItem(action, guarded); });
    menu->addAction(action);
    return action;
}

QString actionOf(const QAction* item) {
    return item ? item->property(kActionProperty).toString() : QString();
}

QMainWindow* windowOfItem(const QAction* item) {
    return item ? qobject_cast<QMainWindow*>(item->property(kWindowProperty).value<QObject*>()) : nullptr;
}

// Goes over this menu's own items. A submenu is validated when it opens itself.
void validateMenu(QMenu* menu, QMainWindow* window) {
    for (QAction* item : menu->actions()) {
        ValidateItem(item, window);
    }
}

void validateShortcuts(QMainWindow* window, const QKeyEvent& key) {
    QMenuBar* bar = menuBarOf(window);
    if (!bar) {
        return;
    }
    // Only the items the press triggers: a validation may cost something
    // (Paste asks what the clipboard holds), and every key comes here.
    ForEachItem(bar->actions(), [window, &key](QAction* item) {
        if (PressIsShortcutOf(key, item)) {
            ValidateItem(item, window);
        }
    });
}

QString mnemonicEscaped(const QString& title) {
    // The null letter marks nothing, which leaves just the doubling: "R&D" becomes "R&&D".
    return mnemonics::marked(title, QChar());
}

QAction* itemForKey(const QMainWindow* window, const QKeyEvent& key) {
    const QMenuBar* bar = menuBarOf(window);
    if (!bar) {
        return nullptr;
    }
    QAction* found = nullptr;
    ForEachItem(bar->actions(), [&](QAction* item) {
        // When two items share a shortcut, the first in menu order is kept.
        if (!found && PressIsShortcutOf(key, item)) {
            found = item;
        }
    });
    return found;
}

KLActionResponder* targetOfItem(const QAction* item, const QMainWindow* window) {
    const QString action = actionOf(item);
    if (action.isEmpty()) {
        return nullptr;
    }
    KLActionResponder* target = TargetOf(item);
    // An item's own target is taken without asking whether it responds to the action.
    return target ? target : action_dispatch::targetForAction(action, window);
}

// The enabled state is not looked at here, so a direct caller has to validate the item first. A
// null item has no action and nothing happens.
void triggerItem(QAction* item, QMainWindow* window) {
    if (KLActionResponder* target = targetOfItem(item, window)) {
        target->performAction(actionOf(item), item);
    }
}

}  // namespace menu_bar_factory
