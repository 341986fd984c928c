#pragma once

class QWidget;

// Utility windows, dialogs, sheets and menus: the windows that the walks
// over document windows (quitting, Next Window) pass by.
bool IsPanelWindow(const QWidget* window);

// A window property: YES keeps the window out of the Windows menu and of
// Next Window.
inline constexpr const char kExcludedFromWindowsMenuProperty[] = "kl.excludedFromWindowsMenu";
