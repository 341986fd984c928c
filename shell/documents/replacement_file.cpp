#include "shell/documents/replacement_file.h"

#include "foundation/files/path_strings.h"
#include "platform/files/file_ownership.h"
#include "shell/documents/safe_file_replace.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr mode_t kPrivatePermissions = 0600;

QString DescriptorPath(int descriptor) {
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

// The answers of a file system, or a kernel, that has no files without a
// name; the named file stands in.
bool MeansNoUnnamedFiles(int errorNumber) {
    return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL ||
           errorNumber == ENOSYS;
}

// Making or naming a file in a folder that refuses it: the folder, not the
// file, is what the user must put right, so the reason names it.
KLError RefusalOfTheFolder(const QString& folder, KLError error) {
    if (error.code == EACCES || error.code == EPERM || error.code == EROFS) {
        error.failureReason =
            QStringLiteral("I can't write in the folder \"%1\": %2").arg(folder, error.failureReason);
    }
    return error;
}

}  // namespace

int OpenUnnamedFile(const QString& folder) {
    return open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivatePermissions);
}

bool NameUnnamedFile(int descriptor, const QString& to, KLError* error) {
    const QByteArray from = QFile::encodeName(DescriptorPath(descriptor));
    if (linkat(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(to).constData(), AT_SYMLINK_FOLLOW) ==
        0) {
        return true;
    }
    if (error) {
        *error = KLError::fromErrno(errno);
    }
    return false;
}

ReplacementFile::ReplacementFile(const QString& destination, ReplacementSteps steps,
                                 uint32_t newFilePermissions)
    : steps_(std::move(steps)),
      destination_(destination),
      temporaryPath_(TemporaryPathBeside(destination)),
      newFilePermissions_(newFilePermissions) {}

ReplacementFile::~ReplacementFile() {
    if (named_ && !released_) {
        unlink(QFile::encodeName(temporaryPath_).constData());
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

bool ReplacementFile::create(KLError* error) {
    if (!createUnnamed()) {
        if (errno != 0 && !MeansNoUnnamedFiles(errno)) {
            if (error) {
                *error = RefusalOfTheFolder(folder(), KLError::fromErrno(errno));
            }
            return false;
        }
        KLError opening;
        descriptor_ = OpenPrivateFile(temporaryPath_, &opening);
        if (descriptor_ < 0) {
            if (error) {
                *error = RefusalOfTheFolder(folder(), opening);
            }
            return false;
        }
        named_ = true;
    }
    // Held until the descriptor closes, after the file is in place.
    flock(descriptor_, LOCK_EX | LOCK_NB);
    return true;
}

// NO with errno 0 when the file without a name was made but cannot be
// written through /proc, which the named file does without.
bool ReplacementFile::createUnnamed() {
    errno = 0;
    if (steps_.openUnnamed) {
        descriptor_ = steps_.openUnnamed(folder());
    }
    if (descriptor_ < 0) {
        return false;
    }
    // The writer opens the file again by that path, as this process's
    // effective user, for whom /proc may be closed.
    const int reopened =
        open(QFile::encodeName(DescriptorPath(descriptor_)).constData(), O_WRONLY | O_CLOEXEC);
    if (reopened >= 0) {
        close(reopened);
    } else {
        close(descriptor_);
        descriptor_ = -1;
        errno = 0;
        return false;
    }
    unnamed_ = true;
    return true;
}

QString ReplacementFile::writingPath() const {
    return unnamed_ ? DescriptorPath(descriptor_) : temporaryPath_;
}

bool ReplacementFile::finish(uint32_t permissions, KLError* error) {
    return FinishWrittenDescriptor(descriptor_, permissions, error);
}

bool ReplacementFile::finish(KLError* error) {
    const std::optional<FileOwnership> replaced = OwnershipOfFile(destination_);
    inPlace_ = replaced && !GiveOwnership(descriptor_, *replaced, nullptr);
    if (!replaced) {
        return FinishWrittenDescriptor(descriptor_, newFilePermissions_, error);
    }
    // Written in place, the file stays private: its bytes go into the old one.
    return FinishWrittenDescriptor(descriptor_, inPlace_ ? kPrivatePermissions : replaced->permissions,
                                   error);
}

ReplaceResult ReplacementFile::moveIntoPlace(const QString& backupPath, const ReplaceSteps& steps) {
    return MoveIntoPlace(
        temporaryPath_, destination_, backupPath, steps, [this](KLError* error) { return takeName(error); },
        inPlace_ ? ReplaceWay::InPlace : ReplaceWay::Rename);
}

bool ReplacementFile::takeName(KLError* error) {
    if (named_) {
        return true;
    }
    KLError naming;
    named_ = steps_.nameUnnamed(descriptor_, temporaryPath_, &naming);
    if (!named_ && error) {
        *error = RefusalOfTheFolder(folder(), naming);
    }
    return named_;
}

QString ReplacementFile::folder() const {
    return stringByDeletingLastPathComponent(temporaryPath_);
}

bool ReplaceFileContents(const QString& path, const WriteContentsFunction& write, KLError* error,
                         uint32_t newFilePermissions) {
    RemoveLeftoverTemporaries(path);
    ReplacementFile newFile(path, {}, newFilePermissions);
    if (!newFile.create(error) || !write(newFile.writingPath(), error) || !newFile.finish(error)) {
        return false;
    }
    const ReplaceResult replaced = newFile.moveIntoPlace(QString());
    if (replaced.outcome != ReplaceOutcome::Replaced) {
        if (error) {
            *error = replaced.error;
        }
        return false;
    }
    newFile.release();
    return true;
}
