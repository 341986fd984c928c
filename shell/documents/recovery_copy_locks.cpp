/*
 * Keeps one flock(2) lock per recovery copy for this process and remembers each in a table shared
 * by all threads under one mutex. LockRecoveryCopy looks in the table first and only then goes to
 * the disk, where TakeLock opens the lock file or has MakeLockedFile create one that is locked
 * before it gets its name. A lock lasts while its descriptor stays open, so releasing means taking
 * the entry out of the table and closing it. Removal also unlinks the name first, which is why a
 * lock just taken is checked against the name with IsAtName.
 */
#include "shell/documents/recovery_copy_locks.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QUuid>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file removed while it was being taken is tried again a few times.
constexpr int kTries = 8;

// The table owns the open descriptors in it; whoever takes an entry out must close it.
struct HeldLocks {
    std::mutex mutex;
    // "<folder>/<identifier>" to the descriptor that holds the lock.
    QHash<QString, int> descriptors;
};

HeldLocks& Held() {
    static HeldLocks held;
    return held;
}

// Cleaning the path makes "/a/b/" and "/a/./b" one key. Symbolic links are not resolved, so
// callers must name a folder the same way each time.
QString Key(const QString& folderPath, const QString& identifier) {
    return QDir::cleanPath(folderPath) + QLatin1Char('/') + identifier;
}

// Device and inode together tell whether the name still leads to the open file; a name that is
// gone counts as no.
bool IsAtName(int descriptor, const OpenFolder& folder, const QByteArray& name) {
    struct stat open = {};
    struct stat named = {};
    return fstat(descriptor, &open) == 0 &&
           fstatat(folder.descriptor(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// close() may change errno, and TakeLock decides by it, so it is put back.
int Closed(int descriptor) {
    const int error = errno;
    close(descriptor);
    errno = error;
    return -1;
}

// A new file, locked and the owner's, given the name only then; -1 with
// errno (EEXIST: another made it first).
int MakeLockedFile(const OpenFolder& folder, const QByteArray& name, const OwnFilesOwner& owner) {
    int descriptor = openat(folder.descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !GiveToOwner(descriptor, owner)) {
            return Closed(descriptor);
        }
        // linkat() follows this link to the open file, for descriptor 7 "/proc/self/fd/7", and
        // fails with EEXIST rather than replace a name.
        const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(descriptor);
        if (linkat(AT_FDCWD, unnamed.constData(), folder.descriptor(), name.constData(), AT_SYMLINK_FOLLOW) !=
            0) {
            return Closed(descriptor);
        }
        return descriptor;
    }
    // Where the file system has no files without a name: under a hidden
    // name of its own first.
    const QByteArray staged = name + '.' + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    descriptor = openat(folder.descriptor(), staged.constData(),
                        O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return -1;
    }
    const bool named =
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && GiveToOwner(descriptor, owner) &&
        linkat(folder.descriptor(), staged.constData(), folder.descriptor(), name.constData(), 0) == 0;
    const int error = errno;
    // The staged name goes whether or not the linking worked. The lock belongs to the open file,
    // not to a name, so it outlasts this.
    unlinkat(folder.descriptor(), staged.constData(), 0);
    errno = error;
    return named ? descriptor : Closed(descriptor);
}

CopyLock TakeLock(const OpenFolder& folder, const QByteArray& name, const OwnFilesOwner& owner, int* held) {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // O_NONBLOCK keeps a FIFO at this name from blocking the open; O_NOFOLLOW turns a symbolic
        // link into ELOOP.
        const int descriptor =
            openat(folder.descriptor(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno == ELOOP) {
                return CopyLock::NotOurs;
            }
            if (errno != ENOENT) {
                return CopyLock::Failed;
            }
            *held = MakeLockedFile(folder, name, owner);
            if (*held >= 0) {
                return CopyLock::Held;
            }
            if (errno != EEXIST) {
                return CopyLock::Failed;
            }
            // Another process made the file between the open and the link; the next round opens
            // that one.
            continue;
        }
        struct stat status = {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != owner.user) {
            close(descriptor);
            return CopyLock::NotOurs;
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            close(descriptor);
            return busy ? CopyLock::Busy : CopyLock::Failed;
        }
        // Its holder removed it before letting it go: the name is free again.
        if (!IsAtName(descriptor, folder, name)) {
            close(descriptor);
            continue;
        }
        *held = descriptor;
        return CopyLock::Held;
    }
    // Every round lost the name to someone else, so the copy counts as in use.
    return CopyLock::Busy;
}

}  // namespace

QString RecoveryLockName(const QString& identifier) {
    return QLatin1Char('.') + identifier + QStringLiteral(".lock");
}

CopyLock LockRecoveryCopy(const OpenFolder& folder, const QString& folderPath, const QString& identifier,
                          const OwnFilesOwner& owner) {
    HeldLocks& held = Held();
    // Held across the whole attempt: flock() treats two opens in one process as rivals, so a
    // second thread that missed the entry would get Busy for a lock this process has.
    const std::lock_guard<std::mutex> guard(held.mutex);
    const QString key = Key(folderPath, identifier);
    if (held.descriptors.contains(key)) {
        return CopyLock::Held;
    }
    int descriptor = -1;
    const CopyLock lock =
        TakeLock(folder, QFile::encodeName(RecoveryLockName(identifier)), owner, &descriptor);
    if (lock == CopyLock::Held) {
        held.descriptors.insert(key, descriptor);
    }
    return lock;
}

bool HoldsRecoveryCopy(const QString& folderPath, const QString& identifier) {
    HeldLocks& held = Held();
    const std::lock_guard<std::mutex> guard(held.mutex);
    return held.descriptors.contains(Key(folderPath, identifier));
}

void ReleaseRecoveryCopy(const QString& folderPath, const QString& identifier) {
    HeldLocks& held = Held();
    const std::lock_guard<std::mutex> guard(held.mutex);
    const QString key = Key(folderPath, identifier);
    if (held.descriptors.contains(key)) {
        close(held.descriptors.take(key));
    }
}

void RemoveRecoveryCopyLock(const OpenFolder& folder, const QString& folderPath, const QString& identifier) {
    HeldLocks& held = Held();
    const std::lock_guard<std::mutex> guard(held.mutex);
    const QString key = Key(folderPath, identifier);
    if (!held.descriptors.contains(key)) {
        // Without the lock the file may be another process's, so it is left alone.
        return;
    }
    const int descriptor = held.descriptors.take(key);
    // Removed only while held: whoever opens it meanwhile finds it gone
    // once the lock is let go, and tries the name again.
    if (IsAtName(descriptor, folder, QFile::encodeName(RecoveryLockName(identifier)))) {
        unlinkat(folder.descriptor(), QFile::encodeName(RecoveryLockName(identifier)).constData(), 0);
    }
    close(descriptor);
}
