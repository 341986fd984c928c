#pragma once

#include <QString>

// The system's name and version from an os-release file (os-release(5)):
// PRETTY_NAME, else NAME and VERSION_ID (either alone
// when the other is missing); empty when the file cannot be read or names
// no system.
QString OsReleaseDescription(const QString& path);

// The description of the running system: /etc/os-release, else
// /usr/lib/os-release; empty when neither names it.
QString RunningSystemDescription();
