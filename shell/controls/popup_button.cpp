/*
 * Keeps a button's menu, chosen item and title in step. Both a user's choice and a call from code
 * pass through selectItem, but the signal is sent for the user's choice alone.
 */
#include "shell/controls/popup_button.h"

#include "shell/look/system_fonts.h"

#include <QAction>
#include <QMenu>

KLPopUpButton::KLPopUpButton(bool pullsDown, QWidget* parent)
    : QPushButton(parent), pullsDown_(pullsDown), ownMenu_(new QMenu(this)) {
    setFont(SystemFont());
    setItemMenu(nullptr);
}

void KLPopUpButton::setItemMenu(QMenu* menu) {
    // Otherwise a replaced menu that is still alive would go on changing this button's selection.
    if (menu_) {
        disconnect(menu_, &QMenu::triggered, this, &KLPopUpButton::choose);
    }
    menu_ = menu ? menu : ownMenu_;
    setMenu(menu_);
    connect(menu_, &QMenu::triggered, this, &KLPopUpButton::choose);
    const QList<QAction*> items = menu_->actions();
    selectItem(items.isEmpty() ? nullptr : items.first());
    if (pullsDown_) {
        // A pull-down shows its first item as its title.
        setText(items.isEmpty() ? QString() : items.first()->text());
    }
}

void KLPopUpButton::selectItem(QAction* item) {
    selected_ = item;
    if (!pullsDown_) {
        setText(item ? item->text() : QString());
    }
}

bool KLPopUpButton::selectItemWithTag(int tag) {
    for (QAction* item : menu_->actions()) {
        // An item without data reads as 0, so tag 0 matches it too.
        if (!item->isSeparator() && item->data().toInt() == tag) {
            selectItem(item);
            return true;
        }
    }
    return false;
}

void KLPopUpButton::choose(QAction* item) {
    // Selected first, so that receivers of the signal find the new item in selectedItem().
    selectItem(item);
    Q_EMIT itemChosen(item);
}
