/*
 * Sends postponed help work to a timer, straight into a call or onto a queue, by one order shared
 * across the process. Neither the order nor the queue is locked, so callers must stay on one
 * thread.
 */
#include "help/help_deferred_work.h"

#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

struct HeldCall {
    QPointer<QObject> context;
    std::function<void()> work;
};

HelpWorkOrder& Order() {
    static HelpWorkOrder order = HelpWorkOrder::Timers;
    return order;
}

std::deque<HeldCall>& Held() {
    static std::deque<HeldCall> held;
    return held;
}

}  // namespace

void SetHelpWorkOrder(HelpWorkOrder order) {
    const bool wasHeld = Order() == HelpWorkOrder::Held;
    // Set before the queue is drained, so work that a held call defers follows the new order.
    Order() = order;
    if (wasHeld && order != HelpWorkOrder::Held) {
        RunHeldHelpWork();
    }
}

int RunHeldHelpWork() {
    int ran = 0;
    while (!Held().empty()) {
        // Taken off the queue before it runs, because the call may itself push more work.
        HeldCall call = std::move(Held().front());
        Held().pop_front();
        if (call.context) {
            call.work();
            ++ran;
        }
    }
    return ran;
}

void DeferHelpWork(QObject* context, int delayMs, std::function<void()> work) {
    switch (Order()) {
        case HelpWorkOrder::Timers:
            QTimer::singleShot(delayMs, context, std::move(work));
            return;
        case HelpWorkOrder::AtOnce:
            work();
            return;
        case HelpWorkOrder::Held:
            Held().push_back(HeldCall{context, std::move(work)});
            return;
    }
}
