/*
 * Hosts a controller's view in a Qt pop-up window and reports the closing once. Whatever hides the
 * window ends in hideEvent, which hands the delegate a copy of the press or key that caused it, if
 * one was recorded, and then schedules deletion. The delegate usually answers by calling back to
 * take its view out, so both pointers may be cleared during that call.
 */
#include "shell/controls/popover.h"

#include "shell/controls/popover_base_vc.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

KLPopover::KLPopover(QWidget* parent) : QWidget(parent, Qt::Popup), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(8, 8, 8, 8);
}

KLPopover::~KLPopover() {
    // Destroyed while open (its parent went away): the controller must still hear it.
    if (!closing_ && delegate_) {
        closing_ = true;
        delegate_->popoverWillClose(nullptr);
    }
}

KLPopoverBaseVC* KLPopover::contentViewController() const {
    return contentViewController_;
}

KLPopoverBaseVC* KLPopover::delegate() const {
    return delegate_;
}

void KLPopover::setDelegate(KLPopoverBaseVC* delegate) {
    delegate_ = delegate;
}

void KLPopover::setContentViewController(KLPopoverBaseVC* controller) {
    if (contentViewController_ && contentViewController_->view()) {
        QWidget* oldView = contentViewController_->view();
        layout_->removeWidget(oldView);
        oldView->hide();
        // Without a parent the view outlives this window, and deleting it is up to the controller
        // again.
        oldView->setParent(nullptr);
    }
    contentViewController_ = controller;
    if (!controller) {
        return;
    }
    if (!controller->parent()) {
        controller->setParent(this);
    }
    if (controller->view()) {
        layout_->addWidget(controller->view());
        controller->view()->show();
    }
}

void KLPopover::showRelativeTo(const QRect& rect, QWidget* view) {
    // The size must be settled first, because the centring below uses width().
    adjustSize();
    QPoint below = view ? view->mapToGlobal(QPoint(rect.center().x(), rect.bottom() + 1)) : QPoint();
    move(below.x() - width() / 2, below.y());
    show();
}

void KLPopover::recordClosingEvent(const QEvent* event) {
    // A copy is needed because Qt's own event does not outlast its handler.
    closingEvent_.reset(event->clone());
}

void KLPopover::mousePressEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        // Recorded before the base class runs, since that closes a pop-up pressed outside and so
        // reaches hideEvent at once.
        recordClosingEvent(event);
    }
    QWidget::mousePressEvent(event);
}

void KLPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        recordClosingEvent(event);
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KLPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (closing_) {
        return;
    }
    // Set before the delegate is called, so that neither another hide nor the destructor reports
    // the closing again.
    closing_ = true;
    if (delegate_) {
        delegate_->popoverWillClose(closingEvent_.get());
    }
    closingEvent_.reset();
    deleteLater();
}
