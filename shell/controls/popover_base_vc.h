#pragma once

#include "shell/controls/popover.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QEvent;

// Told by a popover's controller when the popover is about to close.
class KLPopoverDependent {
  public:
    virtual ~KLPopoverDependent() = default;
    virtual void popoverWillClose() = 0;
};

// Base of the controllers that popovers show. Every controller counts as open
// from its creation until its popover begins to close, so that any code can
// close all popovers at once (closePopovers), for example before a menu opens.
class KLPopoverBaseVC : public QObject {
    Q_OBJECT

  public:
    explicit KLPopoverBaseVC(QObject* parent = nullptr);
    ~KLPopoverBaseVC() override;

    // The view the popover shows; the controller owns it until a popover takes it in.
    QWidget* view() const { return view_; }
    void setView(QWidget* view);

    KLPopover* popover() const { return popover_; }
    void setPopover(KLPopover* popover) { popover_ = popover; }
    KLPopoverDependent* dependent() const { return dependent_; }
    void setDependent(KLPopoverDependent* dependent) { dependent_ = dependent; }

    // The popover's delegate call when it begins to close; closingEvent is the
    // event during which it closes, or null.
    void popoverWillClose(const QEvent* closingEvent);
    // Handler of "kl.86popovers": closes this controller's popover.
    void closePopover();

    static void forgetLastCloseEvent();
    // Posts "kl.86popovers" when a controller is open; else does nothing.
    static void closePopovers();
    static bool arePopoversRegistered();
    // The event during which the last popover began to close, until the next
    // turn of the main loop; null otherwise.
    static const QEvent* lastCloseEvent();
    static uint64_t popoverCount();

  private:
    QPointer<QWidget> view_;
    QPointer<KLPopover> popover_;
    KLPopoverDependent* dependent_ = nullptr;
};
