/*
 * Once setParts has supplied both parts, a resize stretches the toolbar to the right edge and
 * gives the container the rest.
 */
#include "shell/toolbar/toolbar_content_view.h"

#include "shell/toolbar/toolbar_view.h"

#include <QResizeEvent>

void KLToolbarContentView::setParts(KLToolbarView* toolbar, QWidget* container) {
    toolbar_ = toolbar;
    container_ = container;
}

void KLToolbarContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!toolbar_ || !container_) {
        return;
    }
    const QRect bar = toolbar_->geometry();
    toolbar_->setGeometry(bar.x(), bar.y(), width() - bar.x(), bar.height());
    // A shown bar at y 0, 50 high, gives 50; a hidden one leaves the container everything.
    const int top = toolbar_->isShown() ? qMax(0, bar.y() + bar.height()) : 0;
    container_->setGeometry(0, top, width(), qMax(0, height() - top));
}
