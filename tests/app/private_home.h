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

// The runtime folder below `home`, where the program keeps its socket.
QString RuntimeFolder(const QString& home);

}  // namespace private_home
