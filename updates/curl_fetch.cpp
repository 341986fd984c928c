/*
 * Carries out an HTTPS request inside Qt's event loop, without a thread of its own. libcurl names
 * the sockets and the timer it wants watched, and their signals lead back into it through act().
 * During that call the header and body callbacks store the answer and emit headerReceived() and
 * readyRead(); afterwards settle() looks for the end, transferDone() turns libcurl's result into a
 * Failure, and finish() emits finished(). libcurl's handles must not be freed while it is calling
 * back, so depth_ marks such a call and release() leaves them to settle().
 */
#include "updates/curl_fetch.h"

#include "platform/base/bundle_info.h"
#include "updates/certificate_fault.h"
#include "updates/proxy_fault.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSocketNotifier>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include <locale.h>
#include <string.h>

// The read and write notifiers of one socket libcurl asked to have watched.
class SocketWatch {
  public:
    SocketWatch(int socket, QObject* owner, std::function<void(int events)> ready)
        : read_(socket, QSocketNotifier::Read), write_(socket, QSocketNotifier::Write) {
        QObject::connect(&read_, &QSocketNotifier::activated, owner, [ready] { ready(CURL_CSELECT_IN); });
        QObject::connect(&write_, &QSocketNotifier::activated, owner, [ready] { ready(CURL_CSELECT_OUT); });
    }
    // Sets both notifiers on every call, so CURL_POLL_NONE switches the two off; retire() relies
    // on that.
    void want(int what) {
        read_.setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        write_.setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    }

  private:
    QSocketNotifier read_;
    QSocketNotifier write_;
};

namespace {

// libcurl's read buffer: large pieces keep a fast download cheap.
constexpr long kBufferSize = 256 * 1024;

void InitialiseCurl() {
    static std::once_flag once;
    // Fetches may be made on several threads, and the global set-up must run once, before the
    // first handle.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QMutex& TrustMutex() {
    // Never deleted, so a thread still running while the program's statics are destroyed can lock
    // it. It guards ExtraTrust().
    static QMutex* mutex = new QMutex;
    return *mutex;
}

QByteArray& ExtraTrust() {
    static QByteArray* pem = new QByteArray;
    return *pem;
}

// A 302 with a Location is a step on the way; a 304 without one is the final answer.
bool IsRedirect(long status, bool hasLocation) {
    // libcurl follows every 3xx answer that names a place to go.
    return hasLocation && status >= 300 && status < 400;
}

bool IsInterim(long status) {
    // A 101 nobody asked for is the answer itself, as every well-kept client reads it.
    return status >= 100 && status < 200 && status != 101;
}

QString Sentence(const QString& text) {
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// The system's words for the error, in English like every sentence around them,
// whatever language the user's locale speaks.
QString ErrorText(int error) {
    // Made once and kept. Should it fail, strerror() answers in the current locale instead.
    static const locale_t english = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return QString::fromLocal8Bit(english ? strerror_l(error, english) : std::strerror(error));
}

QByteArray UserAgent() {
    return QByteArray(bundle::kName) + '/' + bundle::kVersion;
}

}  // namespace

CurlFetch::CurlFetch(QObject* parent) : QObject(parent) {
    InitialiseCurl();
    for (QTimer* timer : {&curlTimer_, &headerTimer_, &idleTimer_}) {
        timer->setSingleShot(true);
    }
    connect(&curlTimer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    connect(&headerTimer_, &QTimer::timeout, this, [this] { finish(Failure::NoHeaderInTime); });
    connect(&idleTimer_, &QTimer::timeout, this, [this] { finish(Failure::Silent); });
}

CurlFetch::~CurlFetch() {
    // From here on the callbacks refuse data and finish() emits nothing.
    running_ = false;
    // No later settle() will free the handles, so release() must not put it off.
    depth_ = 0;
    release();
    retired_.clear();
}

// The certificates add up for the whole process and count for the connections secured after the
// call.
void CurlFetch::trustAlso(const QByteArray& pem) {
    QMutexLocker lock(&TrustMutex());
    ExtraTrust() += pem;
}

void CurlFetch::start(const QUrl& url, const Limits& limits) {
    limits_ = limits;
    url_ = url;
    running_ = true;
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    configure(url);
    headerTimer_.start(limits.headerTimeout);
    // Nothing is sent yet: libcurl asks for a timer through onTimer(), and its firing makes the
    // first act() from the event loop. The callbacks must therefore be set before this line.
    curl_multi_add_handle(multi_, easy_);
}

void CurlFetch::configure(const QUrl& url) {
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlFetch::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlFetch::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    const QByteArray address = url.toEncoded();
    // libcurl copies string options, so the local address may go when this method returns.
    curl_easy_setopt(easy_, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect to plain HTTP ends with CURLE_UNSUPPORTED_PROTOCOL, which transferDone() reports
    // as InsecureRedirect.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    // The option call is variadic and converts nothing: numbers must be passed as exactly long, or
    // as curl_off_t for the large options.
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    // This is the lowest version accepted, not the only one.
    curl_easy_setopt(easy_, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // One request per connection, so that nothing is ever sent twice.
    curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    // Signals belong to the whole process, so libcurl must not use them for its time-outs on a
    // thread.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // A name lookup that hangs (a resolver that never answers) is left to end on its own thread:
    // neither an abort nor a time-out waits for it.
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, UserAgent().constData());
    // A proxy's answer to the tunnel is no answer of the server's: its status is read apart.
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The bytes as published, so that their length and digest are checked as sent.
    requestHeaders_ = curl_slist_append(nullptr, "Accept-Encoding: identity");
    // Unlike strings, the list is not copied: it has to live as long as the handle, and release()
    // frees it.
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(requestHeaders_));
    // A declared length over the cap ends the fetch before its body.
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.bodyCap));
    // Without a total limit a long download may go on as long as bytes keep coming: only the
    // header and idle timers bound it.
    if (limits_.totalTimeout) {
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(limits_.totalTimeout->count()));
    }
    // A member, because libcurl writes to it during the transfer and transferDone() searches it
    // for telling words.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlFetch::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlFetch::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &CurlFetch::onSslContext);
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, this);
}

