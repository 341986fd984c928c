#include "platform/files/safe_file_replace.h"

#include "platform/files/file_ownership.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kPrivatePermissions = 0600;
// Leaves room for the dot, the GUID and ".tmp" within a name of 255 bytes.
constexpr qsizetype kLongestNamePart = 200;
constexpr qsizetype kGuidLength = 36;
const QString kTemporaryExtension = QStringLiteral(".tmp");

QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

bool Fail(KLError* error) {
    if (error) {
        *error = KLError::fromErrno(errno);
    }
    return false;
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).path();
}

// The name in the folder of the path.
QString PathBeside(const QString& path, const QString& name) {
    const QString folder = FolderOf(path);
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool ItemExistsAtPath(const QString& path) {
    struct stat status = {};
    return !path.isEmpty() && lstat(NativePath(path).constData(), &status) == 0;
}

}  // namespace

bool IsFolderAtPath(const QString& path) {
    struct stat status = {};
    return !path.isEmpty() && lstat(NativePath(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenPrivateFile(const QString& path, KLError* error) {
    const int fd =
        open(NativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivatePermissions);
    if (fd < 0) {
        Fail(error);
    }
    return fd;
}

bool CreatePrivateFile(const QString& path, KLError* error) {
    const int fd = OpenPrivateFile(path, error);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

uint32_t PermissionsUnderUmask(uint32_t permissions) {
    // Read, not set and set back: umask(2) would change it for every thread
    // meanwhile.
    QFile status(QStringLiteral("/proc/self/status"));
    uint32_t mask = 022;
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool read = false;
                const uint32_t value = line.mid(6).trimmed().toUInt(&read, 8);
                mask = read ? value : mask;
                break;
            }
        }
    }
    return permissions & ~mask;
}

bool FinishWrittenDescriptor(int descriptor, uint32_t permissions, KLError* error) {
    return (fchmod(descriptor, permissions) == 0 && fsync(descriptor) == 0) || Fail(error);
}

void SyncFolder(const QString& folderPath) {
    const int fd = open(NativePath(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

namespace {

// The file name as it stands in its temporary names.
QString NamePart(const QString& fileName) {
    QString part = fileName;
    while (QFile::encodeName(part).size() > kLongestNamePart) {
        part.chop(part.size() >= 2 && part.back().isLowSurrogate() ? 2 : 1);
    }
    return part;
}

QString TemporaryPrefix(const QString& fileName) {
    return QLatin1Char('.') + NamePart(fileName) + QLatin1Char('.');
}

// As TemporaryPathBeside writes them: upper-case hexadecimal digits in groups of 8, 4,
// 4, 4 and 12.
bool IsGuid(QStringView text) {
    if (text.size() != kGuidLength) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) {
            return false;
        }
    }
    return true;
}

// Unlinks the entry when it is a regular file of this user that nobody holds
// locked: a save in progress keeps its file locked until it is in place.
void RemoveIfLeftOver(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status = {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
        unlinkat(folder, name, 0);
    }
    close(fd);
}

}  // namespace

QString TemporaryPathBeside(const QString& path) {
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return PathBeside(path, TemporaryPrefix(QFileInfo(path).fileName()) + guid + kTemporaryExtension);
}

QString BackupPathBeside(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // A leading dot starts a hidden name, a trailing one no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool extension = dot > 0 && dot < name.size() - 1;
    return PathBeside(
        path, extension ? name.left(dot) + QLatin1Char('~') + name.mid(dot) : name + QLatin1Char('~'));
}

bool IsTemporaryNameFor(const QString& name, const QString& fileName) {
    const QString prefix = TemporaryPrefix(fileName);
    return name.size() == prefix.size() + kGuidLength + kTemporaryExtension.size() &&
           name.startsWith(prefix) && name.endsWith(kTemporaryExtension) &&
           IsGuid(QStringView(name).sliced(prefix.size(), kGuidLength));
}

void RemoveLeftoverTemporaries(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    DIR* folder = opendir(NativePath(FolderOf(path)).constData());
    if (!folder) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        if (IsTemporaryNameFor(QFile::decodeName(entry->d_name), fileName)) {
            RemoveIfLeftOver(dirfd(folder), entry->d_name);
        }
    }
    closedir(folder);
}

bool LinkItem(const QString& from, const QString& to, KLError* error) {
    return link(NativePath(from).constData(), NativePath(to).constData()) == 0 || Fail(error);
}

namespace {

// Copies what is left of `in` to `out`: 0 when all of it was written, else
// the error number.
int CopyBytes(int in, int out) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 ? 0 : errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return put < 0 ? errno : EIO;
            }
            done += put;
        }
    }
}

