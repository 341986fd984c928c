#pragma once

#include <QString>

// Where the help package that ships with the program lies: beside the
// executable's folder in share/pennyroll/, which serves the build tree and
// an installed bin/ alike. Empty when no package is there.
QString HelpResourcePath();

// The folder the package is looked for in, whether or not it exists.
QString HelpResourceFolder();
