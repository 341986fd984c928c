#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QSslSocket;

namespace testing_support {

// A self-signed certificate for 127.0.0.1, made with openssl once per process.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};
// The certificate that the default SSL configuration trusts once this was called.
const TestCertificate& TrustedCertificate();
// One that nobody trusts: it signs itself.
const TestCertificate& UntrustedCertificate();
// One signed by an authority nobody trusts.
const TestCertificate& UnknownIssuerCertificate();
// Trusted like TrustedCertificate(), each with one fault of its own.
const TestCertificate& ExpiredCertificate();
const TestCertificate& WrongNameCertificate();
// Trusted, for the name kProxiedHost, which only a test proxy leads to.
const TestCertificate& ProxiedHostCertificate();
inline constexpr char kProxiedHost[] = "updates.pennyroll.test";

// What the server answers on one path.
struct TestRoute {
    int status = 200;
    QByteArray body;
    // The "Content-Length" header: the body's size unless given, none when omitLength.
    std::optional<QByteArray> lengthHeader;
    bool omitLength = false;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Endless or generated bodies: the next piece from the bytes sent so far
    // (empty to end); used instead of body when set.
    std::function<QByteArray(int64_t sent)> generator;
    // Pacing: pieces of chunkSize with chunkDelayMs between them.
    int chunkSize = 256 * 1024;
    int chunkDelayMs = 0;
    // After this many body bytes: stop sending but keep the connection open
    // (stallAfter), or reset it (abortAfter).
    int64_t stallAfter = -1;
    int64_t abortAfter = -1;
    // Send only this many bytes of the head, then close the connection.
    int64_t headCut = -1;
    // Instead of the head: the status line, then header bytes from this
    // without end (paced as a body is).
    std::function<QByteArray(int64_t sent)> endlessHead;
    // Instead of an answer: these bytes, then the connection closes.
    std::optional<QByteArray> rawAnswer;
    // Read the request and never answer.
    bool silent = false;
    // Read the request and answer once releaseHeld() is called.
    bool held = false;
};

// A tiny HTTPS/1.1 server on 127.0.0.1 at a free port, run by the test's own
// event loop. Each answer closes its connection. Unknown paths answer 404.
class HttpsTestServer : public QObject {
  public:
    explicit HttpsTestServer(const TestCertificate& certificate = TrustedCertificate());
    ~HttpsTestServer() override;

    void setRoute(const QString& path, TestRoute route);
    // "https://127.0.0.1:PORT"
    QString baseAddress() const;
    uint16_t port() const;
    // The paths asked for, in order.
    const QStringList& requests() const { return requests_; }
    // The heads of the requests, as they came.
    const QList<QByteArray>& requestHeads() const { return requestHeads_; }
    // Answers the requests held so far.
    void releaseHeld();
    // Of every answer, heads included.
    int64_t bytesSent() const { return bytesSent_; }

  private:
    struct Connection;
    void accept();
    void readRequest(QSslSocket* socket);
    void answer(QSslSocket* socket);
    void sendMore(QSslSocket* socket);

    QSslServer server_;
    QHash<QString, TestRoute> routes_;
    QHash<QSslSocket*, Connection*> connections_;
    QStringList requests_;
    QList<QByteArray> requestHeads_;
    int64_t bytesSent_ = 0;
};

// A port on 127.0.0.1 where nothing listens, for as long as this object lives: the port
// is bound without listening, so a connection to it is refused and no other program on
// the machine can take it meanwhile.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    uint16_t number() const { return port_; }

  private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

}  // namespace testing_support
