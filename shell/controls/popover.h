#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class KLPopoverBaseVC;
class QEvent;
class QVBoxLayout;

// A transient window shown next to a view: it closes on a click outside it,
// on Escape or on close(), tells its delegate when it begins to close and then
// deletes itself once the current event has been handled. A controller without
// another owner belongs to the popover that shows it and goes with it.
class KLPopover : public QWidget {
    Q_OBJECT

  public:
    explicit KLPopover(QWidget* parent = nullptr);
    ~KLPopover() override;

    KLPopoverBaseVC* contentViewController() const;
    // Shows the controller's view inside the popover; null takes it out again.
    void setContentViewController(KLPopoverBaseVC* controller);
    KLPopoverBaseVC* delegate() const;
    void setDelegate(KLPopoverBaseVC* delegate);

    // Opens the popover below the rectangle of the view (view coordinates).
    void showRelativeTo(const QRect& rect, QWidget* view);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void recordClosingEvent(const QEvent* event);

    QVBoxLayout* layout_;
    QPointer<KLPopoverBaseVC> contentViewController_;
    QPointer<KLPopoverBaseVC> delegate_;
    std::unique_ptr<QEvent> closingEvent_;
    bool closing_ = false;
};
