/*
 * Works out what a save to a path would really hit, and copies a file into destinations that have
 * to be written in place. DestinationOf sorts the path into a regular file, an absent name, a pipe
 * or character device to write through, or a refusal with its reason. For files and absent names
 * it gives the name behind the links. For the written-through kind, OpenToWriteThrough gives a
 * non-blocking descriptor, and WriteThrough copies into it, waiting for a slow reader within a
 * time limit.
 */
#include "platform/files/replacement_destination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the kernel counts links followed in one path.
constexpr int kMostLinksFollowed = 40;

// Keeps the system error's identity and replaces only the reason shown.
KLError ErrorWithReason(int errorNumber, const QString& reason) {
    KLError error = KLError::fromErrno(errorNumber);
    error.failureReason = reason;
    return error;
}

bool Fail(KLError* error, KLError failure) {
    if (error) {
        *error = std::move(failure);
    }
    return false;
}

ReplacementDestination Refused(const QString& path, KLError refusal) {
    return {ReplacementDestination::Kind::Refused, path, std::move(refusal)};
}

// The name the path leads to through its links, followed one by one as the
// kernel follows them; a link that leads nowhere gives the name it leads to.
QString NameLinksLeadTo(const QString& path) {
    QString current = path;
    for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
        const QByteArray name = QFile::encodeName(current);
        struct stat status = {};
        if (lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = readlink(name.constData(), target.data(), size_t(target.size()));
        // A length equal to the buffer's may mean a target cut short, so the link's own name is
        // kept instead of a wrong one.
        if (length <= 0 || length >= target.size()) {
            return current;
        }
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        // A relative target counts from the link's folder: "/a/link" to "../b/x" gives
        // "/a/../b/x". An absolute target replaces the whole path. The ".." is left for the
        // kernel, because dropping it as text goes wrong where "/a" is itself a link.
        current = QDir(QFileInfo(current).path()).filePath(next);
    }
    return current;
}

ReplacementDestination OfKind(const QString& path, mode_t mode) {
    using Kind = ReplacementDestination::Kind;
    // The links are resolved so that the result names the file itself and not a link to it.
    if (S_ISREG(mode)) {
        return {Kind::File, NameLinksLeadTo(path), {}};
    }
    if (S_ISFIFO(mode) || S_ISCHR(mode)) {
        // Opened through the name, as the kernel follows it (the links of
        // /proc included).
        return {Kind::WrittenThrough, path, {}};
    }
    if (S_ISDIR(mode)) {
        return Refused(path, RefusalOfAFolder());
    }
    if (S_ISSOCK(mode)) {
        return Refused(path, ErrorWithReason(ENXIO, QStringLiteral("It is a socket, not a file.")));
    }
    if (S_ISBLK(mode)) {
        return Refused(path,
                       ErrorWithReason(EINVAL, QStringLiteral("It is a disk device; a file written there "
                                                              "would overwrite what the disk holds.")));
    }
    return Refused(path, ErrorWithReason(EINVAL, QStringLiteral("It is not a file.")));
}

