/*
 * Fetches one URL over TLS with a GET request, following redirects to https addresses alone.
 * start() opens a socket, sendRequest() writes once it is encrypted, and readArrived() feeds the
 * bytes to answer_, after which takeAnswer() decides whether to redirect, signal progress or
 * finish. Three timers limit the wait for a head, the silence between body pieces and the whole
 * fetch. running_ guards the shared state: the signals may lead to abort(), so it is tested again
 * after each one that reading follows.
 */
#include "updates/https_fetch.h"

#include <QSslSocket>

#include <algorithm>
#include <initializer_list>

namespace {

// A socket holds at most this much unread, so a fast server cannot fill memory.
constexpr qint64 kReadBufferSize = 1024 * 1024;
constexpr qint64 kReadPiece = 64 * 1024;
constexpr int kHttpsPort = 443;

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Error texts from Qt may or may not end with a full stop; this evens them out.
QString Sentence(const QString& text) {
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// What is wrong with a certificate, in plain words; the gravest first.
QString CertificateFault(const QList<QSslError>& errors, const QString& host) {
    // True when the list holds at least one of the kinds. The calls below run in order of gravity,
    // so a certificate both expired and made out for another name is reported for its name.
    const auto has = [&errors](std::initializer_list<QSslError::SslError> kinds) {
        for (const QSslError& error : errors) {
            if (std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end()) {
                return true;
            }
        }
        return false;
    };
    if (has({QSslError::CertificateRevoked})) {
        return QStringLiteral("it has been revoked.");
    }
    if (has({QSslError::HostNameMismatch})) {
        return QStringLiteral("it was made out for another name than %1.").arg(host);
    }
    if (has({QSslError::CertificateExpired})) {
        return QStringLiteral("it has expired.");
    }
    if (has({QSslError::CertificateNotYetValid})) {
        return QStringLiteral("it is not valid yet.");
    }
    if (has({QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain})) {
        return QStringLiteral("it is signed only by itself, not by an authority this computer trusts.");
    }
    if (has({QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
             QSslError::CertificateRejected, QSslError::InvalidCaCertificate})) {
        return QStringLiteral("it is not signed by an authority this computer trusts.");
    }
    return errors.isEmpty() ? QString() : Sentence(errors.first().errorString());
}

// The fragment is left out, since it is not sent to a server. A URL without a path asks for "/",
// because the request line needs a target.
QByteArray RequestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

QByteArray HostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 address needs brackets, or its colons would read as the start of a port.
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() != -1 && url.port() != kHttpsPort) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

// A fault without a case here would come out as None, which finish() takes for success, so a new
// Fault needs its own case.
HttpsFetch::Failure FailureOf(HttpAnswer::Fault fault) {
    switch (fault) {
        case HttpAnswer::Fault::NotHttp:
            return HttpsFetch::Failure::NotHttp;
        case HttpAnswer::Fault::HeaderTooLarge:
            return HttpsFetch::Failure::HeaderTooLarge;
        case HttpAnswer::Fault::InvalidLength:
            return HttpsFetch::Failure::InvalidLength;
        case HttpAnswer::Fault::TooLarge:
            return HttpsFetch::Failure::TooLarge;
        case HttpAnswer::Fault::EndedEarly:
            return HttpsFetch::Failure::EndedEarly;
        case HttpAnswer::Fault::None:
            break;
    }
    return HttpsFetch::Failure::None;
}

}  // namespace

// The empty answer with a cap of 0 means answer_ is not null before the first start().
HttpsFetch::HttpsFetch(QObject* parent) : QObject(parent), answer_(std::make_unique<HttpAnswer>(0)) {
    for (QTimer* timer : {&headerTimer_, &idleTimer_, &totalTimer_}) {
        timer->setSingleShot(true);
    }
    connect(&headerTimer_, &QTimer::timeout, this, [this] { finish(Failure::NoHeaderInTime); });
    connect(&idleTimer_, &QTimer::timeout, this, [this] { finish(Failure::Silent); });
    connect(&totalTimer_, &QTimer::timeout, this, [this] { finish(Failure::TooSlow); });
}

HttpsFetch::~HttpsFetch() {
    stop();
}

void HttpsFetch::start(const QUrl& url, const Limits& limits) {
    limits_ = limits;
    running_ = true;
    redirects_ = 0;
    // Runs across all redirects, unlike the header timer, which connectTo() starts afresh for each
    // connection.
    if (limits.totalTimeout) {
        totalTimer_.start(*limits.totalTimeout);
    }
    connectTo(url);
}

// Ends the fetch without emitting finished(). Clearing running_ first makes a later finish() do
// nothing.
void HttpsFetch::abort() {
    running_ = false;
    stop();
}

