#pragma once

class QWidget;

// The top-level window of widget has a window-modal dialog (a sheet) up.
bool WindowHasSheet(const QWidget* widget);
// The application is active and widget's window is the main window: the
// active one, or the one whose sheet is active (a sheet does not grey out
// its window).
bool WindowIsMain(const QWidget* widget);
// The window can grow to fill the screen and has not yet.
bool WindowCanZoom(const QWidget* widget);
// Zooms the window, or returns a zoomed one to its former frame.
void ZoomWindow(QWidget* widget);
