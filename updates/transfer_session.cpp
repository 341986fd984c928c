#include "updates/transfer_session.h"

#include "foundation/files/file_helpers.h"
#include "foundation/logging/log_entry.h"
#include "platform/bundle_info.h"
#include "updates/download_checks.h"
#include "updates/updater_thread.h"
#include "updates/version_check.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace {

constexpr int kMaxRedirects = 5;
constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr int64_t kDigestCap = 4096;
// Replies hold at most this much unread, so a fast server cannot fill memory.
constexpr qint64 kReadBufferSize = 1024 * 1024;

QNetworkRequest MakeRequest(const QUrl& url, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    // Redirects only to HTTPS, and not for ever.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(int(timeout.count()));
    // The bytes as published, so that their length and digest are checked as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

int StatusCode(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString StatusText(int status) {
    return QStringLiteral("The server answered with status %1.").arg(status);
}

// The site a failed request asked, as the user set it or the default.
QString SiteText(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// No answer could be asked for: the host, the connection, its encryption or
// a proxy failed (Qt numbers these errors, and only these, below 200).
bool IsConnectionError(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Qt's text of an error, ending as a sentence.
QString Sentence(const QString& text) {
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

QString SizeText(int64_t bytes) {
    if (bytes < 1048576) {
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    }
    return QStringLiteral("%1 MB").arg(bytes / 1048576);
}

QString SecondsText(std::chrono::milliseconds time) {
    const double seconds = double(time.count()) / 1000.0;
    return seconds == 1.0 ? QStringLiteral("1 second")
                          : QStringLiteral("%1 seconds").arg(QString::number(seconds, 'g', 4));
}

}  // namespace

TransferSession::TransferSession(KLAppUpdaterThread* thread, QNetworkAccessManager* manager)
    : thread_(thread), manager_(manager) {
    // A fast transfer would otherwise queue thousands of redraws of one bar.
    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, &TransferSession::flushProgress);
}

TransferSession::~TransferSession() {
    if (file_) {
        file_->cancelWriting();
    }
}

void TransferSession::start() {
    if (thread_->cancelled_.load()) {
        end();
        return;
    }
    const TransferLimits& limits = thread_->limits_;
    url_ = QUrl(thread_->address_);
    if (thread_->mode_ != KLAppUpdaterThread::Mode::Download) {
        stage_ = Stage::Page;
        cap_ = limits.pageCap;
        get(url_, limits.pageTimeout);
        return;
    }
    fileName_ = url_.fileName();
    const QString folder = PathForUserFolder(kDownloadsFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        LogString(QStringLiteral("Can't find or create download folder"));
        fail(QStringLiteral("The Downloads folder can't be found or created."));
        return;
    }
    UniqueNameRecord record;
    record.folderPath = folder;
    const QFileInfo name(fileName_);
    UniqueName(name.completeBaseName(), name.suffix(), &record);
    filePath_ = record.path;
    stage_ = Stage::Digest;
    cap_ = kDigestCap;
    QUrl digestUrl = url_;
    digestUrl.setPath(url_.path() + QStringLiteral(".sha256"));
    get(digestUrl, limits.pageTimeout);
}

void TransferSession::abort() {
    if (stage_ == Stage::Done) {
        return;
    }
    stop();
    if (reply_) {
        reply_->abort();
    }
    end();
}

void TransferSession::stop() {
    stage_ = Stage::Done;
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
    if (reply_) {
        // Not aborted here: the reply goes with the network access when the
        // thread ends, and aborting it from its own signal reports a second error.
        reply_->disconnect(this);
    }
}

void TransferSession::get(const QUrl& url, std::chrono::milliseconds timeout) {
    if (url.scheme() != QLatin1String("https")) {
        fail(QStringLiteral("Only secure (HTTPS) addresses are used."));
        return;
    }
    memory_.clear();
    timeout_ = timeout;
    if (reply_) {
        reply_->deleteLater();
    }
    reply_ = manager_->get(MakeRequest(url, timeout));
    reply_->setReadBufferSize(kReadBufferSize);
    connect(reply_, &QNetworkReply::readyRead, this, &TransferSession::readArrived);
    connect(reply_, &QNetworkReply::finished, this, &TransferSession::replyFinished);
}

void TransferSession::readArrived() {
    if (stage_ == Stage::Done || !statusAccepted()) {
        return;
    }
    if (stage_ == Stage::File) {
        readIntoFile();
    } else {
        readIntoMemory();
    }
}

bool TransferSession::statusAccepted() {
    const int status = StatusCode(reply_);
    if (status == 200) {
        return true;
    }
    fail(StatusText(status));
    return false;
}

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

void TransferSession::failTooLarge(int64_t cap) {
    fail(QStringLiteral("The server sent more than %1 for %2.").arg(SizeText(cap), subject()));
}

bool TransferSession::readIntoMemory() {
    if (memory_.size() + reply_->bytesAvailable() > cap_) {
        failTooLarge(cap_);
        return false;
    }
    memory_ += reply_->readAll();
    return true;
}

bool TransferSession::startFile() {
    const TransferLimits& limits = thread_->limits_;
    if (reply_->hasRawHeader("Content-Length")) {
        declaredLength_ = DeclaredLength(reply_->rawHeader("Content-Length"), limits.downloadCap);
        if (!declaredLength_) {
            fail(QStringLiteral("The server declared an invalid length, or one over %1.")
                     .arg(SizeText(limits.downloadCap)));
            return false;
        }
    }
    thread_->setProgress(0, declaredLength_.value_or(0));
    file_ = std::make_unique<QSaveFile>(filePath_);
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("The file can't be written in the Downloads folder: %1.")
                 .arg(file_->errorString()));
        return false;
    }
    return true;
}

bool TransferSession::readIntoFile() {
    if (!file_ && !startFile()) {
        return false;
    }
    const QByteArray data = reply_->readAll();
    received_ += data.size();
    const int64_t limit = declaredLength_.value_or(thread_->limits_.downloadCap);
    if (received_ > limit) {
        if (declaredLength_) {
            fail(QStringLiteral("The server sent more than it declared."));
        } else {
            failTooLarge(limit);
        }
        return false;
    }
    hash_.addData(data);
    if (file_->write(data) != data.size()) {
        fail(QStringLiteral("The file can't be written: %1.").arg(file_->errorString()));
        return false;
    }
    reportProgress();
    return true;
}

void TransferSession::reportProgress() {
    if (!progressTimer_.isActive()) {
        flushProgress();
    }
}

void TransferSession::flushProgress() {
    if (reported_ == received_ || stage_ == Stage::Done) {
        return;
    }
    reported_ = received_;
    thread_->setProgress(received_, declaredLength_.value_or(0));
    progressTimer_.start();
}

void TransferSession::replyFinished() {
    if (stage_ == Stage::Done) {
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        fail(replyFailureReason());
        return;
    }
    if (!statusAccepted()) {
        return;
    }
    if (stage_ == Stage::File) {
        fileDone();
        return;
    }
    if (readIntoMemory()) {
        pageDone();
    }
}

QString TransferSession::replyFailureReason() const {
    // A failure is named the same whatever was asked for: a page, a digest or the file.
    if (const int status = StatusCode(reply_); status >= 400) {
        return StatusText(status);
    }
    switch (reply_->error()) {
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("The download ended early.");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("Only secure (HTTPS) addresses are used.");
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("The server redirected the request more than %1 times.").arg(kMaxRedirects);
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            return timeoutReason();
        default:
            break;
    }
    // Which site was asked: a refused setting is replaced by the default one.
    const QString site = SiteText(reply_->url());
    const QString error = Sentence(reply_->errorString());
    if (IsConnectionError(reply_->error())) {
        return QStringLiteral("The server at %1 can't be reached: %2").arg(site, error);
    }
    return QStringLiteral("The server at %1 sent an answer that can't be read: %2").arg(site, error);
}

QString TransferSession::timeoutReason() const {
    // A cancel disconnects the reply before aborting it, so a cancelled reply
    // seen here is one that the transfer time-out stopped.
    const int64_t arrived = (stage_ == Stage::File ? received_ : memory_.size()) + reply_->bytesAvailable();
    if (arrived > 0) {
        return QStringLiteral("The server stopped sending for %1.").arg(SecondsText(timeout_));
    }
    return QStringLiteral("The server at %1 did not answer within %2.")
        .arg(SiteText(reply_->url()), SecondsText(timeout_));
}

void TransferSession::pageDone() {
    if (stage_ == Stage::Digest) {
        digest_ = PublishedDigest(memory_, fileName_);
        if (!digest_) {
            fail(QStringLiteral("The digest published for %1 is not a SHA-256 digest of it.").arg(fileName_));
            return;
        }
        stage_ = Stage::File;
        get(url_, thread_->limits_.downloadTimeout);
        return;
    }
    if (thread_->mode_ == KLAppUpdaterThread::Mode::News) {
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
        if (result.newerFileName) {
            thread_->downloadPath_ = url_.toString() + QLatin1Char('/') + *result.newerFileName;
        }
        succeed();
    }
}

void TransferSession::fileDone() {
    if (!readIntoFile()) {
        return;
    }
    flushProgress();
    if (declaredLength_ && received_ != *declaredLength_) {
        fail(QStringLiteral("The download ended early."));
        return;
    }
    if (hash_.result() != *digest_) {
        fail(QStringLiteral("The file's SHA-256 digest is not the one published for it."));
        return;
    }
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
        thread_->failureReason_ = QStringLiteral("The file can't be written: %1.").arg(error);
        LogString(QStringLiteral("Download %1 failed: %2").arg(url_.toString(), thread_->failureReason_));
    }
    thread_->signalCompletion(committed);
    end();
}

void TransferSession::fail(const QString& reason) {
    if (stage_ == Stage::Done) {
        return;
    }
    stop();
    if (thread_->claimCompletion()) {
        const QString address = reply_ ? reply_->url().toString() : url_.toString();
        LogString(QStringLiteral("Download %1 failed: %2").arg(address, reason));
        thread_->failureReason_ = reason;
        thread_->signalCompletion(false);
    }
    end();
}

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
