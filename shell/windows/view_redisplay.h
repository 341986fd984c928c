#pragma once

#include <QList>

class QWidget;

// Marks the view and its subviews as needing display; a control's own
// children are not visited.
void RedisplaySubviewsOfView(QWidget* view);
// The views RedisplaySubviewsOfView marks, the view first.
QList<QWidget*> ViewsToRedisplay(QWidget* view);
// True for the widgets that stand for the platform's controls: buttons, text
// fields and labels, sliders, spin and combo boxes, tables and lists.
bool IsControl(const QWidget* view);
