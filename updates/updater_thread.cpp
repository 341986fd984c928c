/*
 * Runs one TransferSession per thread inside an event loop and hands its outcome to the main
 * thread. A factory or the news constructor fixes mode, address and limits; run() then publishes
 * the session under sessionMutex_ so that cancel() can reach it. Both sides compete for one atomic
 * claim, and the winner sets the results and emits completed().
 */
#include "updates/updater_thread.h"

#include "updates/live_workers.h"
#include "updates/transfer_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>

#include <mutex>

namespace {

std::mutex& LimitsMutex() {
    // Never deleted, so a thread still running while the process exits finds the mutex intact.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

TransferLimits& CurrentLimits() {
    static TransferLimits* limits = new TransferLimits;
    return *limits;
}

}  // namespace

KLAppUpdaterThread* KLAppUpdaterThread::forCheck(const QString& siteAddress, const QString& runningVersion) {
    auto* thread = new KLAppUpdaterThread(Mode::Check, downloadsPageAddress(siteAddress));
    thread->runningVersion_ = runningVersion;
    return thread;
}

KLAppUpdaterThread* KLAppUpdaterThread::forDownload(const QString& fileAddress) {
    return new KLAppUpdaterThread(Mode::Download, fileAddress);
}

TransferLimits KLAppUpdaterThread::limits() {
    std::lock_guard lock(LimitsMutex());
    return CurrentLimits();
}

void KLAppUpdaterThread::setLimits(const TransferLimits& limits) {
    std::lock_guard lock(LimitsMutex());
    CurrentLimits() = limits;
}

QString KLAppUpdaterThread::downloadsPageAddress(const QString& siteAddress) {
    return siteAddress + QStringLiteral("/downloads");
}

QString KLAppUpdaterThread::newsPageAddress(const QString& siteAddress) {
    return siteAddress + QStringLiteral("/news/index.html");
}

KLAppUpdaterThread::KLAppUpdaterThread(Mode mode, const QString& address)
    : mode_(mode), address_(address), limits_(limits()) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    AddLiveWorker(this);
}

KLAppUpdaterThread::~KLAppUpdaterThread() {
    RemoveLiveWorker(this);
}

void KLAppUpdaterThread::cancel() {
    // Set before the session is looked up: if none is published yet, start() will see the flag.
    cancelled_.store(true);
    if (claimCompletion()) {
        failureReason_ = QStringLiteral("Cancelled.");
        signalCompletion(false);
    }
    QMutexLocker lock(&sessionMutex_);
    if (session_) {
        // Queued, so abort() runs on the worker's thread, where the session lives. The lock keeps
        // run() from destroying the session meanwhile.
        QMetaObject::invokeMethod(session_, "abort", Qt::QueuedConnection);
    }
}

void KLAppUpdaterThread::run() {
    TransferSession session(this);
    {
        QMutexLocker lock(&sessionMutex_);
        session_ = &session;
    }
    QEventLoop loop;
    // start() can emit finished() before exec() is entered, and a direct quit() would then be
    // lost; a queued one waits for the loop.
    connect(&session, &TransferSession::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    session.start();
    loop.exec();
    QMutexLocker lock(&sessionMutex_);
    session_ = nullptr;
}

void KLAppUpdaterThread::signalCompletion(bool success) {
    success_ = success;
    if (!success) {
        downloadPath_.reset();
    }
    Q_EMIT completed();
}

void KLAppUpdaterThread::setProgress(int64_t done, int64_t total) {
    // Total goes first, so a reader that loads the new done count before the total does not pair
    // it with an older total.
    totalLength_.store(total);
    doneLength_.store(done);
    Q_EMIT progressChanged();
}

KLNewsUpdaterThread::KLNewsUpdaterThread(const QString& siteAddress, std::optional<NewsReadingInput> input)
    : KLAppUpdaterThread(Mode::News, newsPageAddress(siteAddress)), input_(std::move(input)) {}

void KLNewsUpdaterThread::readPage(const QByteArray& page, const QByteArray& contentType) {
    if (!input_) {
        return;
    }
    reading_ = ReadNewsPage(page, input_->seen, input_->today, input_->color, contentType);
    if (reading_.news) {
        // Qt lets an object be pushed only from the thread it lives on, so the move has to happen
        // here.
        reading_.news->moveToThread(QCoreApplication::instance()->thread());
    }
}

// `current` is held by reference and compared at delivery, so it must outlive the connections.
void ObserveWorker(KLAppUpdaterThread* worker, QObject* context, const QPointer<KLAppUpdaterThread>& current,
                   std::function<void(KLAppUpdaterThread*)> completed, std::function<void()> progress) {
    const QPointer<KLAppUpdaterThread> guard(worker);
    QObject::connect(worker, &KLAppUpdaterThread::completed, context,
                     [guard, &current, completed = std::move(completed)] {
                         // A deleted worker and a cleared `current` are both null and would
                         // compare equal, hence the first test.
                         if (guard && guard == current) {
                             completed(guard);
                         }
                     });
    if (progress) {
        QObject::connect(worker, &KLAppUpdaterThread::progressChanged, context,
                         [guard, &current, progress = std::move(progress)] {
                             if (guard && guard == current) {
                                 progress();
                             }
                         });
    }
}
