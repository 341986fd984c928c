#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

typedef void CURL;
typedef void CURLM;

class SocketWatch;

// One GET of an HTTPS address on libcurl, run by the event loop of the thread
// that made it. The server's certificate is verified against the system's
// store, redirects are followed to HTTPS addresses only and at most
// kMaxRedirects times, and proxies come from the environment as curl reads
// them. Whatever the server does, the fetch ends and holds little: each
// answer's header is bounded (kMaxHeaderBytes, interim answers and trailers
// included), and so are the time to a complete header (which header bytes do
// not extend), the silence between body bytes, the body (declared and sent)
// and, when given, the whole fetch.
//
// headerReceived() comes once, for the final answer; readyRead() as its body
// arrives (takeBody()); finished() once, with failure() set or not. Nothing
// comes after abort(), which may be called from a slot of any of them, and
// which returns at once whatever the fetch waits for, a name lookup included.
class CurlFetch : public QObject {
    Q_OBJECT
  public:
    enum class Failure {
        None,
        Unreachable,       // no connection (failureDetail() says why)
        Untrusted,         // the certificate (failureDetail() says what is wrong with it)
        NotHttp,           // an answer that can't be read as HTTP
        HeaderTooLarge,    // more than kMaxHeaderBytes of header
        NoHeaderInTime,    // no complete header within the header time-out
        Silent,            // no body byte within the idle time-out
        TooSlow,           // not done within the whole fetch's time-out
        EmptyReply,        // the connection closed before any answer
        EndedEarly,        // the connection closed inside the answer
        InvalidLength,     // a "Content-Length" that is no length
        DeclaredTooLarge,  // a declared length over the cap
        TooLarge,          // more body sent than the cap
        InsecureRedirect,  // a redirect to anything but HTTPS
        UnusableAddress,   // an address that can't be used (a port out of range, say)
        UnusableProxy,     // a proxy setting that can't be used (failureDetail() names it and says why)
        TooManyRedirects,
    };
    struct Limits {
        int64_t bodyCap = 0;
        std::chrono::milliseconds headerTimeout{0};
        std::chrono::milliseconds idleTimeout{0};
        std::optional<std::chrono::milliseconds> totalTimeout;
    };
    static constexpr int kMaxRedirects = 5;
    static constexpr int64_t kMaxHeaderBytes = 64 * 1024;

    explicit CurlFetch(QObject* parent = nullptr);
    ~CurlFetch() override;

    void start(const QUrl& url, const Limits& limits);
    void abort();

    // The address of the answer now read (after redirects).
    const QUrl& url() const { return url_; }
    // --- The final answer, after headerReceived()
    int status() const { return status_; }
    std::optional<int64_t> declaredLength() const { return declaredLength_; }
    // Its "Content-Type", empty when it has none.
    const QByteArray& contentType() const { return contentType_; }
    QByteArray takeBody();
    // --- After finished()
    Failure failure() const { return failure_; }
    // For Unreachable, why in a sentence; for Untrusted, what is wrong, in plain words; for
    // UnusableProxy, the setting and why, to follow "The proxy setting ".
    const QString& failureDetail() const { return failureDetail_; }
    // The bytes of the answer now read that arrived, header and body.
    int64_t bytesReceived() const { return headerBytes_ + bodyBytes_; }
    // The failure came on an address a redirect gave.
    bool redirected() const { return redirecting_; }

    // Authorities trusted besides the system's store, as PEM (a test server's own).
    static void trustAlso(const QByteArray& pem);

  Q_SIGNALS:
    void headerReceived();
    void readyRead();
    void finished();

  private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onSocket(CURL* easy, int socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long milliseconds, void* self);
    static int onSslContext(CURL* easy, void* context, void* self);

    void configure(const QUrl& url);
    // YES while the header line may be kept.
    bool takeHeaderLine(const QByteArray& line);
    void headComplete();
    bool takeBodyPiece(const char* data, size_t size);
    void watchSocket(int socket, int what);
    void act(int socket, int events);
    void settle();
    void transferDone(int code);
    // Finishes the fetch when the proxy or its setting failed it; NO otherwise.
    bool proxyFailed(int code);
    // The address and port of the last connection: the proxy's, when one is used.
    QString connectedPeer() const;
    void readAnswerUrl();
    void declaredOversize();
    // Fails the fetch with a reason of our own once libcurl gives up on it.
    void failFromCallback(Failure failure);
    void finish(Failure failure, const QString& detail = QString());
    void release();
    void retire(SocketWatch* watch);

    Limits limits_;
    QUrl url_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    void* requestHeaders_ = nullptr;
    QHash<int, SocketWatch*> watches_;
    std::vector<std::unique_ptr<SocketWatch>> retired_;
    char errorText_[256] = {};
    // Inside a call into libcurl, whose handles are not released there.
    int depth_ = 0;
    bool running_ = false;
    bool headTaken_ = false;
    bool redirecting_ = false;
    int status_ = 0;
    std::optional<int64_t> declaredLength_;
    QByteArray contentType_;
    int64_t headerBytes_ = 0;
    int64_t bodyBytes_ = 0;
    QByteArray body_;
    Failure ownFailure_ = Failure::None;
    QTimer curlTimer_;
    QTimer headerTimer_;
    QTimer idleTimer_;
    Failure failure_ = Failure::None;
    QString failureDetail_;
};
