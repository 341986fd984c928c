/*
 * Runs a scripted HTTPS server on the loopback address and makes the certificates it needs with
 * the openssl command. A connection passes from accept to readRequest, which picks a route by
 * path, then to answer for the head and sendMore for the body. The per-socket Connection in
 * connections_ carries the state between these steps. Everything advances on Qt signals and
 * timers, so the event loop of the server's thread must run while a client waits.
 */
#include "tests/updates/https_test_server.h"

#include "updates/curl_fetch.h"

#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>

namespace testing_support {
namespace {

// Upper mark for unsent bytes per socket. Without it an endless generator would keep sendMore
// looping and filling memory.
constexpr int64_t kWriteAhead = 512 * 1024;

// libcurl can take its proxy from the environment, so these are cleared along with Qt's own
// setting.
constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                           "http_proxy",  "HTTP_PROXY",  "no_proxy",  "NO_PROXY"};

// Waits up to 30 seconds. A program that cannot start, a timeout or a non-zero exit code ends the
// whole test run, because no test can go on without its certificate.
void RunOpenssl(const QStringList& arguments) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        qFatal("openssl could not make a test certificate: %s", openssl.readAllStandardError().constData());
    }
}

// The defaults describe a valid self-signed certificate for the loopback address. If both flags
// are set, expired wins and the certificate is signed with its own key.
struct CertificateKind {
    QString subjectName = QStringLiteral("IP:127.0.0.1");
    bool expired = false;
    bool foreignIssuer = false;
};

// Works in a temporary directory that vanishes on return, so key and certificate are loaded into
// memory before that.
TestCertificate MakeCertificate(const CertificateKind& kind = {}) {
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString key = path("key.pem");
    const QString certificate = path("cert.pem");
    // The key is left without a passphrase, since neither openssl nor QSslKey is given one later.
    const QStringList newKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const QStringList subject = {QStringLiteral("-subj"), QStringLiteral("/CN=test server")};
    if (!kind.expired && !kind.foreignIssuer) {
        RunOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey + subject +
                   QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                               QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-addext"),
                               QStringLiteral("subjectAltName=") + kind.subjectName});
    } else {
        // Certificates with set dates or another signer come from a tiny authority.
        QFile config(path("ca.cnf"));
        config.open(QIODevice::WriteOnly);
        // The [x] section carries the subject name; the signing step applies it through
        // -extensions, as the request itself does not contain it.
        config.write("[ca]\ndefault_ca=d\n[d]\ndatabase=" + path("index.txt").toUtf8() +
                     "\nnew_certs_dir=" + dir.path().toUtf8() + "\nserial=" + path("serial").toUtf8() +
                     "\ndefault_md=sha256\npolicy=p\n[p]\ncommonName=supplied\n[x]\nsubjectAltName=" +
                     kind.subjectName.toUtf8() + "\n");
        // Closing writes out the buffered text before openssl, a separate process, reads the file.
        config.close();
        // openssl ca needs its database file to exist, and an empty one stands for no certificates
        // issued yet.
        QFile(path("index.txt")).open(QIODevice::WriteOnly);
        QFile serial(path("serial"));
        serial.open(QIODevice::WriteOnly);
        serial.write("01\n");
        serial.close();
        RunOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + newKey + subject +
                   QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), path("request.csr")});
        QStringList sign = {
            QStringLiteral("ca"),          QStringLiteral("-batch"), QStringLiteral("-notext"),
            QStringLiteral("-config"),     path("ca.cnf"),           QStringLiteral("-in"),
            path("request.csr"),           QStringLiteral("-out"),   certificate,
            QStringLiteral("-extensions"), QStringLiteral("x")};
        if (kind.expired) {
            // Signed with its own key for a single day that lies in the past.
            sign << QStringLiteral("-selfsign") << QStringLiteral("-keyfile") << key
                 << QStringLiteral("-startdate") << QStringLiteral("20200101000000Z")
                 << QStringLiteral("-enddate") << QStringLiteral("20200102000000Z");
        } else {
            // This authority is thrown away with the directory and its certificate is not
            // returned, so callers get a leaf whose issuer they cannot present.
            RunOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                       QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=nobody's authority"),
                                   QStringLiteral("-keyout"), path("ca-key.pem"), QStringLiteral("-out"),
                                   path("ca.pem"), QStringLiteral("-days"), QStringLiteral("2")});
            sign << QStringLiteral("-keyfile") << path("ca-key.pem") << QStringLiteral("-cert")
                 << path("ca.pem") << QStringLiteral("-days") << QStringLiteral("2");
        }
        RunOpenssl(sign);
    }
    QFile keyFile(key);
    keyFile.open(QIODevice::ReadOnly);
    TestCertificate made;
    made.key = QSslKey(&keyFile, QSsl::Ec);
    // An empty list yields a null certificate here, which the check below turns into a fatal
    // error.
    made.certificate = QSslCertificate::fromPath(certificate).value(0);
    if (made.key.isNull() || made.certificate.isNull()) {
        qFatal("the test certificate could not be read");
    }
    return made;
}

