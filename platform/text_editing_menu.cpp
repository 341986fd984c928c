/*
 * Builds the context menu of a line edit, from undo to select all. The field's state is read once,
 * while the menu is built, so the enabled flags do not follow later changes. A triggered item
 * reaches the field through a guarded pointer; cut, paste, delete and select all run the caller's
 * beforeChange first, while undo, redo and copy do not.
 */
#include "platform/text_editing_menu.h"

#include "platform/text_paste.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <optional>

namespace {

// The toolkit's own titles, translated as its fields' menu is.
QString EditingTitle(const char* title, std::optional<QKeySequence::StandardKey> key) {
    QString shown = QCoreApplication::translate("QLineEdit", title);
    if (key) {
        // QMenu shows what follows a tab in its shortcut column, so the key is displayed without
        // the action owning a shortcut.
        shown += QLatin1Char('\t') + QKeySequence(*key).toString(QKeySequence::NativeText);
    }
    return shown;
}

void AddEditingItem(QMenu* menu, const char* title, std::optional<QKeySequence::StandardKey> key,
                    bool enabled, std::function<void()> action) {
    QAction* item = menu->addAction(EditingTitle(title, key));
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
}

}  // namespace

QMenu* NewTextEditingMenu(QLineEdit* field, std::function<void()> beforeChange) {
    auto* menu = new QMenu(field);
    // The menu deletes itself once closed, so a caller must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !field->isReadOnly();
    const bool selected = field->hasSelectedText();
    // In any other echo mode, such as a password's, cut and copy stay disabled so that the hidden
    // text does not reach the clipboard; delete remains available.
    const bool plain = field->echoMode() == QLineEdit::Normal;
    QPointer<QLineEdit> guarded(field);
    // Each item acts on the field while it is there.
    const auto changing = [guarded, beforeChange](void (*change)(QLineEdit&)) {
        return [guarded, beforeChange, change] {
            if (!guarded) {
                return;
            }
            // The hook is optional: calling an empty std::function would throw.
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
    AddEditingItem(menu, "&Paste", QKeySequence::Paste, editable && text_paste::mayHoldText(),
                   changing([](QLineEdit& line) { text_paste::pasteInto(&line); }));
    AddEditingItem(menu, "Delete", std::nullopt, editable && selected,
                   changing([](QLineEdit& line) { line.del(); }));
    menu->addSeparator();
    // Needs only some text, so it also works in a read-only field.
    AddEditingItem(menu, "Select All", QKeySequence::SelectAll, !field->text().isEmpty(),
                   changing([](QLineEdit& line) { line.selectAll(); }));
    return menu;
}