// Ends the fetch without finished(). Called from a slot while libcurl is calling back, it leaves
// the handles to settle().
void CurlFetch::abort() {
    running_ = false;
    release();
}

QByteArray CurlFetch::takeBody() {
    // bodyBytes_ is left alone, so the cap counts the whole body and not just what still waits to
    // be taken.
    return std::exchange(body_, QByteArray());
}

int CurlFetch::onSslContext(CURL*, void* context, void*) {
    QMutexLocker lock(&TrustMutex());
    const QByteArray& pem = ExtraTrust();
    if (pem.isEmpty()) {
        return CURLE_OK;
    }
    // The store still belongs to the context and must not be freed here. The certificates join the
    // authorities already in it.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    // The loop ends when no further certificate can be read, normally at the end of the text.
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        // The store holds a reference of its own, so this one is given back.
        X509_free(certificate);
    }
    BIO_free(bio);
    return CURLE_OK;
}

size_t CurlFetch::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* fetch = static_cast<CurlFetch*>(self);
    const size_t length = size * count;
    // Any count other than the length tells libcurl to end the transfer. The line is not copied,
    // so it is valid only during this call.
    return fetch->takeHeaderLine(QByteArray::fromRawData(data, qsizetype(length))) ? length : 0;
}

bool CurlFetch::takeHeaderLine(const QByteArray& line) {
    if (!running_) {
        return false;
    }
    // Counts the lines of interim answers too; only a followed redirect sets the sum back to 0.
    headerBytes_ += line.size();
    if (headerBytes_ > kMaxHeaderBytes) {
        failFromCallback(Failure::HeaderTooLarge);
        return false;
    }
    if (line.startsWith("HTTP/")) {
        // A status line starts a new answer, so the Location of the one before no longer counts.
        redirecting_ = false;
    } else if (line.size() > 9 && qstrnicmp(line.constData(), "location:", 9) == 0) {
        redirecting_ = !line.mid(9).trimmed().isEmpty();
    }
    // The empty line ends a head. Once the final head is taken, lines that follow the body count
    // towards the bound but start nothing.
    if (!headTaken_ && (line == "\r\n" || line == "\n")) {
        headComplete();
    }
    // Read again, because a slot of headerReceived() may have aborted the fetch.
    return running_;
}