// Serves both the first request and each redirect, so whatever belongs to a single connection is
// reset here. redirects_ and the total timer are left to run on.
void HttpsFetch::connectTo(const QUrl& url) {
    dropSocket();
    url_ = url;
    answer_ = std::make_unique<HttpAnswer>(limits_.bodyCap);
    encrypted_ = false;
    headTaken_ = false;
    sslErrors_.clear();
    // Until a head arrives, the header timer alone watches the connection.
    idleTimer_.stop();
    headerTimer_.start(limits_.headerTimeout);
    socket_ = new QSslSocket(this);
    socket_->setReadBufferSize(kReadBufferSize);
    socket_->setPeerVerifyMode(QSslSocket::VerifyPeer);
    connect(socket_, &QSslSocket::encrypted, this, &HttpsFetch::sendRequest);
    connect(socket_, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError>& errors) { sslErrors_ = errors; });
    connect(socket_, &QSslSocket::readyRead, this, &HttpsFetch::readArrived);
    connect(socket_, &QSslSocket::disconnected, this, &HttpsFetch::closed);
    connect(socket_, &QSslSocket::errorOccurred, this, &HttpsFetch::socketFailed);
    socket_->connectToHostEncrypted(url.host(QUrl::FullyEncoded), quint16(url.port(kHttpsPort)));
}

void HttpsFetch::dropSocket() {
    if (socket_) {
        // Disconnecting first keeps the signals abort() can emit from reaching this object.
        // deleteLater() is needed because this may run inside one of the socket's own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_.clear();
    }
}

void HttpsFetch::sendRequest() {
    // Separates a failure to connect from one during the answer; closed() and socketFailed()
    // depend on it.
    encrypted_ = true;
    // The bytes as published, so that their length and digest are checked as sent.
    socket_->write("GET " + RequestTarget(url_) + " HTTP/1.1\r\nHost: " + HostHeader(url_) +
                   "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

void HttpsFetch::readArrived() {
    // socket_ is tested each time because handling a piece can drop it. Reading in pieces lets
    // readyRead() go out between them, so the body can be taken before more is added.
    while (running_ && socket_ && socket_->bytesAvailable() > 0) {
        answer_->add(socket_->read(kReadPiece));
        if (headTaken_) {
            idleTimer_.start(limits_.idleTimeout);
        }
        if (!takeAnswer()) {
            return;
        }
    }
}

// Returns false when the caller must stop reading: the fetch has ended or a redirect has replaced
// the socket.
bool HttpsFetch::takeAnswer() {
    if (answer_->headComplete() && !headTaken_) {
        headTaken_ = true;
        headerTimer_.stop();
        // Comes before headerReceived(), so a followed redirect is not announced, and before the
        // state is looked at, so a fault in its body does not matter.
        if (redirected()) {
            return false;
        }
        idleTimer_.start(limits_.idleTimeout);
        Q_EMIT headerReceived();
        if (!running_) {
            return false;
        }
    }
    if (headTaken_) {
        // Emitted even when the answer has just completed or failed, so that the last body bytes
        // can be taken before finished().
        Q_EMIT readyRead();
        if (!running_) {
            return false;
        }
    }
    switch (answer_->state()) {
        case HttpAnswer::State::Failed:
            finish(FailureOf(answer_->fault()));
            return false;
        case HttpAnswer::State::Complete:
            finish(Failure::None);
            return false;
        case HttpAnswer::State::Head:
        case HttpAnswer::State::Body:
            break;
    }
    return true;
}

bool HttpsFetch::redirected() {
    const std::optional<QByteArray> location = answer_->header("location");
    // Without a place to go, the status names the answer.
    if (!IsRedirect(answer_->status()) || !location || location->isEmpty()) {
        return false;
    }
    // A relative Location is resolved against the current URL: "/new" keeps its scheme, host and
    // port.
    const QUrl target = url_.resolved(QUrl::fromEncoded(*location));
    if (!target.isValid() || target.scheme() != QLatin1String("https") || target.host().isEmpty()) {
        // A redirect must not lead away from https, as the certificate check would be lost.
        finish(Failure::InsecureRedirect);
    } else if (++redirects_ > kMaxRedirects) {
        finish(Failure::TooManyRedirects);
    } else {
        connectTo(target);
    }
    return true;
}

void HttpsFetch::closed() {
    if (!running_) {
        return;
    }
    // A close before encryption is a failed connection, not a short answer. The two methods cannot
    // call each other endlessly: socketFailed() comes back here only once encrypted_ is set.
    if (!encrypted_) {
        socketFailed();
        return;
    }
    // Bytes may still wait in the socket's buffer. Calling end() before reading them would fail an
    // answer that had arrived whole.
    readArrived();
    if (running_) {
        answer_->end();
        takeAnswer();
    }
}

void HttpsFetch::socketFailed() {
    if (!running_) {
        return;
    }
    // Tested first because a refused certificate also leaves encrypted_ false and would otherwise
    // be reported as Unreachable.
    if (!sslErrors_.isEmpty()) {
        finish(Failure::Untrusted, CertificateFault(sslErrors_, url_.host()));
    } else if (!encrypted_) {
        finish(Failure::Unreachable, Sentence(socket_->errorString()));
    } else if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        closed();
    } else {
        readArrived();
        finish(Failure::EndedEarly);
    }
}

void HttpsFetch::finish(Failure failure, const QString& detail) {
    // Several paths can report the same end, such as an error and then the disconnect; the first
    // one counts.
    if (!running_) {
        return;
    }
    running_ = false;
    failure_ = failure;
    failureDetail_ = detail;
    // Timers and socket are stopped before finished() goes out, so nothing of this fetch is still
    // active when listeners run.
    stop();
    Q_EMIT finished();
}

void HttpsFetch::stop() {
    headerTimer_.stop();
    idleTimer_.stop();
    totalTimer_.stop();
    dropSocket();
}
