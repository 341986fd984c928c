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
    explicit ConnectTestProxy(uint16_t targetPort);
    ~ConnectTestProxy() override;

    // "http://127.0.0.1:PORT", with the user and password when given.
    QByteArray address(const QByteArray& userInfo = QByteArray()) const;
    // Refuses every tunnel with this status from now on.
    void refuseWith(int status) { refusal_ = status; }
    // The heads of the CONNECT requests, in order.
    const QList<QByteArray>& requests() const { return requests_; }

  private:
    struct Tunnel;
    void accept();
    void readRequest(Tunnel* tunnel);
    void close(Tunnel* tunnel);

    uint16_t targetPort_;
    int refusal_ = 0;
    QTcpServer server_;
    QList<Tunnel*> tunnels_;
    QList<QByteArray> requests_;
};

}  // namespace testing_support
