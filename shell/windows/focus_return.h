#pragma once

class QWidget;

// Gives the keyboard focus back when a window that was opened from another
// one closes. The platform leaves the choice of the next active window to
// the window manager, which may pick none, or the right window with its
// focus on whatever was clicked last: typing would go nowhere.
//
// When the window closes while it is the active window, the widget that had
// the focus (focusBefore) gets its window activated again and the focus
// back, provided both are still shown. A later call for the same window
// replaces the widget; a widget of the window itself, or null, means none.
void ReturnFocusAfterClose(QWidget* window, QWidget* focusBefore);
