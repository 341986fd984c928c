/*
 * Lays out a throwaway home for a launched program and reads back what the program left in it.
 * MakeFolders comes before the launch, since the environment merely names the runtime folder and
 * TMPDIR. The readers build their paths from the same layout as Environment: moving
 * XDG_CONFIG_HOME means changing SettingsFile too, and moving XDG_STATE_HOME means changing
 * LogText and CrashReports. While the program has written nothing they return empty results, so a
 * test can poll them.
 */
#include "tests/app/private_home.h"

#include "foundation/files/file_locator.h"
#include "platform/base/bundle_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace private_home {

QString RuntimeFolder(const QString& home) {
    return home + QStringLiteral("/.runtime");
}

bool MakeFolders(const QString& home) {
    const QString runtime = RuntimeFolder(home);
    // The order matters: permissions can be set once the folder exists. Owner-only access (0700)
    // is what Qt expects of XDG_RUNTIME_DIR. mkpath also succeeds on a folder that is already
    // there.
    return QDir().mkpath(runtime) &&
           QFile::setPermissions(runtime,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
           QDir().mkpath(home + QStringLiteral("/tmp"));
}

QProcessEnvironment Environment(const QString& home) {
    // Starting from the test's own environment keeps PATH and the like; the inserts below replace
    // inherited values of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder(home));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QProcessEnvironment EnvironmentOnDisplay(const QString& home, const QString& display) {
    QProcessEnvironment environment = Environment(home);
    // Environment() has just put "offscreen" in, so the removal has to follow it; the Wayland
    // variables could draw the program to the desktop's own session instead of this display.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

QString SettingsFile(const QString& home) {
    // One arg() call with all three values fills the places at once, so a "%2" inside the home's
    // path isn't taken for a place to fill.
    return QStringLiteral("%1/.config/%2/%3.conf")
        .arg(home, QLatin1String(bundle::kOrganization), QLatin1String(bundle::kIdentifier));
}

QStringList ReopenedFiles(const QString& home) {
    if (!QFile::exists(SettingsFile(home))) {
        return {};
    }
    const QSettings settings(SettingsFile(home), QSettings::IniFormat);
    QStringList names;
    // An INI file keeps a list of one as a plain string; toStringList() turns it back into a list
    // with one entry.
    for (const QString& archive : settings.value(QStringLiteral("hmpennyroll.openFiles")).toStringList()) {
        std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithArchive(archive);
        // An archive that yields no locator still takes its place as "?", so the count and order
        // stay comparable and the failure shows in the test's output.
        names.append(locator ? QFileInfo(locator->path()).fileName() : QStringLiteral("?"));
    }
    return names;
}

QString LogText(const QString& home) {
    QFile log(QStringLiteral("%1/.local/state/Harrowmint/Logs/%2.log")
                  .arg(home, QLatin1String(bundle::kIdentifier)));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QStringList CrashReports(const QString& home) {
    return QDir(home + QStringLiteral("/.local/state/Harrowmint/CrashReports"))
        .entryList({QStringLiteral("*.crash")}, QDir::Files);
}

}  // namespace private_home
