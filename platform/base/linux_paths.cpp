/*
 * Works out folder paths from the XDG environment variables, Qt's standard locations and the home
 * folder. Most of the program's own folders are built from StateHome or XdgFolder plus the
 * organization name. Paths are computed afresh on each call, so a changed variable shows in the
 * next result.
 */
#include "platform/base/linux_paths.h"

#include "platform/base/bundle_info.h"

#include <QDir>
#include <QStandardPaths>

namespace linux_paths {
namespace {

QString XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value is treated like an unset one: XDG_STATE_HOME=state still gives .local/state
    // below the home folder.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

QString Organization() {
    return QString::fromLatin1(bundle::kOrganization);
}

}  // namespace

QString StateHome() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

QString LogsFolder() {
    return StateHome() + QLatin1Char('/') + Organization() + QStringLiteral("/Logs");
}

QString RecoveryFolder() {
    return StateHome() + QLatin1Char('/') + Organization() + QStringLiteral("/Recovery");
}

QString ApplicationSupportFolder() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt's answer comes first; the variable is read here only when Qt has no location to offer.
    return location.isEmpty() ? XdgFolder("XDG_DATA_HOME", ".local/share") : location;
}

QString DownloadsFolder() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return location.isEmpty() ? QDir::homePath() + QStringLiteral("/Downloads") : location;
}

QString TrashFilesFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Trash/files");
}

QString OwnCrashReportFolder() {
    return StateHome() + QLatin1Char('/') + Organization() + QStringLiteral("/CrashReports");
}

QStringList CrashReportFolders() {
    return {QStringLiteral("/var/crash"), OwnCrashReportFolder()};
}

QString ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") + QLatin1Char('/') + Organization();
}

QStringList SystemConfigFolders() {
    QStringList folders;
    // As the desktop's rules have it: relative entries are ignored.
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        // Order is kept, as earlier folders take precedence: "/a:b:/c/" gives the organization's
        // folder in /a, then in /c.
        if (QDir::isAbsolutePath(folder)) {
            folders.append(QDir::cleanPath(folder) + QLatin1Char('/') + Organization());
        }
    }
    // Also reached when the variable is set but holds only relative entries.
    if (folders.isEmpty()) {
        folders.append(QStringLiteral("/etc/xdg/") + Organization());
    }
    return folders;
}

}  // namespace linux_paths
