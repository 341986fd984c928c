#include "platform/open_request_server.h"

#include "platform/bundle_info.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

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

}  // namespace

KLOpenRequestServer::KLOpenRequestServer(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName) {}

KLOpenRequestServer::~KLOpenRequestServer() = default;

QString KLOpenRequestServer::defaultServerName() {
    return QStringLiteral("%1.%2").arg(QString::fromLatin1(bundle::kIdentifier)).arg(getuid());
}

bool KLOpenRequestServer::sendToRunningInstance(const QStringList& paths, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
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
    // Listening with access options binds elsewhere and renames over the
    // name, which would steal it from a running copy: ask first.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(500)) {
        return false;
    }
    // A copy that crashed leaves its socket file behind.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverName_)) {
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &KLOpenRequestServer::acceptConnections);
    return true;
}

bool KLOpenRequestServer::isListening() const {
    return server_ && server_->isListening();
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
            if (handler_) {
                handler_(paths);
            }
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
