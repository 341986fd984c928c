/*
 * Finds, checks and makes folders that only their owner may enter. OpenPrivateFolder is the one
 * check the others build on: it opens the folder without following a link and judges the open
 * descriptor. MakePrivateFolder runs it, creates the folder if nothing is there, and runs it
 * again. ChoosePrivateFolder and SoundPrivateFolders apply it to a fixed list of sibling names. An
 * empty fault with no open folder means nothing is at the path, and this is what permits making
 * one.
 */
#include "platform/files/private_folder.h"

#include "platform/base/kl_error.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "Recovery" and up to seven fresh ones beside it.
constexpr int kCandidates = 8;

QString ReasonOf(int error) {
    return KLError::fromErrno(error).failureReason;
}

// O_NOFOLLOW concerns the last name of the path; links in the folders above it are still followed.
int OpenFolderNoFollow(const QString& path) {
    return open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Gives the first fault found, or an empty string when there is none. OpenPrivateFolder looks for
// the words "it belongs to" at the start, so the two must change together.
QString FaultOf(const struct stat& status, const OwnFilesOwner& owner) {
    if (!S_ISDIR(status.st_mode)) {
        return QStringLiteral("it is not a folder");
    }
    if (status.st_uid != owner.user) {
        return QStringLiteral("it belongs to %1, not to %2")
            .arg(UserName(status.st_uid), UserName(owner.user));
    }
    const unsigned mode = status.st_mode & 0777;
    // Mode 0755 leaves 055 here and is told as open to others; 0500 leaves 0 and is caught by the
    // exact comparison below.
    if ((mode & 077) != 0) {
        return QStringLiteral("others may open it (mode %1)").arg(mode, 4, 8, QLatin1Char('0'));
    }
    if (mode != 0700) {
        return QStringLiteral("its mode is %1, not 0700").arg(mode, 4, 8, QLatin1Char('0'));
    }
    return {};
}

}  // namespace

OpenFolder::~OpenFolder() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

// The source is left with -1, so only one of the two closes the descriptor.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Moving onto itself must not close the descriptor it is to keep.
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

OpenFolder OpenPrivateFolder(const QString& path, const OwnFilesOwner& owner, QString* fault) {
    fault->clear();
    // Checking goes by this descriptor, so the folder handed back is the one that was checked,
    // even if the name is given to another meanwhile.
    OpenFolder folder(OpenFolderNoFollow(path));
    if (!folder.isOpen()) {
        // Saved at once, as the lstat below may change errno.
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        // A link's name gives ENOTDIR as well as ELOOP, by kernel.
        struct stat status = {};
        const bool found = lstat(QFile::encodeName(path).constData(), &status) == 0;
        const bool isLink = found && S_ISLNK(status.st_mode);
        // One this user may not open is told as whose it is, where it is another's.
        const QString whose = found && !isLink ? FaultOf(status, owner) : QString();
        *fault = isLink || error == ELOOP ? QStringLiteral("it is a link")
                 : error == ENOTDIR       ? QStringLiteral("it is not a folder")
                 : whose.startsWith(QLatin1String("it belongs to"))
                     ? whose
                     : QStringLiteral("it can't be opened (%1)").arg(ReasonOf(error));
        return {};
    }
    struct stat status = {};
    if (fstat(folder.descriptor(), &status) != 0) {
        *fault = QStringLiteral("it can't be read (%1)").arg(ReasonOf(errno));
        return {};
    }
    *fault = FaultOf(status, owner);
    // The class can't be copied, so the folder is moved out; with a fault it stays here and its
    // destructor closes it.
    return fault->isEmpty() ? std::move(folder) : OpenFolder();
}

OpenFolder MakePrivateFolder(const QString& path, const OwnFilesOwner& owner, QString* failure) {
    failure->clear();
    QString fault;
    OpenFolder folder = OpenPrivateFolder(path, owner, &fault);
    // A fault means something is at the path, and it is left untouched; only an empty fault goes
    // on to the making.
    if (folder.isOpen() || !fault.isEmpty()) {
        *failure = fault.isEmpty() ? QString() : QStringLiteral("\"%1\" is not used: %2").arg(path, fault);
        return folder;
    }
    if (!MakeOwnFolders(path, owner, 0700, failure)) {
        return {};
    }
    // Checked again because MakeOwnFolders also succeeds for a folder someone else made meanwhile,
    // whose owner and mode it does not look at.
    folder = OpenPrivateFolder(path, owner, &fault);
    if (!folder.isOpen()) {
        *failure = QStringLiteral("\"%1\" is not used: %2")
                       .arg(path, fault.isEmpty() ? QStringLiteral("it went away") : fault);
    }
    return folder;
}

QStringList PrivateFolderCandidates(const QString& path) {
    QStringList candidates{path};
    // Numbers start at 2, as the plain path is the first: "Recovery", "Recovery 2" and so on to
    // "Recovery 8".
    for (int number = 2; number <= kCandidates; ++number) {
        candidates.append(QStringLiteral("%1 %2").arg(path).arg(number));
    }
    return candidates;
}

// A sound folder wins over an earlier missing one. If "Recovery" is faulty, "Recovery 2" missing
// and "Recovery 3" sound, the third is chosen and only the first is listed as passed over.
PrivateFolderChoice ChoosePrivateFolder(const QString& first, const OwnFilesOwner& owner, bool make) {
    PrivateFolderChoice choice;
    QStringList failed;
    QString firstMissing;
    QStringList failedBeforeMissing;
    for (const QString& candidate : PrivateFolderCandidates(first)) {
        QString fault;
        if (OpenPrivateFolder(candidate, owner, &fault).isOpen()) {
            choice.path = candidate;
            choice.passedOver = failed;
            return choice;
        }
        if (fault.isEmpty()) {
            if (firstMissing.isEmpty()) {
                firstMissing = candidate;
                // Keeps the failures up to this point, since those of later candidates did not
                // come before the chosen path.
                failedBeforeMissing = failed;
            }
            continue;
        }
        failed.append(QStringLiteral("\"%1\" (%2)").arg(candidate, fault));
    }
    if (firstMissing.isEmpty()) {
        choice.passedOver = failed;
        choice.failure = QStringLiteral("no folder beside it can be used");
        return choice;
    }
    choice.passedOver = failedBeforeMissing;
    choice.path = firstMissing;
    if (!make) {
        choice.missing = true;
        return choice;
    }
    choice.made = MakePrivateFolder(firstMissing, owner, &choice.failure).isOpen();
    if (!choice.made) {
        // An empty path is the sign that no folder can be used; the failure text is already set.
        choice.path.clear();
    }
    return choice;
}

QStringList SoundPrivateFolders(const QString& first, const OwnFilesOwner& owner) {
    QStringList sound;
    for (const QString& candidate : PrivateFolderCandidates(first)) {
        QString fault;
        if (OpenPrivateFolder(candidate, owner, &fault).isOpen()) {
            sound.append(candidate);
        }
    }
    return sound;
}