void Trust(const QSslCertificate& certificate) {
    CurlFetch::trustAlso(certificate.toPem());
}

// Unlisted codes still get a word, so the status line keeps its usual three parts.
const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

// Made on the first call and kept until the process ends, so references stay valid. That call also
// switches off proxies for the process, which the server's constructor relies on.
const TestCertificate& TrustedCertificate() {
    static const TestCertificate* trusted = [] {
        auto* made = new TestCertificate(MakeCertificate());
        Trust(made->certificate);
        // Loopback only, whatever the machine's proxy settings say.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        for (const char* name : kProxyVariables) {
            unsetenv(name);
        }
        return made;
    }();
    return *trusted;
}

// Built just like the trusted one but with its own key and never passed to Trust, so trust is the
// only difference a client can object to.
const TestCertificate& UntrustedCertificate() {
    static const TestCertificate* untrusted = new TestCertificate(MakeCertificate());
    return *untrusted;
}

const TestCertificate& UnknownIssuerCertificate() {
    static const TestCertificate* made = new TestCertificate(MakeCertificate({.foreignIssuer = true}));
    return *made;
}

// Passed to Trust so that the dates are what is left to reject.
const TestCertificate& ExpiredCertificate() {
    static const TestCertificate* made = [] {
        auto* expired = new TestCertificate(MakeCertificate({.expired = true}));
        Trust(expired->certificate);
        return expired;
    }();
    return *made;
}

// Trusted and in date, so only the name fails to match a server reached as 127.0.0.1.
const TestCertificate& WrongNameCertificate() {
    static const TestCertificate* made = [] {
        auto* elsewhere =
            new TestCertificate(MakeCertificate({.subjectName = QStringLiteral("DNS:elsewhere.invalid")}));
        Trust(elsewhere->certificate);
        return elsewhere;
    }();
    return *made;
}

// Names a host instead of the loopback address, so it fits connections made under kProxiedHost.
const TestCertificate& ProxiedHostCertificate() {
    static const TestCertificate* made = [] {
        auto* proxied = new TestCertificate(
            MakeCertificate({.subjectName = QStringLiteral("DNS:") + QString::fromLatin1(kProxiedHost)}));
        Trust(proxied->certificate);
        return proxied;
    }();
    return *made;
}

// State of one socket, owned by connections_ and freed when the socket disconnects or the server
// is destroyed.
struct HttpsTestServer::Connection {
    QByteArray request;
    bool answered = false;
    // A copy, so a later setRoute does not change an answer already under way.
    TestRoute route;
    // Counts what sendMore has written, without the head or status line sent by answer. It is also
    // the offset handed to the generators.
    int64_t sent = 0;
    bool waiting = false;  // a paced piece is scheduled
    bool held = false;     // answered by releaseHeld()
};

HttpsTestServer::HttpsTestServer(const TestCertificate& certificate) {
    // Called for its side effect: the proxy settings are cleared before any client connects,
    // whichever certificate this server shows.
    TrustedCertificate();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &HttpsTestServer::accept);
    // Port 0 lets the system pick a free one, which port() reads back, so servers can run side by
    // side.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        qFatal("the test server could not listen");
    }
}

HttpsTestServer::~HttpsTestServer() {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // Must come before abort(), which emits disconnected: that handler would remove the entry
        // during this loop and free the Connection a second time.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
        delete it.value();
    }
}

// Replaces an earlier route for the same path. The path is matched exactly as requested, including
// any query.
void HttpsTestServer::setRoute(const QString& path, TestRoute route) {
    routes_.insert(path, std::move(route));
}

QString HttpsTestServer::baseAddress() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

uint16_t HttpsTestServer::port() const {
    return server_.serverPort();
}

void HttpsTestServer::accept() {
    // Several connections may be queued by the time this runs, so the queue is emptied.
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (!socket) {
            continue;
        }
        connections_.insert(socket, new Connection);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Bytes leaving the socket make room below kWriteAhead, which is what keeps a long answer
        // going.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] { sendMore(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            delete connections_.take(socket);
            socket->deleteLater();
        });
        // Data that arrived before the signal was connected would not announce itself again.
        readRequest(socket);
    }
}

void HttpsTestServer::readRequest(QSslSocket* socket) {
    Connection* connection = connections_.value(socket);
    if (!connection || connection->answered) {
        // One request per connection: later bytes are drained and ignored.
        socket->readAll();
        return;
    }
    connection->request += socket->readAll();
    // The head may arrive in parts, so it is collected until the blank line. A request body is not
    // waited for.
    const qsizetype end = connection->request.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    connection->answered = true;
    // "GET /a HTTP/1.1" splits into three parts and the second is the path; a malformed line gives
    // an empty path and so normally the 404 route.
    const QList<QByteArray> requestLine =
        connection->request.left(connection->request.indexOf("\r\n")).split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    requests_ << path;
    requestHeads_ << connection->request.left(end + 4);
    TestRoute notFound;
    notFound.status = 404;
    notFound.body = "not here";
    connection->route = routes_.value(path, notFound);
    connection->held = connection->route.held;
    // The request is on record by now, so a test can see it arrive even when no answer follows.
    if (!connection->route.silent && !connection->held) {
        answer(socket);
    }
}