// A copy takes the owner and group of its original where it may. Where the
// group can't be kept, the copy's own group gets no more than anyone does.
bool GiveCopyOwnership(int out, const struct stat& original) {
    const FileOwnership whole{original.st_uid, original.st_gid, uint32_t(original.st_mode & 07777)};
    if (GiveOwnership(out, whole, nullptr)) {
        return true;
    }
    const bool groupKept = fchown(out, uid_t(-1), original.st_gid) == 0;
    const uint32_t bits = whole.permissions;
    return fchmod(out, groupKept ? bits : (bits & 07707) | ((bits & 07) << 3)) == 0;
}

}  // namespace

bool CopyFileItem(const QString& from, const QString& to, KLError* error) {
    // Only a file is copied: a pipe would hold the copy until a writer came.
    const int in = open(NativePath(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return Fail(error);
    }
    struct stat status = {};
    int failure = fstat(in, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EINVAL;
    const int out = failure == 0 ? open(NativePath(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                        kPrivatePermissions)
                                 : -1;
    if (failure == 0) {
        failure = out >= 0 ? CopyBytes(in, out) : errno;
    }
    if (failure == 0 && (!GiveCopyOwnership(out, status) || fsync(out) != 0)) {
        failure = errno;
    }
    if (out >= 0) {
        close(out);
    }
    close(in);
    if (failure != 0) {
        if (out >= 0) {
            unlink(NativePath(to).constData());
        }
        errno = failure;
        return Fail(error);
    }
    return true;
}

bool WriteIntoFile(const QString& from, const QString& to, KLError* error) {
    const int in = open(NativePath(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return Fail(error);
    }
    // Never made here: the file written into is the one being replaced. A
    // pipe or device put in its place meanwhile is not written, nor waited for.
    const int out = open(NativePath(to).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    struct stat old = {};
    int failure = out < 0 || fstat(in, &status) != 0 || fstat(out, &old) != 0 ? errno : 0;
    if (failure == 0 && !S_ISREG(old.st_mode)) {
        failure = EINVAL;
    }
    // The room is taken before the first byte changes, so that a full disk
    // leaves the old contents whole; a file system that can't say goes on.
    if (failure == 0 && status.st_size > 0 && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, status.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        failure = errno;
    }
    if (failure == 0) {
        failure = CopyBytes(in, out);
    }
    if (failure == 0 && (ftruncate(out, status.st_size) != 0 || fsync(out) != 0)) {
        failure = errno;
    }
    if (out >= 0) {
        close(out);
    }
    close(in);
    errno = failure;
    return failure == 0 || Fail(error);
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
                ReplaceWay way, KLError* error) {
    // Named after the destination, so that the next save of it removes a
    // staged backup a kill left.
    const QString staging = TemporaryPathBeside(destination);
    // A file written in place would change under a second name of it: its
    // backup is a copy.
    const bool inPlace = way == ReplaceWay::InPlace;
    bool made = !inPlace && steps.link(destination, staging, error);
    if (!made && (inPlace || MeansNoHardLinks(error->code))) {
        made = steps.copy(destination, staging, error);
    }
    if (made && !steps.rename(staging, backupPath, error)) {
        unlink(NativePath(staging).constData());
        made = false;
    }
    // rename(2) does nothing when both names are links of one file, as they
    // are after a save killed between keeping its backup and moving its new
    // file in; the staged name must not stay behind then.
    if (made) {
        unlink(NativePath(staging).constData());
    }
    return made;
}

// A file whose owner or group a new file can't be given is written in
// place, or not at all: it is never handed to another owner.
bool MayWriteInPlace(const QString& destination, KLError* error) {
    if (faccessat(AT_FDCWD, NativePath(destination).constData(), W_OK, AT_EACCESS) == 0) {
        return true;
    }
    Fail(error);
    error->failureReason =
        QStringLiteral(
            "It belongs to another user, and I may neither write it nor give a new file its owner "
            "and group (%1).")
            .arg(error->failureReason);
    return false;
}

}  // namespace

ReplaceResult MoveIntoPlace(const QString& temporaryPath, const QString& destination,
                            const QString& backupPath, const ReplaceSteps& steps,
                            const TakeNameFunction& takeName, ReplaceWay way) {
    ReplaceResult result;
    if (way == ReplaceWay::InPlace && !MayWriteInPlace(destination, &result.error)) {
        result.outcome = ReplaceOutcome::Refused;
        return result;
    }
    const bool keepBackup = !backupPath.isEmpty() && ItemExistsAtPath(destination);
    if (keepBackup && !KeepBackup(destination, backupPath, steps, way, &result.error)) {
        result.outcome = ReplaceOutcome::BackupFailed;
        return result;
    }
    if (takeName && !takeName(&result.error)) {
        result.outcome = ReplaceOutcome::NamingFailed;
        return result;
    }
    if (way == ReplaceWay::InPlace) {
        if (!steps.writeInPlace(temporaryPath, destination, &result.error)) {
            result.outcome = ReplaceOutcome::MoveFailed;
            return result;
        }
        unlink(NativePath(temporaryPath).constData());
    } else if (!steps.rename(temporaryPath, destination, &result.error)) {
        result.outcome = ReplaceOutcome::MoveFailed;
    }
    SyncFolder(FolderOf(destination));
    return result;
}
