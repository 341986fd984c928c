#include "platform/files/private_folder.h"

#include "platform/base/kl_error.h"
#include "platform/base/linux_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "Recovery" and up to seven fresh ones beside it.
constexpr int kCandidates = 8;

bool IsInside(const QString& path, const QString& folder) {
    return folder == QLatin1String("/") || path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString ParentOf(const QString& path) {
    return QFileInfo(path).path();
}

QString ReasonOf(int error) {
    return KLError::fromErrno(error).failureReason;
}

int OpenFolderNoFollow(const QString& path) {
    return open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QString FaultOf(const struct stat& status, const OwnFilesOwner& owner) {
    if (!S_ISDIR(status.st_mode)) {
        return QStringLiteral("it is not a folder");
    }
    if (status.st_uid != owner.user) {
        return QStringLiteral("it belongs to %1, not to %2")
            .arg(UserName(status.st_uid), UserName(owner.user));
    }
    const unsigned mode = status.st_mode & 0777;
    if ((mode & 077) != 0) {
        return QStringLiteral("others may open it (mode %1)").arg(mode, 4, 8, QLatin1Char('0'));
    }
    if (mode != 0700) {
        return QStringLiteral("its mode is %1, not 0700").arg(mode, 4, 8, QLatin1Char('0'));
    }
    return {};
}

// A folder this process has just made: private, and the owner's.
bool SettleMadeFolder(const QString& path, const OwnFilesOwner& owner, QString* failure) {
    const int descriptor = OpenFolderNoFollow(path);
    struct stat status = {};
    const bool settled = descriptor >= 0 && fstat(descriptor, &status) == 0 && status.st_uid == geteuid() &&
                         fchmod(descriptor, 0700) == 0 && GiveToOwner(descriptor, owner);
    const int error = errno;
    if (descriptor >= 0) {
        close(descriptor);
    }
    if (!settled) {
        *failure = QStringLiteral("\"%1\" can't be made private (%2)").arg(path, ReasonOf(error));
    }
    return settled;
}

// Makes the folder and those above it that are missing.
bool MakeFolderAndParents(const QString& path, const OwnFilesOwner& owner, QString* failure) {
    struct stat status = {};
    const QString parent = ParentOf(path);
    if (parent != path && lstat(QFile::encodeName(parent).constData(), &status) != 0 && errno == ENOENT &&
        !MakeFolderAndParents(parent, owner, failure)) {
        return false;
    }
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        if (errno == EEXIST) {
            // Made meanwhile by someone else: it is checked as any other.
            return true;
        }
        *failure = QStringLiteral("\"%1\" can't be made (%2)").arg(path, ReasonOf(errno));
        return false;
    }
    return SettleMadeFolder(path, owner, failure);
}

}  // namespace

OwnFilesOwner OwnerOfOwnFiles(const QString& stateFolder, const QString& home) {
    if (geteuid() != 0) {
        return {geteuid(), getegid()};
    }
    const QString cleanHome = QDir::cleanPath(home);
    QString path = QDir::cleanPath(stateFolder);
    struct stat status = {};
    while (IsInside(path, cleanHome)) {
        // A folder of root's there is what a root run left (its log's, say):
        // it does not tell whose the home is.
        if (stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid != 0) {
            return {status.st_uid, status.st_gid};
        }
        if (path == cleanHome || ParentOf(path) == path) {
            break;
        }
        path = ParentOf(path);
    }
    if (stat(QFile::encodeName(cleanHome).constData(), &status) == 0) {
        return {status.st_uid, status.st_gid};
    }
    return {0, 0};
}

OwnFilesOwner OwnerOfOwnFiles() {
    return OwnerOfOwnFiles(linux_paths::StateHome(), QDir::homePath());
}

QString UserName(uid_t user) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QStringLiteral("uid %1").arg(user);
}

bool GiveToOwner(int descriptor, const OwnFilesOwner& owner) {
    // Only root makes files that are not its own user's.
    if (geteuid() != 0) {
        return true;
    }
    struct stat status = {};
    if (fstat(descriptor, &status) != 0) {
        return false;
    }
    if (status.st_uid == owner.user && status.st_gid == owner.group) {
        return true;
    }
    return fchown(descriptor, owner.user, owner.group) == 0;
}

OpenFolder::~OpenFolder() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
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
    OpenFolder folder(OpenFolderNoFollow(path));
    if (!folder.isOpen()) {
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        // A link's name gives ENOTDIR as well as ELOOP, by kernel.
        struct stat status = {};
        const bool isLink =
            lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
        *fault = isLink || error == ELOOP ? QStringLiteral("it is a link")
                 : error == ENOTDIR       ? QStringLiteral("it is not a folder")
                                          : QStringLiteral("it can't be opened (%1)").arg(ReasonOf(error));
        return {};
    }
    struct stat status = {};
    if (fstat(folder.descriptor(), &status) != 0) {
        *fault = QStringLiteral("it can't be read (%1)").arg(ReasonOf(errno));
        return {};
    }
    *fault = FaultOf(status, owner);
    return fault->isEmpty() ? std::move(folder) : OpenFolder();
}

OpenFolder MakePrivateFolder(const QString& path, const OwnFilesOwner& owner, QString* failure) {
    failure->clear();
    QString fault;
    OpenFolder folder = OpenPrivateFolder(path, owner, &fault);
    if (folder.isOpen() || !fault.isEmpty()) {
        *failure = fault.isEmpty() ? QString() : QStringLiteral("\"%1\" is not used: %2").arg(path, fault);
        return folder;
    }
    if (!MakeFolderAndParents(path, owner, failure)) {
        return {};
    }
    folder = OpenPrivateFolder(path, owner, &fault);
    if (!folder.isOpen()) {
        *failure = QStringLiteral("\"%1\" is not used: %2")
                       .arg(path, fault.isEmpty() ? QStringLiteral("it went away") : fault);
    }
    return folder;
}

QStringList PrivateFolderCandidates(const QString& path) {
    QStringList candidates{path};
    for (int number = 2; number <= kCandidates; ++number) {
        candidates.append(QStringLiteral("%1 %2").arg(path).arg(number));
    }
    return candidates;
}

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
