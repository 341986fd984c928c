#include "foundation/log_files/logger.h"

#include "foundation/files/file_reader_writer.h"
#include "foundation/log_files/log_file_writing.h"
#include "platform/base/bundle_info.h"
#include "platform/base/kl_error.h"
#include "platform/base/linux_paths.h"
#include "platform/base/system_log.h"
#include "platform/files/own_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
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

// "; it belongs to root" where the file, or the folder it is to be made in,
// is another user's: what a root run of an older version left, say.
QString OtherOwnerNote(const QString& path) {
    struct stat status = {};
    const bool found = stat(QFile::encodeName(path).constData(), &status) == 0;
    if (!found && stat(QFile::encodeName(QFileInfo(path).path()).constData(), &status) != 0) {
        return {};
    }
    if (status.st_uid == geteuid()) {
        return {};
    }
    return QStringLiteral("; %1 belongs to %2")
        .arg(found ? QStringLiteral("it") : QStringLiteral("its folder"), UserName(status.st_uid));
}

// Why the log's file can't be opened, in the words of its folder's user.
QString ReasonNotOpened(int error, int extraFlags) {
    if (error == ELOOP && (extraFlags & O_NOFOLLOW) != 0) {
        return QStringLiteral("it is a symbolic link, and a log written for another user goes through none");
    }
    // A named pipe nothing reads from, or a device, answers so.
    if (error == ENXIO || error == ENODEV) {
        return QStringLiteral("it is not a file");
    }
    return KLError::fromErrno(error).failureReason;
}

// Private to this user, and in another user's home theirs, so that their
// own runs write it too: the log may hold paths and document names.
bool CreateFileIfMissing(const QString& path, const OwnFilesOwner& owner, int extraFlags, QString* failure) {
    // Without O_NONBLOCK a named pipe there would hold the launch until
    // something read from it.
    int descriptor = OpenOwnFile(path, owner, O_WRONLY | O_NOCTTY | O_NONBLOCK | extraFlags, 0600);
    int error = errno;
    struct stat status = {};
    if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(descriptor);
        descriptor = -1;
        error = ENXIO;
    }
    if (descriptor < 0) {
        *failure = QStringLiteral("\"%1\" can't be opened (%2)%3")
                       .arg(path, ReasonNotOpened(error, extraFlags),
                            error == EACCES ? OtherOwnerNote(path) : QString());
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
        WriteToSystemLog(message);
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
    const QString folder = linux_paths::LogsFolder();
    const OwnFilesOwner owner = OwnerOfOwnFiles(folder);
    // Root writing another user's log goes through no link of theirs: it
    // would append where they like.
    const int extraFlags = owner.user == geteuid() ? 0 : O_NOFOLLOW;
    QString failure;
    if (!MakeOwnFolders(folder, owner, 0700, &failure) || !IsOwnersFolder(folder, owner, &failure) ||
        !CreateFileIfMissing(path, owner, extraFlags, &failure)) {
        tellUnwritable(failure);
        return false;
    }
    writer_ = KLFileReaderWriter::create(path, nullptr, extraFlags);
    if (!writer_) {
        tellUnwritable(QStringLiteral("\"%1\" can't be opened for writing").arg(path));
        return false;
    }
    hookShutDown();
    return true;
}

// Once for each failure, where the user may see it: a log folder a root run
// of an older version left as root's, say, is no one's to put right but
// theirs.
void KLLogger::tellUnwritable(const QString& failure) {
    if (failure == toldFailure_) {
        return;
    }
    toldFailure_ = failure;
    const QString message = QStringLiteral("%1 can't write its log: %2. Its messages go to the system log.")
                                .arg(QString::fromUtf8(bundle::kName), failure);
    std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    WriteToSystemLog(message);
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
