/*
 * Carries one transfer through its stages, driven by the signals of one CurlFetch at a time. Check
 * and news modes fetch a page into memory and finish in pageDone(); a download first fetches the
 * digest, then the file, which goes to disk and into the hash piece by piece until fileDone()
 * compares the two. Done is the final stage, and handlers that find it do nothing more. Whoever
 * wins claimCompletion() on the thread, this session or a cancel, reports the outcome, and results
 * are written only after that claim. Each ending emits finished(), which lets the thread's run()
 * return.
 */
#include "updates/transfer_session.h"

#include "foundation/files/file_helpers.h"
#include "foundation/logging/log_entry.h"
#include "platform/base/bundle_info.h"
#include "updates/curl_fetch.h"
#include "updates/download_checks.h"
#include "updates/updater_thread.h"
#include "updates/version_check.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr int64_t kDigestCap = 4096;

QString StatusText(int status) {
    return QStringLiteral("The server answered with status %1.").arg(status);
}

// The site a failed request asked, as the user set it or the default.
QString SiteText(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// The address as the log names it: the log is sent to support, a password never.
QString LoggedAddress(const QUrl& url) {
    return url.toString(QUrl::RemovePassword);
}

// Whole units, rounded down: 1536 bytes read "1 KB", 1048575 read "1023 KB" and 2097152 read "2
// MB".
QString SizeText(int64_t bytes) {
    if (bytes < 1048576) {
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    }
    return QStringLiteral("%1 MB").arg(bytes / 1048576);
}

// Four significant digits without trailing zeros: 1500 ms reads "1.5 seconds" and 30000 ms "30
// seconds".
QString SecondsText(std::chrono::milliseconds time) {
    const double seconds = double(time.count()) / 1000.0;
    return seconds == 1.0 ? QStringLiteral("1 second")
                          : QStringLiteral("%1 seconds").arg(QString::number(seconds, 'g', 4));
}

}  // namespace

TransferSession::TransferSession(KLAppUpdaterThread* thread) : thread_(thread) {
    // A fast transfer would otherwise queue thousands of redraws of one bar.
    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, &TransferSession::flushProgress);
}

TransferSession::~TransferSession() {
    // A file still held here was never committed, since fileDone() lets go of it right after the
    // commit.
    if (file_) {
        file_->cancelWriting();
    }
}

void TransferSession::start() {
    // A cancel that came before run() published the session found nothing to abort. It set this
    // flag first, so it is seen here; a later cancel queues abort() instead.
    if (thread_->cancelled_.load()) {
        end();
        return;
    }
    const TransferLimits& limits = thread_->limits_;
    url_ = QUrl(thread_->address_);
    if (thread_->mode_ != KLAppUpdaterThread::Mode::Download) {
        stage_ = Stage::Page;
        get(url_, limits.pageCap, limits.pageTimeout);
        return;
    }
    fileName_ = url_.fileName();
    const QString folder = PathForUserFolder(kDownloadsFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        LogString(QStringLiteral("Can't find or create download folder"));
        fail(QStringLiteral("The Downloads folder can't be found or created."));
        return;
    }
    // The saved name may differ from the published one, so fileName_ keeps the latter for the
    // digest lookup and the messages. The name is only known to be free now, which is why
    // fileDone() looks again.
    UniqueNameRecord record;
    record.folderPath = folder;
    const QFileInfo name(fileName_);
    UniqueName(name.completeBaseName(), name.suffix(), &record);
    filePath_ = record.path;
    stage_ = Stage::Digest;
    // The suffix goes on the path rather than on the whole address, so a query stays behind it:
    // "app.zip?a=1" becomes "app.zip.sha256?a=1".
    QUrl digestUrl = url_;
    digestUrl.setPath(url_.path() + QStringLiteral(".sha256"));
    get(digestUrl, kDigestCap, limits.pageTimeout);
}

// Reports no completion, because the cancel that leads here has already claimed and signalled it.
// The call can arrive after the work has ended, and then finished() must not be emitted again.
void TransferSession::abort() {
    if (stage_ == Stage::Done) {
        return;
    }
    stop();
    end();
}

void TransferSession::stop() {
    // Set before the fetch is aborted, so that a signal it may still emit finds handlers with
    // nothing left to do.
    stage_ = Stage::Done;
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
    if (fetch_) {
        // Nothing more is read: the connection closes now.
        fetch_->abort();
    }
}