void CurlFetch::headComplete() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    // An interim answer such as 100 is passed over, and the header deadline keeps running for the
    // real one.
    if (IsInterim(status)) {
        return;
    }
    // Read for redirects too, so url_ names the latest address even if the next step fails.
    readAnswerUrl();
    if (IsRedirect(status, redirecting_)) {
        // The next request's header has a bound and a deadline of its own.
        headerBytes_ = 0;
        headerTimer_.start(limits_.headerTimeout);
        return;
    }
    headTaken_ = true;
    status_ = int(status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl gives -1 when the server declared no length, as with a chunked body.
    declaredLength_ = length >= 0 ? std::optional<int64_t>(length) : std::nullopt;
    char* type = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type);
    // Copied, because the text belongs to the handle and goes with it.
    contentType_ = type ? QByteArray(type) : QByteArray();
    headerTimer_.stop();
    // From the final head on, silence is what counts: the pieces of the body start this timer
    // anew.
    idleTimer_.start(limits_.idleTimeout);
    Q_EMIT headerReceived();
}

size_t CurlFetch::onBody(char* data, size_t size, size_t count, void* self) {
    auto* fetch = static_cast<CurlFetch*>(self);
    const size_t length = size * count;
    return fetch->takeBodyPiece(data, length) ? length : 0;
}

bool CurlFetch::takeBodyPiece(const char* data, size_t size) {
    if (!running_) {
        return false;
    }
    // A body can arrive before an empty line was seen; its head is then taken now, so
    // headerReceived() still comes before readyRead().
    if (!headTaken_) {
        headComplete();
        if (!running_) {
            return false;
        }
    }
    // Tested before the piece is kept: with a cap of 100 and 90 received, 10 more fit and 11 fail.
    // This also bounds bodies whose length was never declared.
    if (bodyBytes_ + int64_t(size) > limits_.bodyCap) {
        failFromCallback(Failure::TooLarge);
        return false;
    }
    bodyBytes_ += int64_t(size);
    body_.append(data, qsizetype(size));
    idleTimer_.start(limits_.idleTimeout);
    Q_EMIT readyRead();
    return running_;
}

int CurlFetch::onSocket(CURL*, int socket, int what, void* self, void*) {
    static_cast<CurlFetch*>(self)->watchSocket(socket, what);
    return 0;
}

void CurlFetch::watchSocket(int socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        // Taken out of the table at once, since the system may give the same number to the next
        // socket.
        if (SocketWatch* watch = watches_.take(socket)) {
            retire(watch);
        }
        return;
    }
    // The look-up adds an empty entry for a new socket; a known one keeps its watch and only
    // changes what it waits for.
    SocketWatch*& watch = watches_[socket];
    if (!watch) {
        watch = new SocketWatch(socket, this, [this, socket](int events) { act(socket, events); });
    }
    watch->want(what);
}

int CurlFetch::onTimer(CURLM*, long milliseconds, void* self) {
    QTimer& timer = static_cast<CurlFetch*>(self)->curlTimer_;
    if (milliseconds < 0) {
        timer.stop();
    } else {
        // Even 0 milliseconds fires from the event loop and not from here, as libcurl must not be
        // entered again from its own callback.
        timer.start(int(milliseconds));
    }
    return 0;
}

void CurlFetch::act(int socket, int events) {
    retired_.clear();
    // A late event may arrive after release() has freed the handles.
    if (!multi_) {
        return;
    }
    int running = 0;
    // While this is above 0, release() only stops the timers.
    ++depth_;
    curl_multi_socket_action(multi_, socket, events, &running);
    --depth_;
    // Back at the outermost call, so the handles may now be freed.
    settle();
}

void CurlFetch::settle() {
    // A slot aborted the fetch during the call, and release() had to leave the handles until now.
    if (!running_) {
        release();
        return;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) {
            transferDone(message->data.result);
            // The handles are gone by now, so the loop must not ask for another message.
            return;
        }
    }
}

void CurlFetch::readAnswerUrl() {
    char* address = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address) {
        url_ = QUrl::fromEncoded(QByteArray(address));
    }
}

