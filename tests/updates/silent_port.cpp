#include "tests/updates/silent_port.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {
namespace {

// The state of a socket that sent its connection request and waits for the answer, in /proc/net/tcp.
constexpr char kSynSent[] = "02";

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

SilentPort::SilentPort() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(listener_, 0) != 0) {
        return;
    }
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        port_ = ntohs(address.sin_port);
    }
}

SilentPort::~SilentPort() {
    for (const int socket : {filler_, listener_}) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

bool SilentPort::isBeingConnected() const {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (port_ == 0 || !table.open(QIODevice::ReadOnly)) {
        return false;
    }
    // "sl local_address rem_address st ...", addresses as HEXADDR:HEXPORT.
    const QByteArray remote = "0100007F:" + QByteArray::number(port_, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[2] == remote && fields[3] == kSynSent) {
            return true;
        }
    }
    return false;
}

}  // namespace testing_support
