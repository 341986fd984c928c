#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Windows kept on the screen, title bar and all: a frame stored on a bigger
// screen, or a window whose default size is larger than the screen (a small
// laptop, a high scale factor).

// The frame the window manager draws around the window's content: known
// once it has framed the window; before that another framed main window's,
// else a title bar's height.
QMargins WindowFrameMargins(const QWidget* window);

// The content rectangle moved, and shrunk only where it is larger, so that
// it lies inside `area` (a screen's available geometry) with the window's
// frame around it.
QRect FitContentInto(const QWidget* window, const QRect& content, const QRect& area);

// A window not yet shown, shrunk where it and its frame are larger than the
// available area of its screen; the window manager still places it.
void FitNewWindowToScreen(QWidget* window);

// A top-level panel brought to the front inside the available area of its
// screen: a window shown before keeps its place where that lies on the
// screen, and is moved in, and shrunk, where it does not.
void ShowPanelOnScreen(QWidget* window);
