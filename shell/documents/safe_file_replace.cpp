/*
 * Carries out a save in small steps that report failure through errno and KLError. MoveIntoPlace
 * ties them together: KeepBackup gives the old file its backup name, one rename puts the new file
 * in place, and the folder is flushed. The link, copy and rename steps come in through
 * ReplaceSteps, so the same order can be run with other functions. The new file must be written,
 * given its permissions and flushed before MoveIntoPlace is called, which itself flushes only the
 * folder.
 */
#include "shell/documents/safe_file_replace.h"

#include "foundation/files/file_helpers.h"
#include "foundation/files/path_strings.h"
#include "foundation/strings/string_helpers.h"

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

// Reads errno, so nothing that could change it may run between the failed call and this. Returning
// false lets callers write `done || Fail(error)`.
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
        // Drops the file type bits: 0100644 becomes 0644.
        return status.st_mode & 07777;
    }
    return kPrivatePermissions;
}

bool FinishWrittenFile(const QString& path, uint32_t permissions, KLError* error) {
    // A read-only descriptor is enough for both fchmod() and fsync().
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

QString TemporaryPathBeside(const QString& path) {
    const QString name = QLatin1Char('.') + guidString() + QStringLiteral(".tmp");
    return stringByAppendingPathComponent(stringByDeletingLastPathComponent(path), name);
}

bool LinkItem(const QString& from, const QString& to, KLError* error) {
    return link(NativePath(from).constData(), NativePath(to).constData()) == 0 || Fail(error);
}

bool CopyFileItem(const QString& from, const QString& to, KLError* error) {
    const int in = open(NativePath(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return Fail(error);
    }
    struct stat status = {};
    // O_EXCL refuses an existing `to`; the copy stays 0600 until its bytes are in.
    const int out =
        fstat(in, &status) == 0
            ? open(NativePath(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivatePermissions)
            : -1;
    bool copied = out >= 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Zero bytes is the end of the file; a negative count is a read error.
            copied = got == 0;
            break;
        }
        // write() may take only part: of 65536 bytes, 40000 may go first, and the loop then offers
        // the other 25536.
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t put = write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            copied = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    copied = copied && fchmod(out, status.st_mode & 07777) == 0 && fsync(out) == 0;
    const int failure = errno;
    if (out >= 0) {
        close(out);
    }
    close(in);
    if (!copied) {
        // `out` is open only if this call created `to`, so an item that was there before is not
        // unlinked.
        if (out >= 0) {
            unlink(NativePath(to).constData());
        }
        errno = failure;
        return Fail(error);
    }
    return true;
}

bool RenameItem(const QString& from, const QString& to, KLError* error) {
    return std::rename(NativePath(from).constData(), NativePath(to).constData()) == 0 || Fail(error);
}

namespace {

// File systems without hard links answer link(2) with one of these.
bool MeansNoHardLinks(int errorNumber) {
    return errorNumber == EPERM || errorNumber == EXDEV || errorNumber == EMLINK || errorNumber == ENOTSUP ||
           errorNumber == EOPNOTSUPP || errorNumber == ENOSYS;
}

// The backup name gets the file at the destination, replacing an older backup
// in one rename; the destination is not touched.
bool KeepBackup(const QString& destination, const QString& backupPath, const ReplaceSteps& steps,
                KLError* error) {
    // Staged in the backup's own folder, so that one rename can swap it in and an older backup
    // survives until then.
    const QString staging = TemporaryPathBeside(backupPath);
    bool made = steps.link(destination, staging, error);
    // The link's error code decides whether a copy is tried, so `error` must not be null.
    if (!made && MeansNoHardLinks(error->code)) {
        made = steps.copy(destination, staging, error);
    }
    if (made && !steps.rename(staging, backupPath, error)) {
        removeItemAtPath(staging);
        made = false;
    }
    return made;
}

}  // namespace

ReplaceResult MoveIntoPlace(const QString& temporaryPath, const QString& destination,
                            const QString& backupPath, const ReplaceSteps& steps) {
    ReplaceResult result;
    // With nothing at the destination there is nothing to back up, and a backup from an earlier
    // save stays.
    const bool keepBackup = !backupPath.isEmpty() && ItemExistsAtPath(destination);
    if (keepBackup && !KeepBackup(destination, backupPath, steps, &result.error)) {
        result.outcome = ReplaceOutcome::BackupFailed;
        return result;
    }
    if (!steps.rename(temporaryPath, destination, &result.error)) {
        result.outcome = ReplaceOutcome::MoveFailed;
    }
    SyncFolder(stringByDeletingLastPathComponent(destination));
    return result;
}