void CurlFetch::transferDone(int code) {
    // Read while the handle still exists; the messages below name the host that was reached last.
    readAnswerUrl();
    const auto result = CURLcode(code);
    // A callback that refuses data makes libcurl report a general error, so the reason noted there
    // goes first.
    if (ownFailure_ != Failure::None) {
        finish(ownFailure_);
        return;
    }
    // Asked before the switch, because several of its codes would blame the server for what the
    // proxy did.
    if (proxyFailed(result)) {
        return;
    }
    // A chunk that can't be read fails under several codes, each with these words.
    if (result != CURLE_OK && std::strstr(errorText_, "chunk")) {
        finish(Failure::NotHttp);
        return;
    }
    switch (result) {
        case CURLE_OK:
            // libcurl takes a head cut off after its status line for a whole one.
            finish(headTaken_ ? Failure::None : Failure::EndedEarly);
            return;
        case CURLE_PEER_FAILED_VERIFICATION: {
            long verify = 0;
            curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verify);
            // libcurl checks the name itself, after OpenSSL's verify result.
            const bool otherName = std::strstr(errorText_, "subject name") != nullptr;
            finish(Failure::Untrusted, CertificateFault(verify, otherName, url_.host()));
            return;
        }
        case CURLE_OPERATION_TIMEDOUT:
            // With no total limit set, the time-out is taken as one of connecting, so no header
            // can have come.
            finish(limits_.totalTimeout ? Failure::TooSlow : Failure::NoHeaderInTime);
            return;
        case CURLE_GOT_NOTHING:
            finish(Failure::EmptyReply);
            return;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            // Since a redirect resets headerBytes_, this asks whether the last server sent
            // anything at all.
            finish(headerBytes_ + bodyBytes_ > 0 ? Failure::EndedEarly : Failure::EmptyReply);
            return;
        case CURLE_OUT_OF_MEMORY:
            // libcurl's own bound on one header line, past ours in all.
            finish(headTaken_ ? Failure::NotHttp : Failure::HeaderTooLarge);
            return;
        case CURLE_WEIRD_SERVER_REPLY:
            finish(std::strstr(errorText_, "Content-Length") ? Failure::InvalidLength : Failure::NotHttp);
            return;
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            finish(Failure::NotHttp);
            return;
        case CURLE_FILESIZE_EXCEEDED:
            declaredOversize();
            return;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // Where a redirect pointed, or an answer from before HTTP/1.0.
            finish(redirecting_ ? Failure::InsecureRedirect : Failure::NotHttp);
            return;
        case CURLE_URL_MALFORMAT:
            finish(Failure::UnusableAddress);
            return;
        case CURLE_TOO_MANY_REDIRECTS:
            finish(Failure::TooManyRedirects);
            return;
        case CURLE_COULDNT_CONNECT: {
            long error = 0;
            curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &error);
            // Without a system error number, libcurl's general text for the code has to do.
            const QString why = Sentence(error != 0 ? ErrorText(int(error))
                                                    : QString::fromLatin1(curl_easy_strerror(result)));
            const std::optional<QString> proxy = UnreachedProxy(errorText_, url_.host(), url_.port(443));
            finish(
                Failure::Unreachable,
                proxy ? QStringLiteral("the connection to the proxy %1 failed: %2").arg(*proxy, why) : why);
            return;
        }
        case CURLE_SSL_CONNECT_ERROR:
            // A server that speaks no TLS, or none this program accepts: OpenSSL's words mean nothing to a
            // user.
            finish(Failure::Unreachable,
                   QStringLiteral("no secure (HTTPS) connection could be made with it."));
            return;
        case CURLE_COULDNT_RESOLVE_HOST:
            finish(Failure::Unreachable, QStringLiteral("its name can't be found."));
            return;
        default:
            break;
    }
    const QString detail = errorText_[0] != '\0' ? QString::fromUtf8(errorText_)
                                                 : QString::fromLatin1(curl_easy_strerror(result));
    finish(Failure::Unreachable, Sentence(detail));
}

