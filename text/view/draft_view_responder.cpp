// The text view's event handlers. The wheel scrolls the text through the
// engine's scroll view; every other event goes to the widget's own handling.
#include "text/view/draft_scroll_view.h"
#include "text/view/draft_view.h"

#include <QWheelEvent>

bool LXDraftView::event(QEvent* event) {
    return QWidget::event(event);
}

void LXDraftView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
}

void LXDraftView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
}

void LXDraftView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
}

void LXDraftView::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
}

void LXDraftView::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

void LXDraftView::wheelEvent(QWheelEvent* event) {
    if (LXDraftScrollView* scroll = draftScrollView()) {
        scroll->scrollWheel(event);
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void LXDraftView::contextMenuEvent(QContextMenuEvent* event) {
    QWidget::contextMenuEvent(event);
}

void LXDraftView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
}

void LXDraftView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
}
