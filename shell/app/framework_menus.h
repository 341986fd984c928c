#pragma once

#include "platform/keys/menu_bar_factory.h"

// The menu bar every document window of the framework gets: File (new, open,
// open recent, close, save, revert, page setup, print, quit), Edit (undo,
// redo, the clipboard, preferences), Window (next window) and Help (help, the
// logs for support, contact, updates, news, the web pages, the about box).
// Commands of the framework go to KLActionHandler; the others through the
// window's responder chain, so that the application answers them.
KLMenuBarSpec FrameworkMenuBarSpec();

// The Quit item's key equivalent. An application-modal window blocks the
// document windows and their menus, so one that lets the user quit from it
// gives itself this key.
QKeySequence QuitKeyEquivalent();

// Object names of the menus, for applications that add their commands.
inline constexpr const char kFileMenuName[] = "fileMenu";
inline constexpr const char kEditMenuName[] = "editMenu";
inline constexpr const char kWindowMenuName[] = "windowMenu";
inline constexpr const char kHelpMenuName[] = "helpMenu";
inline constexpr const char kOpenRecentMenuName[] = "openRecentMenu";
