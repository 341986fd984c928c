/*
 * Supports the update tests with canned server answers, waits that keep the event loop turning, a
 * runner for download workers, and a fixture. SetUp clears the update settings, starts a fresh
 * HTTPS server, points the site setting at it and replaces the global version string and transfer
 * limits, whose old values TearDown puts back. RunWorker listens to a worker's signals and copies
 * its results out before the worker disappears.
 */
#include "tests/updates/updates_test_support.h"

#include "foundation/environment/kernel.h"
#include "platform/keys/menu_mnemonics.h"
#include "platform/settings/user_defaults.h"
#include "shell/app/support_settings.h"
#include "updates/app_updater.h"
#include "updates/news_updater.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace testing_support {

TestRoute Page(const QByteArray& body, int status) {
    TestRoute route;
    route.status = status;
    route.body = body;
    return route;
}

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

QPushButton* Button(QWidget* pane, const QString& title) {
    // Compares titles without mnemonic marks, searches nested children too and takes the first
    // match. The failure below is not fatal, so the caller still gets a null pointer to deal with.
    for (QPushButton* button : pane->findChildren<QPushButton*>()) {
        if (mnemonics::plainText(button->text()) == title) {
            return button;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so one that already holds passes even with 0
    // milliseconds, and it gets one more look after the last round of events.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void DeliverPostedWork() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Keeps the pointer, not a copy of the name, so the name must outlive the object, as a string
// literal does.
ScopedVariable::ScopedVariable(const char* name, const QByteArray& value) : name_(name) {
    qputenv(name, value);
}

ScopedVariable::~ScopedVariable() {
    qunsetenv(name_);
}

WorkerOutcome RunWorker(KLAppUpdaterThread* worker) {
    WorkerOutcome outcome;
    // As receiver, context brings both lambdas onto this thread. Declared after outcome, it is
    // destroyed first, which disconnects them before the variable they write to goes.
    QObject context;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context, [&outcome, worker] {
        ++outcome.completions;
        outcome.completed = true;
        outcome.success = worker->wasSuccessful();
        outcome.downloadPath = worker->downloadPath();
        outcome.version = worker->versionPath();
        outcome.page = worker->page();
        outcome.reason = worker->failureReason();
        outcome.doneLength = worker->doneLength();
        outcome.totalLength = worker->totalLength();
    });
    QObject::connect(worker, &KLAppUpdaterThread::progressChanged, &context,
                     [&outcome] { ++outcome.progressReports; });
    // Nothing here deletes the worker: the wait counts on it deleting itself, which clears this
    // pointer. The caller must not touch the worker afterwards.
    const QPointer<KLAppUpdaterThread> alive(worker);
    worker->start();
    EXPECT_TRUE(WaitUntil([&] { return outcome.completed && !alive; }));
    // Nothing more arrives once the thread is gone.
    QCoreApplication::processEvents();
    return outcome;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void UpdatesTest::SetUp() {
    // No automatic check that another test turned on starts behind this one's back.
    for (const char* key :
         {kAutoUpdateKey, kAutoUpdateMonthlyKey, kAutoNewsCheckKey, kLastNewsCheckKey, kLastNewsDateKey}) {
        KLUserDefaults::shared().remove(QString::fromLatin1(key));
    }
    KLUserDefaults::standard().remove(QString::fromLatin1(kLastUpdateCheckKey));
    server_ = std::make_unique<HttpsTestServer>();
    pointSiteAt(*server_);
    savedVersion_ = g_appVersionString;
    g_appVersionString = QStringLiteral("1.0.0");
    savedLimits_ = KLAppUpdaterThread::limits();
    TransferLimits limits;
    // Generous, so a loaded machine never turns a slow answer into a
    // timeout; the cases about timeouts shorten them.
    limits.pageTimeout = std::chrono::milliseconds(15000);
    limits.downloadTimeout = std::chrono::milliseconds(15000);
    limits.headerTimeout = std::chrono::milliseconds(15000);
    KLAppUpdaterThread::setLimits(limits);
    // The first call removes a folder and the second a plain file at the same path, so a test
    // starts without a Downloads entry.
    QDir(downloadsFolder()).removeRecursively();
    QFile::remove(downloadsFolder());
    for (const QString& name : FilesIn(temporaryFolder())) {
        QFile::remove(QDir(temporaryFolder()).filePath(name));
    }
}

void UpdatesTest::TearDown() {
    g_appVersionString = savedVersion_;
    KLAppUpdaterThread::setLimits(savedLimits_);
    KLUserDefaults::standard().remove(QString::fromLatin1(kWebSiteKey));
    server_.reset();
}

// Changes the limits for the whole process, so call it after SetUp, which would overwrite them;
// TearDown undoes it.
void UseShortTransferTimeouts() {
    TransferLimits limits = KLAppUpdaterThread::limits();
    limits.pageTimeout = std::chrono::milliseconds(1500);
    limits.downloadTimeout = std::chrono::milliseconds(1500);
    limits.headerTimeout = std::chrono::milliseconds(1500);
    KLAppUpdaterThread::setLimits(limits);
}

QString UpdatesTest::downloadsFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString UpdatesTest::temporaryFolder() const {
    return QDir::tempPath();
}

void UpdatesTest::pointSiteAt(const HttpsTestServer& server) {
    KLUserDefaults::standard().setValue(QString::fromLatin1(kWebSiteKey), server.baseAddress());
}

}  // namespace testing_support
