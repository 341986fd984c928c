#pragma once

#include <QString>

// Where the toolkit keeps settings of its own (the file dialogs' last folder
// and view, in QtProject.conf beside the settings of every program of the
// user built on it). For root with another user's home (sudo -E, a root
// shell) they go to root's own home, as the program's own files there go to
// the user: a file of root's in the user's settings folder would stop their
// own programs from keeping those settings.
//
// `ownHome` is this process's user's own home, as the password database
// names it; empty, it is looked up. Called before the first file dialog.
void PlaceToolkitSettings(const QString& ownHome = {});
