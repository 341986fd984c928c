#pragma once

#include "updates/http_answer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QSslSocket;

// One GET of an HTTPS address over a connection of its own, the server's
// certificate verified, redirects followed to HTTPS addresses only and at
// most kMaxRedirects times. Whatever the server does, the fetch ends and
// holds little: each answer's header is bounded (HttpAnswer), and so are the
// time to a complete header (which header bytes do not extend), the silence
// between body bytes and, when given, the whole fetch.
//
// headerReceived() comes once, for the final answer; readyRead() as its body
// arrives (takeBody()); finished() once, with failure() set or not. Nothing
// comes after abort(). Lives on the thread that made it.
class HttpsFetch : public QObject {
    Q_OBJECT
  public:
    enum class Failure {
        None,
        Unreachable,       // no encrypted connection (failureDetail() says why)
        Untrusted,         // the certificate (failureDetail() says what is wrong with it)
        NotHttp,           // an answer that can't be read as HTTP
        HeaderTooLarge,    // more than HttpAnswer::kMaxHeaderBytes of header
        NoHeaderInTime,    // no complete header within the header time-out
        Silent,            // no body byte within the idle time-out
        TooSlow,           // not done within the whole fetch's time-out
        EndedEarly,        // the connection closed inside the answer
        InvalidLength,     // a "Content-Length" that is no length
        TooLarge,          // a body, declared or sent, over the cap
        InsecureRedirect,  // a redirect to anything but HTTPS
        TooManyRedirects,
    };
    struct Limits {
        int64_t bodyCap = 0;
        std::chrono::milliseconds headerTimeout{0};
        std::chrono::milliseconds idleTimeout{0};
        std::optional<std::chrono::milliseconds> totalTimeout;
    };
    static constexpr int kMaxRedirects = 5;

    explicit HttpsFetch(QObject* parent = nullptr);
    ~HttpsFetch() override;

    void start(const QUrl& url, const Limits& limits);
    void abort();

    // The address of the answer now read (after redirects).
    const QUrl& url() const { return url_; }
    // --- The final answer, after headerReceived()
    int status() const { return answer_->status(); }
    std::optional<int64_t> declaredLength() const { return answer_->declaredLength(); }
    QByteArray takeBody() { return answer_->takeBody(); }
    // --- After finished()
    Failure failure() const { return failure_; }
    // For Unreachable, Qt's sentence; for Untrusted, what is wrong, in plain words.
    const QString& failureDetail() const { return failureDetail_; }
    // The bytes of the answer now read that arrived.
    int64_t bytesReceived() const { return answer_->bytesAdded(); }

  Q_SIGNALS:
    void headerReceived();
    void readyRead();
    void finished();

  private:
    void connectTo(const QUrl& url);
    void dropSocket();
    void sendRequest();
    void readArrived();
    // Acts on what the answer holds now; NO once the fetch ended or went elsewhere.
    bool takeAnswer();
    // YES when the answer redirected the fetch (or failed it for where it pointed).
    bool redirected();
    void closed();
    void socketFailed();
    void finish(Failure failure, const QString& detail = QString());
    void stop();

    Limits limits_;
    QUrl url_;
    QPointer<QSslSocket> socket_;
    std::unique_ptr<HttpAnswer> answer_;
    bool running_ = false;
    bool encrypted_ = false;
    bool headTaken_ = false;
    int redirects_ = 0;
    QList<QSslError> sslErrors_;
    QTimer headerTimer_;
    QTimer idleTimer_;
    QTimer totalTimer_;
    Failure failure_ = Failure::None;
    QString failureDetail_;
};
