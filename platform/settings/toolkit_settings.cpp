/*
 * Moves QSettings' per-user files to the effective user's own home when the configuration folder
 * belongs to another user.
 */
#include "platform/settings/toolkit_settings.h"

#include "platform/base/linux_paths.h"
#include "platform/files/own_files.h"

#include <QSettings>

#include <unistd.h>

void PlaceToolkitSettings(const QString& ownHome) {
    if (OwnerOfOwnFiles(linux_paths::ConfigFolder()).user == geteuid()) {
        return;
    }
    const QString home = ownHome.isEmpty() ? HomeOfUser(geteuid()) : ownHome;
    if (home.isEmpty()) {
        return;
    }
    // QSettings objects that already exist keep their old path, so this must run before any are
    // made.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home + QStringLiteral("/.config"));
    }
}
