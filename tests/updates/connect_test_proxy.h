#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <cstdint>

class QTcpSocket;

namespace testing_support {

// A CONNECT proxy on 127.0.0.1 at a free port, run by the test's own event
// loop. Whatever host a client asks for, the tunnel leads to the one port
// given, so a name that nothing else resolves is reached only through it.
class ConnectTestProxy : public QObject {
  public:
    // How the proxy ends each connection: with the tunnel asked for, or by
    // closing it as soon as it comes, once the request for the tunnel has
    // come, or once the tunnel was granted, before anything passed through it.
    enum class Ending { Tunnel, CloseAtOnce, CloseAfterTheRequest, CloseAfterTheGrant };

    explicit ConnectTestProxy(uint16_t targetPort);
    ~ConnectTestProxy() override;

    // "http://127.0.0.1:PORT", with the user and password when given.
    QByteArray address(const QByteArray& userInfo = QByteArray()) const;
    // Refuses every tunnel with this status from now on.
    void refuseWith(int status) { refusal_ = status; }
    void endWith(Ending ending) { ending_ = ending; }
    // The heads of the CONNECT requests, in order.
    const QList<QByteArray>& requests() const { return requests_; }

  private:
    struct Tunnel;
    void accept();
    void readRequest(Tunnel* tunnel);
    void close(Tunnel* tunnel);

    uint16_t targetPort_;
    int refusal_ = 0;
    Ending ending_ = Ending::Tunnel;
    QTcpServer server_;
    QList<Tunnel*> tunnels_;
    QList<QByteArray> requests_;
};

}  // namespace testing_support
