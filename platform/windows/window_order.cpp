/*
 * Records the stacking order through an event filter on the application, which moves a window to
 * the front of a list when it is activated or shown. frontToBack() merges that list with Qt's own
 * top-level widgets. The tracker is made on first use, so a QApplication must exist by then.
 */
#include "platform/windows/window_order.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace window_order {
namespace {

class OrderTracker : public QObject {
  public:
    QList<QPointer<QWidget>> order;  // frontmost first

    void bringForward(QWidget* window) {
        // Taking out the old entry keeps each window listed once, and destroyed ones go too: with
        // A, B, C listed, bringing C forward gives C, A, B.
        order.removeIf([window](const QPointer<QWidget>& w) { return !w || w.data() == window; });
        order.prepend(window);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate || type == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // The application's filter also sees events of child widgets, which have no place in
            // the order.
            if (widget && widget->isWindow()) {
                bringForward(widget);
            }
        }
        // The event is only observed and goes on to its receiver.
        return false;
    }
};

OrderTracker* Tracker() {
    static OrderTracker* tracker = [] {
        auto* made = new OrderTracker;
        qApp->installEventFilter(made);
        return made;
    }();
    return tracker;
}

}  // namespace

void startTracking() {
    Tracker();
}

QList<QWidget*> frontToBack(bool includeHidden) {
    OrderTracker* tracker = Tracker();
    QList<QWidget*> known;
    for (const QPointer<QWidget>& w : tracker->order) {
        if (w) {
            known.append(w);
        }
    }
    // Windows shown before tracking began go behind the known ones.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!known.contains(w)) {
            known.append(w);
        }
    }
    QList<QWidget*> shown;
    QList<QWidget*> hidden;
    for (QWidget* w : known) {
        if (!w->isWindow() || w->windowType() == Qt::Desktop) {
            continue;
        }
        (w->isVisible() ? shown : hidden).append(w);
    }
    if (includeHidden) {
        shown.append(hidden);
    }
    return shown;
}

}  // namespace window_order
