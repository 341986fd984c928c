#pragma once

#include <QList>

class QWidget;

// The stacking order of the application's top-level windows. Qt does not
// report it, so it is kept from the windows' activations and showings: the
// window that last came forward is first.
namespace window_order {

// Starts following the windows; harmless to call again.
void startTracking();

// Top-level windows, the frontmost first. Hidden windows (the unselected tabs
// of a tab group among them) follow the shown ones when asked for.
QList<QWidget*> frontToBack(bool includeHidden = false);

}  // namespace window_order
