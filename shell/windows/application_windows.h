#pragma once

class QWidget;

// Which windows count as main, modal and attached sheet. Qt makes the parent of
// a window-modal dialog inactive; here, as on the desktop the program was
// designed for, a window stays the main window while its sheet is up.

// The active window, or the window a sheet belongs to when the sheet is
// active; null when no window of the application is active.
QWidget* MainWindow();

// True when the window is the main window by the rule above.
bool IsMainWindow(const QWidget* window);

// The application-modal window that is up (the topmost when several are), or
// null. Window-modal sheets do not count.
QWidget* ModalWindow();

// The visible sheet (window-modal dialog) attached to the window, or null.
QWidget* AttachedSheet(const QWidget* window);

// The same questions asked of any widget, for its top-level window.

// The widget's window has a sheet up.
bool WindowHasSheet(const QWidget* widget);
// The widget's window is the main window.
bool WindowIsMain(const QWidget* widget);
// The window can grow to fill the screen and has not yet.
bool WindowCanZoom(const QWidget* widget);
// Zooms the window, or returns a zoomed one to its former frame.
void ZoomWindow(QWidget* widget);
