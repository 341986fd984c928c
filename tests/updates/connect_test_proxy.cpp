#include "tests/updates/connect_test_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace testing_support {

struct ConnectTestProxy::Tunnel {
    QTcpSocket* client = nullptr;
    QTcpSocket* target = nullptr;
    QByteArray head;
};

ConnectTestProxy::ConnectTestProxy(uint16_t targetPort) : targetPort_(targetPort) {
    connect(&server_, &QTcpServer::newConnection, this, &ConnectTestProxy::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        qFatal("the test proxy could not listen");
    }
}

ConnectTestProxy::~ConnectTestProxy() {
    for (Tunnel* tunnel : std::as_const(tunnels_)) {
        for (QTcpSocket* socket : {tunnel->client, tunnel->target}) {
            if (socket) {
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
            }
        }
        delete tunnel;
    }
}

QByteArray ConnectTestProxy::address(const QByteArray& userInfo) const {
    return "http://" + (userInfo.isEmpty() ? QByteArray() : userInfo + '@') +
           "127.0.0.1:" + QByteArray::number(server_.serverPort());
}

void ConnectTestProxy::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        auto* tunnel = new Tunnel;
        tunnel->client = client;
        tunnels_ << tunnel;
        if (ending_ == Ending::CloseAtOnce) {
            client->abort();
            continue;
        }
        connect(client, &QTcpSocket::readyRead, this, [this, tunnel] { readRequest(tunnel); });
        connect(client, &QTcpSocket::disconnected, this, [this, tunnel] { close(tunnel); });
    }
}

void ConnectTestProxy::readRequest(Tunnel* tunnel) {
    if (tunnel->target) {
        tunnel->target->write(tunnel->client->readAll());
        return;
    }
    tunnel->head += tunnel->client->readAll();
    const qsizetype end = tunnel->head.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    requests_ << tunnel->head.left(end + 4);
    const QByteArray rest = tunnel->head.mid(end + 4);
    const int refusal = tunnel->head.startsWith("CONNECT ") ? refusal_ : 405;
    if (ending_ == Ending::CloseAfterTheRequest || ending_ == Ending::CloseAfterTheGrant) {
        if (ending_ == Ending::CloseAfterTheGrant) {
            tunnel->client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        }
        tunnel->client->disconnectFromHost();
        return;
    }
    if (refusal != 0) {
        tunnel->client->write("HTTP/1.1 " + QByteArray::number(refusal) +
                              " Refused\r\nContent-Length: 0\r\n\r\n");
        tunnel->client->disconnectFromHost();
        return;
    }
    tunnel->target = new QTcpSocket(this);
    connect(tunnel->target, &QTcpSocket::connected, this, [tunnel, rest] {
        tunnel->client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        tunnel->target->write(rest);
    });
    connect(tunnel->target, &QTcpSocket::readyRead, this,
            [tunnel] { tunnel->client->write(tunnel->target->readAll()); });
    connect(tunnel->target, &QTcpSocket::disconnected, this, [this, tunnel] { close(tunnel); });
    tunnel->target->connectToHost(QHostAddress::LocalHost, targetPort_);
}

void ConnectTestProxy::close(Tunnel* tunnel) {
    for (QTcpSocket* socket : {tunnel->client, tunnel->target}) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->disconnectFromHost();
        }
    }
}

}  // namespace testing_support
