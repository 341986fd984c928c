/*
 * Ties a controller to its popover's life and keeps two values shared by all controllers: the
 * count of open ones and a copy of the last closing event. Creation registers for the close
 * notification and raises the count; popoverWillClose undoes both and cuts the links in each
 * direction. A broadcast reaches closePopover, whose close() comes back as popoverWillClose when
 * the controller is the popover's delegate.
 */
#include "shell/controls/popover_base_vc.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "shell/controls/popover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

// Main thread only, like the popovers themselves.
uint64_t g_popoverCount = 0;
std::unique_ptr<QEvent> g_lastCloseEvent;

}  // namespace

KLPopoverBaseVC::KLPopoverBaseVC(QObject* parent) : QObject(parent) {
    KLNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(notification::kClosePopovers),
                                                      nullptr,
                                                      [this](const KLNotification&) { closePopover(); });
    ++g_popoverCount;
    forgetLastCloseEvent();
}

KLPopoverBaseVC::~KLPopoverBaseVC() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    // Null by now if the popover's window has already destroyed the view.
    delete view_;
}

void KLPopoverBaseVC::setView(QWidget* view) {
    // Setting the same view again must not delete it.
    if (view_ != view) {
        delete view_;
        view_ = view;
    }
}

void KLPopoverBaseVC::popoverWillClose(const QEvent* closingEvent) {
    const QPointer<KLPopover> held = popover_;
    g_lastCloseEvent.reset(closingEvent ? closingEvent->clone() : nullptr);
    // The timer hangs on the application and calls a static function, so it still fires if this
    // controller is gone by then.
    QTimer::singleShot(0, QCoreApplication::instance(), &KLPopoverBaseVC::forgetLastCloseEvent);
    // A second call stops here, because popover_ was cleared by the first; the count is thus
    // lowered once per controller.
    if (!held) {
        return;
    }
    if (dependent_) {
        // Told while the popover still holds the view and its delegate.
        dependent_->popoverWillClose();
    }
    KLNotificationCenter::defaultCenter().removeObserver(this);
    held->setContentViewController(nullptr);
    held->setDelegate(nullptr);
    popover_ = nullptr;
    if (g_popoverCount > 0) {
        --g_popoverCount;
    }
}

void KLPopoverBaseVC::closePopover() {
    if (popover_) {
        popover_->close();
    }
}

void KLPopoverBaseVC::forgetLastCloseEvent() {
    g_lastCloseEvent.reset();
}

void KLPopoverBaseVC::closePopovers() {
    if (g_popoverCount != 0) {
        KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kClosePopovers));
    }
}

bool KLPopoverBaseVC::arePopoversRegistered() {
    return g_popoverCount != 0;
}

const QEvent* KLPopoverBaseVC::lastCloseEvent() {
    return g_lastCloseEvent.get();
}

uint64_t KLPopoverBaseVC::popoverCount() {
    return g_popoverCount;
}
