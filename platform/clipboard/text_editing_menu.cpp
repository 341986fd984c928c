/*
 * Builds a field's editing menu item by item, with titles from Qt's own translations. Which items
 * are enabled is worked out once, while the menu is built, so a menu fits the field only if it is
 * shown straight away. An item's action holds a guarded pointer and does nothing if its field or
 * spin box has gone. The spin box menu is the field's menu with two steps added. Paste goes
 * through text_paste, which in turn opens these menus.
 */
#include "platform/clipboard/text_editing_menu.h"

#include "platform/clipboard/text_paste.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>

#include <optional>

namespace {

// The toolkit's own titles, translated as its fields' and spin boxes' menus are.
QString EditingTitle(const char* title, std::optional<QKeySequence::StandardKey> key,
                     const char* context = "QLineEdit") {
    QString shown = QCoreApplication::translate(context, title);
    if (key) {
        // QMenu shows what follows a tab as the shortcut. It is only text: the action gets no
        // shortcut of its own, so the menu adds no second handler for the key.
        shown += QLatin1Char('\t') + QKeySequence(*key).toString(QKeySequence::NativeText);
    }
    return shown;
}

void AddEditingItem(QMenu* menu, const char* title, std::optional<QKeySequence::StandardKey> key,
                    bool enabled, std::function<void()> action, const char* context = "QLineEdit") {
    QAction* item = menu->addAction(EditingTitle(title, key, context));
    item->setEnabled(enabled);
    // With the menu as the connection's context, the action cannot run after the menu has gone.
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
}

// Whether a step changes the value, as the spin box's own menu tells: not
// past a limit unless it wraps.
bool CanStep(const QAbstractSpinBox& box, int steps) {
    if (box.isReadOnly()) {
        return false;
    }
    if (box.wrapping()) {
        return true;
    }
    // Only the sign of steps matters: in a range of 0 to 10 with the value at 10, a step of 1
    // gives false and -1 gives true. A box of another kind has no limits known here and counts as
    // able to step.
    if (const auto* whole = qobject_cast<const QSpinBox*>(&box)) {
        return steps > 0 ? whole->value() < whole->maximum() : whole->value() > whole->minimum();
    }
    if (const auto* real = qobject_cast<const QDoubleSpinBox*>(&box)) {
        return steps > 0 ? real->value() < real->maximum() : real->value() > real->minimum();
    }
    return true;
}

}  // namespace

QMenu* NewTextEditingMenu(QLineEdit* field, std::function<void()> beforeChange) {
    // The field owns the menu, so a menu that is never shown goes with the field.
    auto* menu = new QMenu(field);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !field->isReadOnly();
    const bool selected = field->hasSelectedText();
    // Cut and Copy would put the hidden text of a masked field, such as one for a password, on the
    // clipboard, so they need the normal echo mode. Delete does not.
    const bool plain = field->echoMode() == QLineEdit::Normal;
    QPointer<QLineEdit> guarded(field);
    // Each item acts on the field while it is there.
    const auto changing = [guarded, beforeChange](void (*change)(QLineEdit&)) {
        // Each item keeps its own copy of beforeChange. The change itself is a plain function
        // pointer, so the lambdas passed in can capture nothing and work only on the field they
        // are given.
        return [guarded, beforeChange, change] {
            if (!guarded) {
                return;
            }
            if (beforeChange) {
                beforeChange();
            }
            change(*guarded);
        };
    };
    const auto keeping = [guarded](void (*act)(QLineEdit&)) {
        return [guarded, act] {
            if (guarded) {
                act(*guarded);
            }
        };
    };
    AddEditingItem(menu, "&Undo", QKeySequence::Undo, editable && field->isUndoAvailable(),
                   keeping([](QLineEdit& line) { line.undo(); }));
    AddEditingItem(menu, "&Redo", QKeySequence::Redo, editable && field->isRedoAvailable(),
                   keeping([](QLineEdit& line) { line.redo(); }));
    menu->addSeparator();
    AddEditingItem(menu, "Cu&t", QKeySequence::Cut, editable && selected && plain,
                   changing([](QLineEdit& line) { line.cut(); }));
    AddEditingItem(menu, "&Copy", QKeySequence::Copy, selected && plain,
                   keeping([](QLineEdit& line) { line.copy(); }));
    // This is also enabled while the owner has not told its forms, so Paste may still find
    // nothing.
    AddEditingItem(menu, "&Paste", QKeySequence::Paste, editable && text_paste::mayHoldText(),
                   changing([](QLineEdit& line) { text_paste::pasteInto(&line); }));
    AddEditingItem(menu, "Delete", std::nullopt, editable && selected,
                   changing([](QLineEdit& line) { line.del(); }));
    menu->addSeparator();
    AddEditingItem(menu, "Select All", QKeySequence::SelectAll, !field->text().isEmpty(),
                   changing([](QLineEdit& line) { line.selectAll(); }));
    return menu;
}

QMenu* NewSpinBoxEditingMenu(QAbstractSpinBox* box, QLineEdit* field) {
    QMenu* menu = NewTextEditingMenu(field);
    menu->addSeparator();
    QPointer<QAbstractSpinBox> guarded(box);
    const auto step = [guarded](int steps) {
        return [guarded, steps] {
            if (guarded) {
                // The step goes to the box, not to its field, so the box applies its own step
                // size, limits and wrapping.
                guarded->stepBy(steps);
            }
        };
    };
    AddEditingItem(menu, "&Step up", std::nullopt, CanStep(*box, 1), step(1), "QAbstractSpinBox");
    AddEditingItem(menu, "Step &down", std::nullopt, CanStep(*box, -1), step(-1), "QAbstractSpinBox");
    return menu;
}
