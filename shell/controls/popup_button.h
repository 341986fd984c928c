#pragma once

#include <QPointer>
#include <QPushButton>

class QAction;
#include <QMenu>

// A button that opens a menu: a pop-up shows the chosen item as its title,
// a pull-down keeps its own title. Choosing an item sends the action
// (itemChosen).
class KLPopUpButton : public QPushButton {
    Q_OBJECT
  public:
    KLPopUpButton(bool pullsDown, QWidget* parent = nullptr);

    bool pullsDown() const { return pullsDown_; }
    // The menu is not taken over; null gives the button an empty menu of its own.
    void setItemMenu(QMenu* menu);
    QMenu* itemMenu() const { return menu_; }
    QAction* selectedItem() const { return selected_; }
    void selectItem(QAction* item);
    // The first item whose data is tag; false when none.
    bool selectItemWithTag(int tag);

  Q_SIGNALS:
    void itemChosen(QAction* item);

  private:
    void choose(QAction* item);

    bool pullsDown_;
    QPointer<QMenu> menu_;
    QMenu* ownMenu_;
    QPointer<QAction> selected_;
};
