#pragma once

#include "updates/app_version.h"
#include "updates/news_text.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class TransferSession;

// Time-outs and size caps of the transfers.
struct TransferLimits {
    // Without any body byte arriving.
    std::chrono::milliseconds pageTimeout{30000};
    std::chrono::milliseconds downloadTimeout{600000};
    // From each request to its answer's complete header, however the header trickles.
    std::chrono::milliseconds headerTimeout{30000};
    // The whole fetch of a page or digest, however slowly its bytes come.
    std::chrono::milliseconds checkTimeout{120000};
    int64_t pageCap = 2 * 1024 * 1024;
    int64_t downloadCap = 512 * 1024 * 1024;
};

// One HTTPS transfer on a thread of its own, with its own network access
// made inside run(). Check mode reads the downloads page into memory and looks
// for a newer version; download mode saves a file into the Downloads folder,
// keeping it only when it is complete and its SHA-256 equals the digest
// published beside it (FILE.sha256); news mode reads the news page into memory.
//
// completed() is emitted exactly once, from whichever thread ends the work
// (cancel() too); the results below are set before it and fixed after it.
// progressChanged() reports the bytes of a download as they arrive, at
// most every 50 ms and once more when they stop. Made,
// started and cancelled on the main thread; it deletes itself when run() ends
// once it was started, and a cancelled one removes what it wrote. Every one
// is known to the live-worker registry until it goes.
class KLAppUpdaterThread : public QThread {
    Q_OBJECT
  public:
    enum class Mode { Check, Download, News };

    // Check mode: the downloads page of the site, compared with the running
    // version's text.
    static KLAppUpdaterThread* forCheck(const QString& siteAddress, const QString& runningVersion);
    // Download mode: the file at the address (on the downloads page), saved
    // under its own name made unique in the Downloads folder.
    static KLAppUpdaterThread* forDownload(const QString& fileAddress);

    // The limits of transfers started from now on (tests shorten them).
    static TransferLimits limits();
    static void setLimits(const TransferLimits& limits);

    ~KLAppUpdaterThread() override;

    Mode mode() const { return mode_; }
    bool checkRequest() const { return mode_ == Mode::Check; }

    // Stops the transfer; the work ends as failed unless it had already ended.
    void cancel();

    // --- Results, valid after completed()
    bool wasSuccessful() const { return success_; }
    // Check: the newer version's address, or nothing when the page offers
    // nothing newer. Download: the saved file's path.
    const std::optional<QString>& downloadPath() const { return downloadPath_; }
    // Check: the best version offered.
    const AppVersion& versionPath() const { return downloadVersion_; }
    // News: the page.
    const QByteArray& page() const { return page_; }
    // Why it failed, in a sentence for the user.
    const QString& failureReason() const { return failureReason_; }

    // --- Progress, readable at any time
    int64_t doneLength() const { return doneLength_.load(); }
    int64_t totalLength() const { return totalLength_.load(); }

    // The downloads page and news page of a site.
    static QString downloadsPageAddress(const QString& siteAddress);
    static QString newsPageAddress(const QString& siteAddress);

  Q_SIGNALS:
    void completed();
    void progressChanged();

  protected:
    KLAppUpdaterThread(Mode mode, const QString& address);
    void run() override;
    // Called on the worker's own thread with a fetched news page and the
    // "Content-Type" it came with, before the work completes.
    virtual void readPage(const QByteArray& page, const QByteArray& contentType) {}

  private:
    friend class TransferSession;

    // The one completion: YES for the caller that may report it.
    bool claimCompletion() { return !completionClaimed_.exchange(true); }
    // Sets the results and announces them; only after claimCompletion().
    void signalCompletion(bool success);
    void setProgress(int64_t done, int64_t total);

    Mode mode_;
    QString address_;
    QString runningVersion_;
    TransferLimits limits_;

    std::atomic<bool> completionClaimed_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<int64_t> doneLength_{0};
    std::atomic<int64_t> totalLength_{0};
    QMutex sessionMutex_;
    TransferSession* session_ = nullptr;  // guarded by sessionMutex_

    bool success_ = false;
    std::optional<QString> downloadPath_;
    AppVersion downloadVersion_;
    QByteArray page_;
    QString failureReason_;
};

// What the news check knows before it fetches.
struct NewsReadingInput {
    NewsSeen seen;
    DayIndex today = 0;
    QColor color;
};

// The news page fetched into memory and, given the input, read there too, so
// that no page, however made, holds up the main thread.
class KLNewsUpdaterThread : public KLAppUpdaterThread {
    Q_OBJECT
  public:
    explicit KLNewsUpdaterThread(const QString& siteAddress, std::optional<NewsReadingInput> input = {});

    // The page as read, after a successful completion; its document belongs
    // to the main thread.
    NewsReading takeReading() { return std::move(reading_); }

  protected:
    void readPage(const QByteArray& page, const QByteArray& contentType) override;

  private:
    std::optional<NewsReadingInput> input_;
    NewsReading reading_;
};

// Calls completed (with the worker) and progress on the context's thread
// while the worker is still `current`, so that a worker that was dropped or
// cancelled reports nothing.
void ObserveWorker(KLAppUpdaterThread* worker, QObject* context, const QPointer<KLAppUpdaterThread>& current,
                   std::function<void(KLAppUpdaterThread*)> completed, std::function<void()> progress = {});
