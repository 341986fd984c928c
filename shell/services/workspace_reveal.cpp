/*
 * Asks the file manager over the session D-Bus to select an existing path and, if that does not
 * succeed, has the desktop open the folder around it.
 */
#include "shell/services/workspace_reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

bool AskFileManagerToSelect(const QString& absolutePath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not plain paths, and a startup ID, left empty here.
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Blocks the caller for up to five seconds; an error or a timeout counts as a refusal and
    // leads to the fallback.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool ShowInFinder(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) {
        return false;
    }
    const QFileInfo file(*path);
    if (!file.exists()) {
        return false;
    }
    if (AskFileManagerToSelect(file.absoluteFilePath())) {
        return true;
    }
    // The folder that holds it, a folder or package as much as a file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}
