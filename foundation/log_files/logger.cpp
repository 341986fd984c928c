#include "foundation/log_files/logger.h"

#include "foundation/files/file_reader_writer.h"
#include "foundation/log_files/log_file_writing.h"
#include "platform/base/bundle_info.h"
#include "platform/base/linux_paths.h"
#include "platform/base/system_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Set while this thread writes a message: what the logger's own work logs
// (an allocation or size failure) must not reenter it.
thread_local bool t_writingMessage = false;

class WritingScope {
  public:
    WritingScope() { t_writingMessage = true; }
    ~WritingScope() { t_writingMessage = false; }
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;
};

// QDate counts in the Gregorian calendar, as g_calendar does.
QString LinePrefix(const QDateTime& now) {
    const QDate date = now.date();
    const QTime time = now.time();
    return QString::asprintf("%d-%02d-%02d %02d:%02d:%02d ", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second()) +
           QString::fromLatin1(bundle::kIdentifier) + QLatin1Char(' ');
}

// Private to this user: the log may hold paths and document names.
bool CreateFileIfMissing(const QString& path) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

}  // namespace

KLLogger& KLLogger::sharedInstance() {
    static KLLogger* logger = new KLLogger;
    return *logger;
}

KLLogger::KLLogger() = default;

QString KLLogger::logFilePath() {
    return linux_paths::LogsFolder() + QLatin1Char('/') + QString::fromLatin1(bundle::kIdentifier) +
           QStringLiteral(".log");
}

void KLLogger::logString(const QString& message) {
    if (t_writingMessage) {
        return;
    }
    WritingScope writing;
    std::lock_guard lock(mutex_);
    if (!writer_ && !openLogFile()) {
        return;
    }
    // Another copy of the program may have written since: work from the
    // real size, under its lock.
    const bool locked = writer_->acquireFileLock();
    writeMessage(message);
    if (locked) {
        writer_->releaseFileLock();
    }
}

void KLLogger::shutDown() {
    std::lock_guard lock(mutex_);
    writer_.reset();
}

bool KLLogger::openLogFile() {
    const QString path = logFilePath();
    if (!QDir().mkpath(linux_paths::LogsFolder()) || !CreateFileIfMissing(path)) {
        return false;
    }
    writer_ = KLFileReaderWriter::create(path);
    if (!writer_) {
        return false;
    }
    hookShutDown();
    return true;
}

void KLLogger::hookShutDown() {
    QCoreApplication* app = QCoreApplication::instance();
    if (shutDownHooked_ || !app) {
        return;
    }
    // Runs on the main thread as the application quits.
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { sharedInstance().shutDown(); });
    shutDownHooked_ = true;
}

void KLLogger::writeMessage(const QString& message) {
    const uint64_t size = writer_->actualFileSize();
    if (size >= kSizeCap && !ShortenLogFile(*writer_, size)) {
        WriteToSystemLog(message);
        return;
    }
    appendLine(message);
}

void KLLogger::appendLine(const QString& message) {
    const uint64_t lineStart = writer_->fileSize();
    const bool written = AppendStringToLogFile(*writer_, LinePrefix(QDateTime::currentDateTime())) &&
                         AppendStringToLogFile(*writer_, message) &&
                         writer_->writeData("\n", 1, writer_->fileSize());
    if (!written) {
        // No half line: the next message must start on a line of its own.
        writer_->truncateToLength(lineStart);
        return;
    }
    writer_->sync();
}