// True means that finish() has already run and the handles are freed, so the caller has to return
// at once.
bool CurlFetch::proxyFailed(int code) {
    const auto result = CURLcode(code);
    const auto errorSays = [this](const char* words) {
        return std::strncmp(errorText_, words, std::strlen(words)) == 0;
    };
    // Stays 0 when no proxy answered a request for a tunnel.
    long proxyStatus = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    // Stays 0 until the TLS handshake is complete, which shows below whether the connection ended
    // before that.
    curl_off_t secured = 0;
    curl_easy_getinfo(easy_, CURLINFO_APPCONNECT_TIME_T, &secured);
    // 407 / 100 is 4, a refusal; any status from 200 to 299 opens the tunnel.
    if (proxyStatus != 0 && proxyStatus / 100 != 2) {
        finish(Failure::Unreachable, ProxyRefusal(proxyStatus));
    } else if (result == CURLE_COULDNT_RESOLVE_PROXY) {
        // libcurl says so too of a value it can't read as a proxy's address.
        if (errorSays("Could not resolve proxy")) {
            finish(Failure::Unreachable, UnfoundProxyText());
        } else {
            finish(Failure::UnusableProxy, UnusableProxyText(false));
        }
    } else if (result == CURLE_COULDNT_CONNECT && errorSays("Unsupported proxy")) {
        finish(Failure::UnusableProxy, UnusableProxyText(true));
    } else if (proxyStatus == 0 && (secured == 0 || errorSays("Proxy CONNECT")) &&
               (result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING)) {
        // Only the request for a tunnel goes out unsecured: the proxy ended the connection before answering.
        finish(Failure::Unreachable,
               QStringLiteral("the proxy %1 closed the connection without answering.").arg(connectedPeer()));
    } else if (proxyStatus != 0 && result == CURLE_SSL_CONNECT_ERROR) {
        finish(Failure::Unreachable,
               QStringLiteral("no secure (HTTPS) connection could be made with it through the proxy %1.")
                   .arg(connectedPeer()));
    } else {
        return false;
    }
    return true;
}

QString CurlFetch::connectedPeer() const {
    char* address = nullptr;
    long port = 0;
    curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &address);
    curl_easy_getinfo(easy_, CURLINFO_PRIMARY_PORT, &port);
    const QString host = QString::fromLatin1(address ? address : "");
    // An IPv6 address has colons of its own; the brackets keep the port apart from it.
    return (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host) +
           QStringLiteral(":%1").arg(port);
}

void CurlFetch::declaredOversize() {
    // The status names the answer first: the body of an error page is not what was asked for.
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    // For a 404, headComplete() records the status and emits headerReceived() before the size is
    // reported. If a slot aborts there, finish() below does nothing.
    if (status != 200 && !IsRedirect(status, redirecting_)) {
        headComplete();
    }
    finish(Failure::DeclaredTooLarge);
}

void CurlFetch::failFromCallback(Failure failure) {
    // The first reason is kept. It is only noted: the callback then refuses its data, libcurl ends
    // the transfer, and transferDone() reports it.
    if (ownFailure_ == Failure::None) {
        ownFailure_ = failure;
    }
}

void CurlFetch::finish(Failure failure, const QString& detail) {
    if (!running_) {
        return;
    }
    // Cleared before the signal, so that finished() is emitted at most once for a start.
    running_ = false;
    failure_ = failure;
    failureDetail_ = detail;
    // Freed before the signal; the status, address and failure are members and can still be read
    // by its receivers.
    release();
    Q_EMIT finished();
}

void CurlFetch::release() {
    headerTimer_.stop();
    idleTimer_.stop();
    curlTimer_.stop();
    // Called back from libcurl, the handles go once it has returned.
    if (depth_ > 0 || !multi_) {
        return;
    }
    // libcurl asks for this order: the transfer leaves the multi handle, then its own handle goes,
    // then the multi handle. The header list follows once nothing uses it.
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(static_cast<curl_slist*>(requestHeaders_));
    easy_ = nullptr;
    multi_ = nullptr;
    requestHeaders_ = nullptr;
    // libcurl may have had some sockets removed through onSocket() during the clean-up; these are
    // the ones left.
    for (SocketWatch* watch : std::as_const(watches_)) {
        retire(watch);
    }
    watches_.clear();
    // Stopped a second time, because removing the transfer can call onTimer() and start it again.
    curlTimer_.stop();
}

void CurlFetch::retire(SocketWatch* watch) {
    // Its notifier may be the one whose signal is being delivered: it goes at the next call.
    watch->want(CURL_POLL_NONE);
    retired_.emplace_back(watch);
}
