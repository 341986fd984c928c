#include "shell/documents/safe_file_replace.h"

#include "foundation/file_helpers.h"
#include "foundation/log_entry.h"
#include "foundation/path_strings.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kPrivatePermissions = 0600;

QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

bool Fail(KLError* error) {
    if (error) {
        *error = KLError::fromErrno(errno);
    }
    return false;
}

}  // namespace

bool IsFolderAtPath(const QString& path) {
    struct stat status = {};
    return !path.isEmpty() && lstat(NativePath(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreatePrivateFile(const QString& path, KLError* error) {
    const int fd =
        open(NativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivatePermissions);
    if (fd < 0) {
        return Fail(error);
    }
    close(fd);
    return true;
}

uint32_t PermissionsForReplacing(const QString& destination) {
    struct stat status = {};
    if (stat(NativePath(destination).constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_mode & 07777;
    }
    return kPrivatePermissions;
}

bool FinishWrittenFile(const QString& path, uint32_t permissions, KLError* error) {
    const int fd = open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error);
    }
    const bool done = fchmod(fd, permissions) == 0 && fsync(fd) == 0;
    const int failure = errno;
    close(fd);
    errno = failure;
    return done || Fail(error);
}

void SyncFolder(const QString& folderPath) {
    const int fd = open(NativePath(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool RenameItem(const QString& from, const QString& to, KLError* error) {
    return std::rename(NativePath(from).constData(), NativePath(to).constData()) == 0 || Fail(error);
}

ReplaceResult MoveIntoPlace(const QString& temporaryPath, const QString& destination,
                            const QString& backupPath, const RenameFunction& rename) {
    ReplaceResult result;
    const bool keepBackup = !backupPath.isEmpty() && ItemExistsAtPath(destination);
    if (keepBackup && !rename(destination, backupPath, &result.error)) {
        result.outcome = ReplaceOutcome::BackupFailed;
        return result;
    }
    if (!rename(temporaryPath, destination, &result.error)) {
        result.outcome = ReplaceOutcome::MoveFailed;
        if (keepBackup) {
            KLError ignored;
            result.backupRestored = rename(backupPath, destination, &ignored);
            if (!result.backupRestored) {
                LogString(QStringLiteral("The old version of %1 stays at %2.").arg(destination, backupPath));
            }
        }
    }
    SyncFolder(stringByDeletingLastPathComponent(destination));
    return result;
}
