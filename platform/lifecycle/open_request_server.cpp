#include "platform/lifecycle/open_request_server.h"

#include "platform/base/bundle_info.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request larger than this is not a list of paths.
constexpr qint64 kMaxRequestBytes = 4 * 1024 * 1024;

QByteArray EncodeRequest(const QStringList& paths) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << paths;
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << static_cast<quint32>(payload.size());
    framed.append(payload);
    return framed;
}

// Copies on other displays of the same user each have their own socket.
QString DisplayTag() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
    }
    display = QFileInfo(display).fileName();
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return display;
}

bool LinkStatus(const QString& path, struct stat* status) {
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), status) == 0;
}

}  // namespace

KLOpenRequestServer::KLOpenRequestServer(const QString& socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath) {}

KLOpenRequestServer::~KLOpenRequestServer() = default;

QString KLOpenRequestServer::defaultSocketPath() {
    const QString folder = socketFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), getuid());
    if (folder.isEmpty()) {
        return {};
    }
    const QString tag = DisplayTag();
    const QString name = QString::fromLatin1(bundle::kIdentifier) +
                         (tag.isEmpty() ? QString() : QStringLiteral("-") + tag) + QStringLiteral(".socket");
    return QDir(folder).filePath(name);
}

QString KLOpenRequestServer::socketFolder(const QString& runtimeFolder, const QString& temporaryFolder,
                                          uid_t owner) {
    if (isPrivateFolder(runtimeFolder, owner)) {
        return runtimeFolder;
    }
    if (temporaryFolder.isEmpty()) {
        return {};
    }
    const QString own =
        QDir(temporaryFolder)
            .filePath(QStringLiteral("%1-%2").arg(QString::fromLatin1(bundle::kIdentifier)).arg(owner));
    const QByteArray encoded = QFile::encodeName(own);
    if (mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat status {};
    // A folder of ours that others may enter is closed; anything else there
    // (someone else's folder, a link) is refused.
    if (LinkStatus(own, &status) && S_ISDIR(status.st_mode) && status.st_uid == owner &&
        (status.st_mode & 077) != 0) {
        chmod(encoded.constData(), 0700);
    }
    return isPrivateFolder(own, owner) ? own : QString();
}

bool KLOpenRequestServer::isPrivateFolder(const QString& path, uid_t owner) {
    struct stat status {};
    return LinkStatus(path, &status) && S_ISDIR(status.st_mode) && status.st_uid == owner &&
           (status.st_mode & 077) == 0;
}

bool KLOpenRequestServer::isUsableSocket(const QString& path, uid_t owner) {
    struct stat status {};
    if (!LinkStatus(path, &status)) {
        return errno == ENOENT;
    }
    return S_ISSOCK(status.st_mode) && status.st_uid == owner;
}

bool KLOpenRequestServer::sendToRunningInstance(const QStringList& paths, int timeoutMs) const {
    // Paths are handed only to a copy of this user.
    if (socketPath_.isEmpty() || !isUsableSocket(socketPath_, getuid())) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(EncodeRequest(paths));
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // The running copy answers one byte once it has taken the request.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
}

bool KLOpenRequestServer::listen() {
    if (server_) {
        return server_->isListening();
    }
    if (socketPath_.isEmpty() || !isUsableSocket(socketPath_, getuid())) {
        return false;
    }
    // Listening with access options binds elsewhere and renames over the
    // name, which would steal it from a running copy: ask first.
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(500)) {
        return false;
    }
    // A copy that crashed leaves its socket file behind.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &KLOpenRequestServer::acceptConnections);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &KLOpenRequestServer::close);
    }
    return true;
}

bool KLOpenRequestServer::isListening() const {
    return server_ && server_->isListening();
}

void KLOpenRequestServer::close() {
    // The name goes with the socket file; a later copy may have it by the time this object goes.
    if (server_) {
        server_->close();
    }
}

void KLOpenRequestServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 4) {
                return;
            }
            QDataStream header(socket->peek(4));
            quint32 size = 0;
            header >> size;
            if (size > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 4 + static_cast<qint64>(size)) {
                return;
            }
            socket->read(4);
            QDataStream in(socket->read(size));
            QStringList paths;
            in >> paths;
            if (in.status() != QDataStream::Ok) {
                socket->abort();
                return;
            }
            socket->write("1");
            socket->flush();
            // Opening may run an alert's event loop, which can delete this
            // socket while its signal is still being sent: open later.
            QMetaObject::invokeMethod(
                this,
                [this, paths] {
                    if (handler_) {
                        handler_(paths);
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

QStringList KLOpenRequestServer::absolutePaths(const QStringList& arguments, const QString& workingFolder) {
    QStringList paths;
    const QDir base(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) {
            continue;
        }
        const QString absolute = QDir::cleanPath(base.absoluteFilePath(argument));
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        paths.append(canonical.isEmpty() ? absolute : canonical);
    }
    return paths;
}
