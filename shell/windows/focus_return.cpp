/*
 * Keeps one event filter per watched window. A close event records whether the window is active,
 * the hide that follows hands the focus to the stored widget, and a repeated call only changes
 * that widget. The watcher is a child of the window and is deleted with it, so its plain window
 * pointer needs no guard, while the target may die earlier and is held by a QPointer.
 */
#include "shell/windows/focus_return.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

constexpr char kWatcherName[] = "kl.focusReturn";

// Watches one window: armed by its closing while active, fired once it is
// hidden, so a close that is refused changes nothing.
class FocusReturn : public QObject {
  public:
    explicit FocusReturn(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QString::fromLatin1(kWatcherName));
        window->installEventFilter(this);
    }

    void setTarget(QWidget* target) { target_ = target; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) {
            return false;
        }
        if (event->type() == QEvent::Close) {
            armed_ = window_->isActiveWindow();
        } else if (event->type() == QEvent::Hide && armed_) {
            armed_ = false;
            giveFocusBack();
        }
        return false;
    }

  private:
    void giveFocusBack() {
        if (!target_ || !target_->isVisible() || !target_->window()->isVisible()) {
            return;
        }
        // An inactive window remembers the focus set in it, so the widget has the keyboard once
        // the activation arrives.
        target_->setFocus(Qt::ActiveWindowFocusReason);
        target_->window()->activateWindow();
    }

    QWidget* window_;
    QPointer<QWidget> target_;
    bool armed_ = false;
};

}  // namespace

void ReturnFocusAfterClose(QWidget* window, QWidget* focusBefore) {
    if (!window) {
        return;
    }
    // FocusReturn declares no Q_OBJECT, so findChild can't select it by type; the name finds it
    // and the cast confirms the class.
    auto* watcher = dynamic_cast<FocusReturn*>(
        window->findChild<QObject*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly));
    if (!watcher) {
        watcher = new FocusReturn(window);
    }
    const bool own = focusBefore && focusBefore->window() == window;
    watcher->setTarget(own ? nullptr : focusBefore);
}
