#include "platform/files/replacement_file.h"

#include "platform/files/file_ownership.h"
#include "platform/files/own_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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

// Root writing a file for another user, in a folder of theirs.
bool IsForAnotherUser(const ReplaceOptions& options) {
    return options.newFileOwner && options.newFileOwner->user != geteuid();
}

// A file written for another user goes through no link at its name, into a
// folder root may make their files in.
ReplacementDestination DestinationFor(const QString& path, const ReplaceOptions& options) {
    if (!IsForAnotherUser(options)) {
        return DestinationOf(path);
    }
    ReplacementDestination destination = DestinationOf(path, false);
    QString failure;
    if (destination.kind != ReplacementDestination::Kind::Refused &&
        !IsOwnersFolder(QFileInfo(destination.path).path(), *options.newFileOwner, &failure)) {
        KLError refusal = KLError::fromErrno(EACCES);
        refusal.failureReason = QStringLiteral("Its folder %1.").arg(failure);
        destination = {ReplacementDestination::Kind::Refused, destination.path, refusal};
    }
    return destination;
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

ReplacementFile::ReplacementFile(const QString& path, ReplaceOptions options)
    : options_(std::move(options)),
      destination_(DestinationFor(path, options_)),
      temporaryPath_(TemporaryPathBeside(destination_.path)) {
    if (options_.keepBackup && destination_.kind == ReplacementDestination::Kind::File) {
        backupPath_ = BackupPathBeside(destination_.path);
    }
}

ReplacementFile::~ReplacementFile() {
    if (named_ && !released_) {
        unlink(QFile::encodeName(temporaryPath_).constData());
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    if (throughDescriptor_ >= 0) {
        close(throughDescriptor_);
    }
}

std::optional<ReplaceResult> ReplacementFile::refusal() const {
    if (destination_.kind == ReplacementDestination::Kind::Refused) {
        return ReplaceResult{ReplaceOutcome::Refused, destination_.refusal};
    }
    if (!backupPath_.isEmpty() && IsFolderAtPath(backupPath_)) {
        return ReplaceResult{ReplaceOutcome::BackupFailed, RefusalOfAFolder()};
    }
    return std::nullopt;
}

bool ReplacementFile::create(KLError* error) {
    if (const std::optional<ReplaceResult> refused = refusal()) {
        if (error) {
            *error = refused->error;
        }
        return false;
    }
    if (destination_.kind == ReplacementDestination::Kind::WrittenThrough) {
        return createWrittenThrough(error);
    }
    RemoveLeftoverTemporaries(destination_.path);
    if (!createUnnamed(folder())) {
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

// The pipe is opened first, so that one without a reader is refused before
// anything is written, and its reader, once there, sees no end of the file
// until the bytes went in. They wait in a file without a name: a pipe's or a
// device's folder (/dev) is not the program's to write in.
bool ReplacementFile::createWrittenThrough(KLError* error) {
    throughDescriptor_ = OpenToWriteThrough(destination_.path, error);
    if (throughDescriptor_ < 0) {
        return false;
    }
    if (createUnnamed(QDir::tempPath())) {
        return true;
    }
    descriptor_ = memfd_create("replacement", MFD_CLOEXEC);
    if (descriptor_ < 0) {
        if (error) {
            *error = KLError::fromErrno(errno);
        }
        return false;
    }
    unnamed_ = true;
    return true;
}

// NO with errno 0 when the file without a name was made but cannot be
// written through /proc, which the named file does without.
bool ReplacementFile::createUnnamed(const QString& folder) {
    errno = 0;
    if (options_.steps.openUnnamed) {
        descriptor_ = options_.steps.openUnnamed(folder);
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

// Where the owner or group of the file replaced can't be given, the new file
// stays private to this process: its bytes go into the old file.
bool ReplacementFile::finish(KLError* error) {
    const std::optional<FileOwnership> replaced = OwnershipOfFile(destination_.path);
    inPlace_ = replaced && !GiveOwnership(descriptor_, *replaced, nullptr);
    if (!replaced) {
        // A file the program makes in another user's home is theirs.
        GiveToOwner(descriptor_, options_.newFileOwner.value_or(OwnerOfNewFile(destination_.path)));
        return FinishWrittenDescriptor(descriptor_, options_.newFilePermissions, error);
    }
    return FinishWrittenDescriptor(descriptor_, inPlace_ ? kPrivatePermissions : replaced->permissions,
                                   error);
}

ReplaceResult ReplacementFile::commit() {
    ReplaceResult result;
    if (destination_.kind == ReplacementDestination::Kind::WrittenThrough) {
        result = writeThrough();
    } else if (!finish(&result.error)) {
        result.outcome = ReplaceOutcome::WriteFailed;
    } else {
        result = MoveIntoPlace(
            temporaryPath_, destination_.path, backupPath_, options_.moveSteps,
            [this](KLError* error) { return takeName(error); },
            inPlace_ ? ReplaceWay::InPlace : ReplaceWay::Rename);
    }
    if (result.outcome == ReplaceOutcome::Replaced) {
        release();
    }
    return result;
}

ReplaceResult ReplacementFile::writeThrough() {
    ReplaceResult result;
    if (!WriteThrough(descriptor_, throughDescriptor_, &result.error)) {
        result.outcome = ReplaceOutcome::WriteFailed;
    }
    close(throughDescriptor_);
    throughDescriptor_ = -1;
    return result;
}

bool ReplacementFile::takeName(KLError* error) {
    if (named_) {
        return true;
    }
    KLError naming;
    named_ = options_.steps.nameUnnamed(descriptor_, temporaryPath_, &naming);
    if (!named_ && error) {
        *error = RefusalOfTheFolder(folder(), naming);
    }
    return named_;
}

QString ReplacementFile::folder() const {
    return QFileInfo(temporaryPath_).path();
}

bool ReplaceFileContents(const QString& path, const WriteContentsFunction& write, KLError* error,
                         const ReplaceOptions& options) {
    ReplacementFile newFile(path, options);
    if (!newFile.create(error) || !write(newFile.writingPath(), error)) {
        return false;
    }
    const ReplaceResult replaced = newFile.commit();
    if (replaced.outcome != ReplaceOutcome::Replaced && error) {
        *error = replaced.error;
    }
    return replaced.outcome == ReplaceOutcome::Replaced;
}

bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, KLError* error,
                      const ReplaceOptions& options) {
    const auto writeBytes = [&bytes](const QString& writingPath, KLError* writing) {
        QFile file(writingPath);
        errno = 0;
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
            file.flush()) {
            return true;
        }
        if (writing) {
            *writing = KLError::fromErrno(errno != 0 ? errno : EIO);
        }
        return false;
    };
    return ReplaceFileContents(path, writeBytes, error, options);
}
