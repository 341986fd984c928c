#pragma once

#include <QObject>

#include <functional>

// The help window's work that waits for a later turn of the main loop: the
// selection shown once a topic is set and the scroll limits pushed after a
// zoom. Normally each call runs from its timer. A test can make every call
// run at once, before the window is shown and laid out, or hold them all
// until it runs them, after: the window must end in the same state either
// way.

enum class HelpWorkOrder {
    Timers,  // each call after its delay
    AtOnce,  // each call as it is asked for
    Held,    // kept until RunHeldHelpWork
};

// Leaving Held runs what is held.
void SetHelpWorkOrder(HelpWorkOrder order);
// Runs the held calls oldest first, and those they ask for meanwhile; the
// calls of a context that is gone are dropped. How many ran.
int RunHeldHelpWork();

// Runs work on the main loop after delayMs, unless context is gone by then.
void DeferHelpWork(QObject* context, int delayMs, std::function<void()> work);

// Sets an order for a scope and puts Timers back after it.
class HelpWorkOrderScope {
  public:
    explicit HelpWorkOrderScope(HelpWorkOrder order) { SetHelpWorkOrder(order); }
    ~HelpWorkOrderScope() { SetHelpWorkOrder(HelpWorkOrder::Timers); }
    HelpWorkOrderScope(const HelpWorkOrderScope&) = delete;
    HelpWorkOrderScope& operator=(const HelpWorkOrderScope&) = delete;
};
