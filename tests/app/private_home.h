#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace private_home {

// Makes the folders a launched program needs below `home`: its runtime
// folder, private to the user as a desktop session makes it, and its TMPDIR.
// False when one can't be made.
bool MakeFolders(const QString& home);

// The environment of a program launched offscreen with its HOME, XDG folders
// and TMPDIR below `home`, as a desktop session sets them.
QProcessEnvironment Environment(const QString& home);

// The same on an X display instead, with no other platform.
QProcessEnvironment EnvironmentOnDisplay(const QString& home, const QString& display);

// The runtime folder below `home`, where the program keeps its socket.
QString RuntimeFolder(const QString& home);

// The program's settings file below `home`.
QString SettingsFile(const QString& home);
// The names of the files the next launch reopens, front window first, as
// the settings file holds them now. (The locators of files in the home are
// kept relative to it, so only their names are compared.)
QStringList ReopenedFiles(const QString& home);
// What the program's log file holds.
QString LogText(const QString& home);
// The names of the crash reports the program wrote.
QStringList CrashReports(const QString& home);

}  // namespace private_home
