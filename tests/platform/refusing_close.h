#pragma once

#include <QEvent>
#include <QObject>

namespace window_tabbing {

// Keeps the window it watches open, as a window whose document asks first
// does.
class RefusingClose : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return false;
    }
};

}  // namespace window_tabbing