// The caller sets stage_ first: it decides here whether the whole fetch is bounded, and later
// where the arriving bytes go.
void TransferSession::get(const QUrl& url, int64_t cap, std::chrono::milliseconds idleTimeout) {
    if (url.scheme() != QLatin1String("https")) {
        fail(QStringLiteral("Only secure (HTTPS) addresses are used."));
        return;
    }
    memory_.clear();
    cap_ = cap;
    idleTimeout_ = idleTimeout;
    if (fetch_) {
        // Deleted later, not now: pageDone() starts the file's fetch from within the finished()
        // signal of the digest's, and a sender must outlive its own signal.
        fetch_->deleteLater();
    }
    const TransferLimits& limits = thread_->limits_;
    CurlFetch::Limits bounds;
    bounds.bodyCap = cap;
    bounds.headerTimeout = limits.headerTimeout;
    bounds.idleTimeout = idleTimeout;
    // A large file may rightly take longer than any fixed total, so only the header and idle
    // time-outs and the cap bound it.
    if (stage_ != Stage::File) {
        bounds.totalTimeout = limits.checkTimeout;
    }
    fetch_ = new CurlFetch(this);
    connect(fetch_, &CurlFetch::headerReceived, this, &TransferSession::headerArrived);
    connect(fetch_, &CurlFetch::readyRead, this, &TransferSession::readArrived);
    connect(fetch_, &CurlFetch::finished, this, &TransferSession::fetchFinished);
    fetch_->start(url, bounds);
}

void TransferSession::headerArrived() {
    // Every answer but 200 is named by its status, whatever it holds.
    if (const int status = fetch_->status(); status != 200) {
        fail(StatusText(status));
    } else if (stage_ == Stage::File) {
        // Opening the file at the header makes an unwritable folder end the transfer before the
        // body is read. The result can be ignored, as startFile() has called fail() itself.
        startFile();
    }
}

void TransferSession::readArrived() {
    if (stage_ == Stage::File) {
        readIntoFile();
    } else if (stage_ != Stage::Done) {
        readIntoMemory();
    }
}

// Depends on stage_, so a reason must be built before fail() moves to Done. After that a page
// would be named by fileName_, which is empty outside download mode.
QString TransferSession::subject() const {
    switch (stage_) {
        case Stage::Page:
            return thread_->mode_ == KLAppUpdaterThread::Mode::News ? QStringLiteral("the news page")
                                                                    : QStringLiteral("the downloads page");
        case Stage::Digest:
            return QStringLiteral("the digest of %1").arg(fileName_);
        case Stage::File:
        case Stage::Done:
            break;
    }
    return fileName_;
}

void TransferSession::readIntoMemory() {
    // The fetch holds the body to its cap.
    memory_ += fetch_->takeBody();
}

bool TransferSession::startFile() {
    declaredLength_ = fetch_->declaredLength();
    // A total of 0 stands for a length the server did not declare.
    thread_->setProgress(0, declaredLength_.value_or(0));
    file_ = std::make_unique<QSaveFile>(filePath_);
    // QSaveFile writes to a temporary file and renames it on commit. With the fallback off, open()
    // fails where that can't be done, so an unfinished download never appears under filePath_.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("The file can't be written in the Downloads folder: %1.")
                 .arg(file_->errorString()));
        return false;
    }
    return true;
}

// False means that fail() has already run and file_ is gone, so a caller may only return.
bool TransferSession::readIntoFile() {
    if (!file_ && !startFile()) {
        return false;
    }
    // The fetch holds the body to its declared length and the cap.
    const QByteArray data = fetch_->takeBody();
    received_ += data.size();
    hash_.addData(data);
    // A short write counts as a failure just as an error does, since the file would no longer
    // match the bytes that were hashed.
    if (file_->write(data) != data.size()) {
        fail(QStringLiteral("The file can't be written: %1.").arg(file_->errorString()));
        return false;
    }
    reportProgress();
    return true;
}

// The first piece is reported at once and starts the timer; later ones only add to received_ until
// it fires. Pieces at 0, 10 and 20 ms thus give one report at 0 and one at about 50 ms with the
// sum.
void TransferSession::reportProgress() {
    if (!progressTimer_.isActive()) {
        flushProgress();
    }
}

