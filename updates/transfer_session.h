#pragma once

#include "updates/sha256_hasher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class CurlFetch;
class KLAppUpdaterThread;
class QSaveFile;

// The network work of one updater thread, made inside its run() so that it
// and its replies live on that thread. Emits finished() when the work is over,
// after the thread's completion, or as soon as it was cancelled.
class TransferSession : public QObject {
    Q_OBJECT
  public:
    explicit TransferSession(KLAppUpdaterThread* thread);
    ~TransferSession() override;

    void start();
    // Stops a running fetch and removes what was written (on this thread).
    Q_INVOKABLE void abort();

  Q_SIGNALS:
    void finished();

  private:
    enum class Stage { Page, Digest, File, Done };

    // Fetches the address; the whole fetch is bounded when it reads into memory.
    void get(const QUrl& url, int64_t cap, std::chrono::milliseconds idleTimeout);
    void headerArrived();
    void readArrived();
    void fetchFinished();
    // Why the fetch failed, in a sentence for the user.
    QString fetchFailureReason() const;
    QString noHeaderReason() const;
    // What the running fetch fetches, as a failure names it.
    QString subject() const;
    void readIntoMemory();
    bool readIntoFile();
    bool startFile();
    void pageDone();
    void fileDone();
    // Ends the transfer and removes what was written.
    void stop();
    void fail(const QString& reason);
    // Reports the bytes so far, at most every 50 ms; the last count always follows.
    void reportProgress();
    void flushProgress();
    // The completion for this session; NO (and the work stopped) after a cancel.
    bool claim();
    // Only after claim().
    void succeed();
    void end();

    KLAppUpdaterThread* thread_;
    CurlFetch* fetch_ = nullptr;
    Stage stage_ = Stage::Page;
    QUrl url_;
    // Of the running fetch.
    int64_t cap_ = 0;
    std::chrono::milliseconds idleTimeout_{0};
    QByteArray memory_;
    // Download mode.
    QString fileName_;
    QString filePath_;
    std::optional<QByteArray> digest_;
    std::unique_ptr<QSaveFile> file_;
    Sha256Hasher hash_;
    std::optional<int64_t> declaredLength_;
    int64_t received_ = 0;
    int64_t reported_ = -1;
    QTimer progressTimer_;
};