// Answers the requests held so far. One that arrives later on a held route waits for the next
// call.
void HttpsTestServer::releaseHeld() {
    // Answering may end a connection, which changes the table.
    QList<QSslSocket*> held;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it.value()->held) {
            // Cleared first, because sendMore refuses to send while it is set.
            it.value()->held = false;
            held << it.key();
        }
    }
    for (QSslSocket* socket : held) {
        if (connections_.contains(socket)) {
            answer(socket);
        }
    }
}

// The socket must still be in connections_. Special routes are tried in order: a raw answer, an
// endless head, then a cut head; the first that applies decides.
void HttpsTestServer::answer(QSslSocket* socket) {
    const TestRoute& route = connections_.value(socket)->route;
    if (route.rawAnswer) {
        socket->write(*route.rawAnswer);
        bytesSent_ += route.rawAnswer->size();
        // Closes only after the pending bytes are written, unlike abort().
        socket->disconnectFromHost();
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + ReasonPhrase(route.status) + "\r\n";
    if (route.endlessHead) {
        socket->write(head);
        bytesSent_ += head.size();
        sendMore(socket);
        return;
    }
    // The default length is that of route.body, even when a generator supplies the bytes;
    // lengthHeader or omitLength overrides it.
    if (!route.omitLength) {
        head +=
            "Content-Length: " + route.lengthHeader.value_or(QByteArray::number(route.body.size())) + "\r\n";
    }
    for (const auto& [name, value] : route.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (route.headCut >= 0) {
        socket->write(head.left(route.headCut));
        // left() returns the whole head when the cut lies beyond it, so the count is limited the
        // same way. A cut of 0 closes without sending a byte.
        bytesSent_ += std::min<int64_t>(route.headCut, head.size());
        socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    bytesSent_ += head.size();
    sendMore(socket);
}

// Writes pieces until enough is buffered, a limit is reached or the content runs out. It is
// entered from answer, from the socket's write signal and from the pacing timer, so it must cope
// with being called at any moment.
void HttpsTestServer::sendMore(QSslSocket* socket) {
    Connection* connection = connections_.value(socket);
    // The TLS layer writes on its own too (session tickets): nothing of an
    // answer goes before it is due, and a silent one never ends.
    if (!connection || !connection->answered || connection->waiting || connection->held ||
        connection->route.silent) {
        return;
    }
    const TestRoute& route = connection->route;
    while (socket->encryptedBytesToWrite() + socket->bytesToWrite() < kWriteAhead) {
        // Returns with the connection left open, so the client sees silence. It is tested before
        // the abort, so a stall wins when both limits are equal.
        if (route.stallAfter >= 0 && connection->sent >= route.stallAfter) {
            return;
        }
        if (route.abortAfter >= 0 && connection->sent >= route.abortAfter) {
            // abort() drops unsent data, so what is buffered is pushed towards the system first.
            socket->flush();
            socket->abort();
            return;
        }
        int64_t size = route.chunkSize;
        for (int64_t limit : {route.stallAfter, route.abortAfter}) {
            if (limit >= 0) {
                // Trims the piece so that a limit is met exactly: with a chunk size of 100 and a
                // stall after 250, the pieces are 100, 100 and 50.
                size = std::min(size, limit - connection->sent);
            }
        }
        const QByteArray piece = route.endlessHead ? route.endlessHead(connection->sent).left(size)
                                 : route.generator ? route.generator(connection->sent).left(size)
                                                   : route.body.mid(connection->sent, size);
        // An empty piece means the end, for a generator as well as for a fixed body.
        if (piece.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(piece);
        connection->sent += piece.size();
        bytesSent_ += piece.size();
        if (route.chunkDelayMs > 0) {
            // Holds back calls from the write signal, which would otherwise send the next piece
            // before the delay is over.
            connection->waiting = true;
            // With the socket as context the timer dies with it. The table is searched again
            // because the Connection may be freed earlier than the socket.
            QTimer::singleShot(route.chunkDelayMs, socket, [this, socket] {
                if (Connection* paced = connections_.value(socket)) {
                    paced->waiting = false;
                    sendMore(socket);
                }
            });
            return;
        }
    }
}

// Binds a loopback port without listening, so connections to it are refused while no other program
// can take it. The zeroed address asks for any free port, and getsockname tells which one it was.
// If a step fails, port_ keeps its initial value.
ClosedPort::ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port_ = ntohs(address.sin_port);
    }
}

// Gives the port back; a negative descriptor means there was never a socket to close.
ClosedPort::~ClosedPort() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

}  // namespace testing_support
