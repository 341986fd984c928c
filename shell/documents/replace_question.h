#pragma once

#include <QString>

// Asks the user whether the file at the path, a name they chose, is to be
// replaced: YES once they answer Replace.
bool UserAgreesToReplace(const QString& path);