void TransferSession::flushProgress() {
    // With nothing new the timer is not started again, so the next piece is reported at once. As
    // reported_ starts at -1, even a count of 0 is reported once.
    if (reported_ == received_ || stage_ == Stage::Done) {
        return;
    }
    reported_ = received_;
    thread_->setProgress(received_, declaredLength_.value_or(0));
    progressTimer_.start();
}

void TransferSession::fetchFinished() {
    if (stage_ == Stage::Done) {
        return;
    }
    if (fetch_->failure() != CurlFetch::Failure::None) {
        // The reason is complete before fail() runs, while stage_ still tells what was being
        // fetched.
        fail(fetchFailureReason());
    } else if (stage_ == Stage::File) {
        fileDone();
    } else {
        // Takes what the fetch still holds since the last readArrived(), so that pageDone() sees
        // the whole body.
        readIntoMemory();
        pageDone();
    }
}

QString TransferSession::fetchFailureReason() const {
    // A failure is named the same whatever was asked for: a page, a digest or the file.
    // Which site was asked: a refused setting is replaced by the default one.
    const QString site = SiteText(fetch_->url());
    switch (fetch_->failure()) {
        case CurlFetch::Failure::Unreachable:
            return QStringLiteral("The server at %1 can't be reached: %2").arg(site, fetch_->failureDetail());
        case CurlFetch::Failure::Untrusted:
            return QStringLiteral("The server at %1 was reached, but its certificate is not trusted: %2")
                .arg(site, fetch_->failureDetail());
        case CurlFetch::Failure::NotHttp:
            return QStringLiteral("The server at %1 sent an answer that can't be read.").arg(site);
        case CurlFetch::Failure::HeaderTooLarge:
            return QStringLiteral("The server sent more than %1 of headers for %2.")
                .arg(SizeText(CurlFetch::kMaxHeaderBytes), subject());
        case CurlFetch::Failure::NoHeaderInTime:
            return noHeaderReason();
        case CurlFetch::Failure::Silent:
            // The limit that get() kept for this fetch, because pages and files are allowed
            // different silences.
            return QStringLiteral("The server stopped sending for %1.").arg(SecondsText(idleTimeout_));
        case CurlFetch::Failure::TooSlow:
            return QStringLiteral("The server did not send all of %1 within %2.")
                .arg(subject(), SecondsText(thread_->limits_.checkTimeout));
        case CurlFetch::Failure::EmptyReply:
            return QStringLiteral("The server at %1 closed the connection without answering for %2.")
                .arg(site, subject());
        case CurlFetch::Failure::EndedEarly:
            return QStringLiteral("The server at %1 closed the connection before all of %2 came.")
                .arg(site, subject());
        case CurlFetch::Failure::InvalidLength:
            return QStringLiteral("The server declared an invalid length for %1.").arg(subject());
        case CurlFetch::Failure::DeclaredTooLarge:
            return QStringLiteral("The server declared more than %1 for %2.").arg(SizeText(cap_), subject());
        case CurlFetch::Failure::TooLarge:
            return QStringLiteral("The server sent more than %1 for %2.").arg(SizeText(cap_), subject());
        case CurlFetch::Failure::InsecureRedirect:
            return QStringLiteral("Only secure (HTTPS) addresses are used.");
        case CurlFetch::Failure::UnusableAddress:
            return fetch_->redirected()
                       ? QStringLiteral(
                             "The server at %1 redirected the request to an address that can't be used.")
                             .arg(site)
                       : QStringLiteral("The address %1 can't be used.").arg(fetch_->url().toString());
        case CurlFetch::Failure::UnusableProxy:
            return QStringLiteral("The proxy setting %1").arg(fetch_->failureDetail());
        case CurlFetch::Failure::TooManyRedirects:
            return QStringLiteral("The server redirected the request more than %1 times.")
                .arg(CurlFetch::kMaxRedirects);
        case CurlFetch::Failure::None:
            break;
    }
    return QString();
}

QString TransferSession::noHeaderReason() const {
    const QString site = SiteText(fetch_->url());
    const QString time = SecondsText(thread_->limits_.headerTimeout);
    // Some bytes mean that a header was begun but not completed, which is a different trouble from
    // a server that stayed silent.
    if (fetch_->bytesReceived() > 0) {
        return QStringLiteral("The server at %1 did not send a whole header for %2 within %3.")
            .arg(site, subject(), time);
    }
    return QStringLiteral("The server at %1 did not answer within %2.").arg(site, time);
}