// SIGPIPE held back on this thread while it lives: a write to a pipe whose
// reader went away answers EPIPE, and the signal it raised is taken, not
// left to end the process.
class HeldBrokenPipes {
  public:
    HeldBrokenPipes() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        // Asked before blocking: a SIGPIPE already pending belongs to someone else and must still
        // be there afterwards.
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~HeldBrokenPipes() {
        sigset_t pending;
        sigpending(&pending);
        // The signal has to be taken before the old mask returns, or it would be delivered at that
        // moment. The zero timeout makes sigtimedwait return at once.
        if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none = {};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    HeldBrokenPipes(const HeldBrokenPipes&) = delete;
    HeldBrokenPipes& operator=(const HeldBrokenPipes&) = delete;

  private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

KLError ReaderWentAway() {
    return ErrorWithReason(EPIPE,
                           QStringLiteral("What read from it went away before the whole file was in."));
}

// Writes the bytes into `to`, waiting for room at most `patience`
// milliseconds at a time.
bool WritePart(int to, const char* bytes, size_t length, int patience, KLError* error) {
    // A write may take only part: if 4096 of 65536 bytes go in, the next round starts at byte
    // 4096.
    for (size_t done = 0; done < length;) {
        const ssize_t put = write(to, bytes + done, length - done);
        if (put > 0) {
            done += size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Seen as an error only because SIGPIPE is blocked; WriteThrough holds it for the whole
        // copy.
        if (put < 0 && errno == EPIPE) {
            return Fail(error, ReaderWentAway());
        }
        // A write of 0 bytes sets no errno, so EIO stands in for it. Only a full destination goes
        // on to the wait.
        if (put == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return Fail(error, KLError::fromErrno(put == 0 ? EIO : errno));
        }
        // Each wait has the full patience anew, so a slow reader that keeps taking bytes is never
        // timed out. When the reader goes away poll returns as ready too, and the next write gives
        // the reason.
        pollfd room = {to, POLLOUT, 0};
        const int ready = poll(&room, 1, patience);
        if (ready == 0) {
            return Fail(error,
                        ErrorWithReason(ETIMEDOUT, QStringLiteral("What read from it stopped taking the "
                                                                  "file before the whole of it was in.")));
        }
        // An interrupted wait is not a failure: the loop tries the write again.
        if (ready < 0 && errno != EINTR) {
            return Fail(error, KLError::fromErrno(errno));
        }
    }
    return true;
}

}  // namespace

KLError RefusalOfAFolder() {
    return ErrorWithReason(EISDIR, QStringLiteral("A folder has that name."));
}

ReplacementDestination DestinationOf(const QString& path, bool followLinks) {
    struct stat status = {};
    // lstat describes the link itself, where the stat below would describe what it leads to. A
    // link leading nowhere is refused here as well.
    if (!followLinks && lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return Refused(path,
                       ErrorWithReason(ELOOP, QStringLiteral("It is a symbolic link, and a file written "
                                                             "for another user goes through none.")));
    }
    if (stat(QFile::encodeName(path).constData(), &status) == 0) {
        return OfKind(path, status.st_mode);
    }
    if (errno == ELOOP) {
        return Refused(path,
                       ErrorWithReason(ELOOP, QStringLiteral("Its symbolic links lead round in a loop.")));
    }
    // Only ENOENT may mean a free name; other errors, such as a folder that can't be searched,
    // leave the question open and are refused.
    if (errno != ENOENT) {
        return Refused(path, KLError::fromErrno(errno));
    }
    // A link leading nowhere also ends here: "/a/link" to a missing "new" gives "/a/new", so the
    // file is made where the link points.
    return {ReplacementDestination::Kind::Absent, NameLinksLeadTo(path), {}};
}

int OpenToWriteThrough(const QString& path, KLError* error) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK stays set on the descriptor, so later writes answer EAGAIN when there is no room,
    // which WritePart expects. O_NOCTTY keeps a terminal from becoming the process's controlling
    // one.
    const int descriptor = open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status = {};
    if (descriptor < 0) {
        // Saved before stat can change it. ENXIO can come from a device too, so the file's type is
        // asked before blaming a missing reader.
        const int opening = errno;
        // A pipe without a reader answers so at once; without O_NONBLOCK the
        // open would wait for one for ever.
        const bool noReader =
            opening == ENXIO && stat(name.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
        Fail(error, noReader ? ErrorWithReason(ENXIO, QStringLiteral("Nothing reads from the named pipe."))
                             : KLError::fromErrno(opening));
        return -1;
    }
    // Asks the descriptor, not the name, since the name may have been given to another file after
    // DestinationOf looked. A regular file must not be written in place here.
    if (fstat(descriptor, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        close(descriptor);
        Fail(error,
             ErrorWithReason(EINVAL, QStringLiteral("It changed into something else while it was opened.")));
        return -1;
    }
    return descriptor;
}

bool WriteThrough(int from, int to, KLError* error, int patience) {
    // Lives until the function returns, so it covers every write of the copy.
    HeldBrokenPipes held;
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        // Reads by offset from the start, so the position of `from` neither matters nor moves.
        const ssize_t got = pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // 0 is the end of the file and means success, so an empty file succeeds without a
            // single write.
            return got == 0 || Fail(error, KLError::fromErrno(errno));
        }
        if (!WritePart(to, buffer, size_t(got), patience, error)) {
            return false;
        }
        offset += got;
    }
}
