/*
 * Locates the help package relative to the executable and accepts it only as a directory.
 */
#include "help/help_resource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const char* const kHelpPackageName = "Help.HMpenna";
}

QString HelpResourceFolder() {
    // From /opt/app/bin this gives /opt/app/share/pennyroll.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/pennyroll");
}

QString HelpResourcePath() {
    const QString path = HelpResourceFolder() + "/" + kHelpPackageName;
    return QFileInfo(path).isDir() ? path : QString();
}
