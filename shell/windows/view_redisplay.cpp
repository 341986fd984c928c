/*
 * Collects a view tree depth first, parents before children, and schedules a repaint of each
 * widget found. The public list and the repaint use the same walk, so they can't differ.
 */
#include "shell/windows/view_redisplay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

void CollectViews(QWidget* view, QList<QWidget*>& views) {
    views.append(view);
    // The control itself is already in the list; only its inner widgets, such as a combo box's
    // line edit, are left out.
    if (IsControl(view)) {
        return;
    }
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs and other windows can be children of a view but are not part of its surface.
        if (!child->isWindow()) {
            CollectViews(child, views);
        }
    }
}

}  // namespace

// Subclasses match too, and null answers false.
bool IsControl(const QWidget* view) {
    return qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QLineEdit*>(view) ||
           qobject_cast<const QLabel*>(view) || qobject_cast<const QAbstractSlider*>(view) ||
           qobject_cast<const QAbstractSpinBox*>(view) || qobject_cast<const QComboBox*>(view) ||
           qobject_cast<const QAbstractItemView*>(view);
}

QList<QWidget*> ViewsToRedisplay(QWidget* view) {
    QList<QWidget*> views;
    if (view) {
        CollectViews(view, views);
    }
    return views;
}

void RedisplaySubviewsOfView(QWidget* view) {
    for (QWidget* each : ViewsToRedisplay(view)) {
        each->update();
    }
}