void TransferSession::pageDone() {
    if (stage_ == Stage::Digest) {
        digest_ = PublishedDigest(memory_, fileName_);
        if (!digest_) {
            fail(QStringLiteral("The digest published for %1 is not a SHA-256 digest of it.").arg(fileName_));
            return;
        }
        // Changed before get(), which then sets no total time-out, and the handlers send the body
        // to the file.
        stage_ = Stage::File;
        get(url_, thread_->limits_.downloadCap, thread_->limits_.downloadTimeout);
        return;
    }
    if (thread_->mode_ == KLAppUpdaterThread::Mode::News) {
        thread_->readPage(memory_, fetch_->contentType());
        // The page is read before the claim, so a cancel during a long reading still wins. page_
        // waits for the claim because completed() may already be out, and results are fixed from
        // then on.
        if (claim()) {
            thread_->page_ = memory_;
            succeed();
        }
        return;
    }
    const std::optional<AppVersion> running = ParseRunningVersion(thread_->runningVersion_);
    if (!running) {
        LogString(
            QStringLiteral("Can't check for updates: the running version \"%1\" is not a version number.")
                .arg(thread_->runningVersion_));
        fail(QStringLiteral("This copy's version (\"%1\") can't be compared.").arg(thread_->runningVersion_));
        return;
    }
    const VersionCheckResult result =
        CheckForNewVersion(memory_, QString::fromLatin1(bundle::kProductKey), *running);
    if (!result.success) {
        fail(result.failureReason);
        return;
    }
    if (claim()) {
        thread_->downloadVersion_ = result.bestVersion;
        // Success without a path means that nothing newer is offered. Otherwise the name is put
        // under the page's address: "/downloads" and "app.zip" give "/downloads/app.zip".
        if (result.newerFileName) {
            thread_->downloadPath_ = url_.toString() + QLatin1Char('/') + *result.newerFileName;
        }
        succeed();
    }
}

void TransferSession::fileDone() {
    // Takes the last bytes before the digest is closed, and creates the file if none is open yet.
    if (!readIntoFile()) {
        return;
    }
    flushProgress();
    if (hash_.result() != *digest_) {
        fail(QStringLiteral("The file's SHA-256 digest is not the one published for it."));
        return;
    }
    // The name was chosen before the download began, and commit() would replace a file that has
    // taken it since.
    if (ItemExistsAtPath(filePath_)) {
        fail(QStringLiteral("Another file named %1 appeared in the Downloads folder.")
                 .arg(QFileInfo(filePath_).fileName()));
        return;
    }
    // Claimed before the commit, so a cancel that comes now leaves no file.
    if (!claim()) {
        return;
    }
    const bool committed = file_->commit();
    const QString error = file_->errorString();
    file_.reset();
    stage_ = Stage::Done;
    if (committed) {
        thread_->downloadPath_ = filePath_;
    } else {
        // The completion is claimed by now, so fail() would lose its own claim and report nothing;
        // the failure is signalled here instead.
        thread_->failureReason_ = QStringLiteral("The file can't be written: %1.").arg(error);
        LogString(QStringLiteral("Download %1 failed: %2").arg(LoggedAddress(url_), thread_->failureReason_));
    }
    thread_->signalCompletion(committed);
    end();
}

void TransferSession::fail(const QString& reason) {
    if (stage_ == Stage::Done) {
        return;
    }
    stop();
    // A lost claim means that a cancel has already reported, so the reason is dropped, but
    // finished() must still go out or run() would never return.
    if (thread_->claimCompletion()) {
        const QString address = LoggedAddress(fetch_ ? fetch_->url() : url_);
        LogString(QStringLiteral("Download %1 failed: %2").arg(address, reason));
        thread_->failureReason_ = reason;
        thread_->signalCompletion(false);
    }
    end();
}

// On false the session has already been stopped and finished() emitted, so the caller just
// returns.
bool TransferSession::claim() {
    if (thread_->claimCompletion()) {
        return true;
    }
    abort();  // cancelled meanwhile
    return false;
}

void TransferSession::succeed() {
    stage_ = Stage::Done;
    thread_->signalCompletion(true);
    end();
}

void TransferSession::end() {
    Q_EMIT finished();
}
