#include "tests/app/private_home.h"

#include <QDir>
#include <QFile>

namespace private_home {

QString RuntimeFolder(const QString& home) {
    return home + QStringLiteral("/.runtime");
}

bool MakeFolders(const QString& home) {
    const QString runtime = RuntimeFolder(home);
    return QDir().mkpath(runtime) &&
           QFile::setPermissions(runtime,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
           QDir().mkpath(home + QStringLiteral("/tmp"));
}

QProcessEnvironment Environment(const QString& home) {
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

}  // namespace private_home
