#include "platform/menu_bar_factory.h"

#include "platform/action_dispatch.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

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
constexpr char kTargetProperty[] = "kl.target";
constexpr char kFactoryBarProperty[] = "kl.factoryMenuBar";
constexpr char kWindowProperty[] = "kl.window";

std::function<KLMenuBarSpec()>& MenuBarDescription() {
    static std::function<KLMenuBarSpec()>* description = new std::function<KLMenuBarSpec()>;
    return *description;
}

KLActionResponder* TargetOf(const QAction* item) {
    return static_cast<KLActionResponder*>(item->property(kTargetProperty).value<void*>());
}

// Validates the items a key equivalent may trigger before the shortcut map
// looks at their enabled state.
class ShortcutValidator : public QObject {
  public:
    static void ensureInstalled() {
        static ShortcutValidator* validator = nullptr;
        if (!validator && QCoreApplication::instance()) {
            validator = new ShortcutValidator;
            QCoreApplication::instance()->installEventFilter(validator);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            if (auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow())) {
                validateShortcuts(window, *static_cast<QKeyEvent*>(event));
            }
        }
        return false;
    }
};

void AddItems(QMenu* menu, const QList<KLMenuItemSpec>& items, QMainWindow* window) {
    for (const KLMenuItemSpec& item : items) {
        addItem(menu, item, window);
    }
}

void ForEachItem(const QList<QAction*>& actions, const std::function<void(QAction*)>& visit) {
    for (QAction* action : actions) {
        visit(action);
        if (QMenu* submenu = action->menu()) {
            ForEachItem(submenu->actions(), visit);
        }
    }
}

void ValidateItem(QAction* item, QMainWindow* window) {
    const QString action = actionOf(item);
    if (action.isEmpty()) {
        return;
    }
    // An action that nothing answers is disabled.
    KLActionResponder* target = targetOfItem(item, window);
    item->setEnabled(target && target->validateAction(action, item));
}

using FillFunction = std::function<void(QMenu*, QMainWindow*)>;

// A menu that is refilled (when it has a fill function) and validated each
// time it opens.
QMenu* MakeMenu(const QString& title, const QString& objectName, QWidget* parent, QMainWindow* window,
                FillFunction fill = {}) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(objectName);
    QPointer<QMainWindow> guarded(window);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, guarded, fill = std::move(fill)] {
        if (!guarded) {
            return;
        }
        if (fill) {
            fill(menu, guarded);
        }
        validateMenu(menu, guarded);
    });
    return menu;
}

}  // namespace

void setSpec(std::function<KLMenuBarSpec()> description) {
    MenuBarDescription() = std::move(description);
}

QMenuBar* install(QMainWindow* window) {
    if (!window) {
        return nullptr;
    }
    if (QMenuBar* existing = menuBarOf(window)) {
        return existing;
    }
    return build(window, MenuBarDescription() ? MenuBarDescription()() : KLMenuBarSpec());
}

QMenuBar* menuBarOf(const QMainWindow* window) {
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
        bar->addMenu(menu);
    }
    window->setMenuBar(bar);
    return bar;
}

QAction* addItem(QMenu* menu, const KLMenuItemSpec& item, QMainWindow* window) {
    if (item.title.isEmpty()) {
        return menu->addSeparator();
    }
    if (!item.submenu.isEmpty() || item.fillSubmenu) {
        QMenu* submenu = MakeMenu(item.title, item.objectName, menu, window, item.fillSubmenu);
        AddItems(submenu, item.submenu, window);
        return menu->addMenu(submenu);
    }
    auto* action = new QAction(item.title, menu);
    action->setObjectName(item.objectName);
    action->setShortcuts(QList<QKeySequence>{item.shortcut} + item.moreShortcuts);
    action->setProperty(kActionProperty, item.action);
    action->setProperty(kTargetProperty, QVariant::fromValue<void*>(item.target));
    action->setProperty(kWindowProperty, QVariant::fromValue<QObject*>(window));
    QPointer<QMainWindow> guarded(window);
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
    ForEachItem(bar->actions(), [window, &key](QAction* item) {
        // Any of the item's keys; same key: Qt may still match other
        // modifiers (shifted symbols).
        for (const QKeySequence& shortcut : item->shortcuts()) {
            if (!shortcut.isEmpty() && shortcut[0].key() == key.key()) {
                ValidateItem(item, window);
                return;
            }
        }
    });
}

QString mnemonicEscaped(const QString& title) {
    QString text = title;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QAction* itemForKey(const QMainWindow* window, const QKeyEvent& key) {
    const QMenuBar* bar = menuBarOf(window);
    if (!bar) {
        return nullptr;
    }
    const QKeySequence pressed(key.keyCombination());
    QAction* found = nullptr;
    ForEachItem(bar->actions(), [&](QAction* item) {
        if (!found && item->shortcuts().contains(pressed)) {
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
    return target ? target : action_dispatch::targetForAction(action, window);
}

void triggerItem(QAction* item, QMainWindow* window) {
    if (KLActionResponder* target = targetOfItem(item, window)) {
        target->performAction(actionOf(item), item);
    }
}

}  // namespace menu_bar_factory
