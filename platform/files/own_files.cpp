/*
 * Decides which user the program's new files and folders belong to, and makes them so. An ordinary
 * user is always the owner; for root the owner is looked up from the folders of the home.
 * MakeOwnFolders creates missing levels from the top down, asking IsOwnersFolder about each parent
 * first and settling each new folder through its descriptor. OpenOwnFile does the same for a
 * single file, handing over only what it has just created.
 */
#include "platform/files/own_files.h"

#include "platform/base/kl_error.h"
#include "platform/base/linux_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The slash keeps "/home/ab" from counting as inside "/home/a". "/" needs its own case, since
// adding a slash would give "//", which no clean path starts with.
bool IsInside(const QString& path, const QString& folder) {
    return folder == QLatin1String("/") || path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString ParentOf(const QString& path) {
    return QFileInfo(path).path();
}

QString ReasonOf(int error) {
    return KLError::fromErrno(error).failureReason;
}

OwnFilesOwner ThisUser() {
    return {geteuid(), getegid()};
}

// A folder this process has just made: given its mode and its owner.
bool SettleMadeFolder(const QString& path, const OwnFilesOwner& owner, mode_t mode, QString* failure) {
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status = {};
    // The name may lead to something else since mkdir, so the open descriptor is checked to be a
    // folder of this process's user before it is changed. fchmod is needed because the umask may
    // have cut the mode given to mkdir.
    const bool settled = descriptor >= 0 && fstat(descriptor, &status) == 0 && status.st_uid == geteuid() &&
                         fchmod(descriptor, mode) == 0 && GiveToOwner(descriptor, owner);
    // Kept before close, which may set errno anew.
    const int error = errno;
    if (descriptor >= 0) {
        close(descriptor);
    }
    if (!settled) {
        *failure = QStringLiteral("\"%1\" can't be given its owner and mode (%2)").arg(path, ReasonOf(error));
    }
    return settled;
}

// A field of the user's entry in the password database; empty where there
// is none.
QString FromPasswordEntry(uid_t user, const std::function<const char*(const passwd&)>& field) {
    // sysconf gives -1 where the system names no limit; 16384 bytes are used then.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    // The entry's strings lie in the local buffer, so the text is copied into a QString before
    // returning.
    const char* text = field(entry);
    return text ? QString::fromLocal8Bit(text) : QString();
}

bool IsFolder(const QString& path) {
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

OwnFilesOwner OwnerOfOwnFiles(const QString& folder, const QString& home) {
    if (geteuid() != 0) {
        return ThisUser();
    }
    const QString cleanHome = QDir::cleanPath(home);
    QString path = QDir::cleanPath(folder);
    struct stat status = {};
    // Climbs from the folder to the home. With "/home/a/x/y" where y is missing, x is root's and
    // the home is user 1000's, the first two are skipped and the home's IDs are returned. A folder
    // outside the home skips the loop.
    while (IsInside(path, cleanHome)) {
        // A folder of root's there is what a root run left (its log's, say):
        // it does not tell whose the home is.
        if (stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid != 0) {
            return {status.st_uid, status.st_gid};
        }
        // The second test ends the climb at "/", which is its own parent.
        if (path == cleanHome || ParentOf(path) == path) {
            break;
        }
        path = ParentOf(path);
    }
    // Reached when no level had an owner other than root; the home's own IDs are taken even if
    // they are root's.
    if (stat(QFile::encodeName(cleanHome).constData(), &status) == 0) {
        return {status.st_uid, status.st_gid};
    }
    return {0, 0};
}

OwnFilesOwner OwnerOfOwnFiles(const QString& folder) {
    return OwnerOfOwnFiles(folder, QDir::homePath());
}

OwnFilesOwner OwnerOfOwnFiles() {
    return OwnerOfOwnFiles(linux_paths::StateHome());
}

OwnFilesOwner OwnerOfNewFile(const QString& path) {
    const QString folder = ParentOf(QDir::cleanPath(path));
    const QString home = QDir::cleanPath(QDir::homePath());
    // Root's own home, or a file outside it, stays root's.
    if (geteuid() != 0 || home == QLatin1String("/") || !IsInside(folder, home)) {
        return ThisUser();
    }
    return OwnerOfOwnFiles(folder, home);
}

QString UserName(uid_t user) {
    const QString name = FromPasswordEntry(user, [](const passwd& entry) { return entry.pw_name; });
    return name.isEmpty() ? QStringLiteral("uid %1").arg(user) : name;
}

QString HomeOfUser(uid_t user) {
    return FromPasswordEntry(user, [](const passwd& entry) { return entry.pw_dir; });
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
    // Nothing is asked when the IDs already match, so a file system that can't change owners gives
    // no failure then.
    if (status.st_uid == owner.user && status.st_gid == owner.group) {
        return true;
    }
    return fchown(descriptor, owner.user, owner.group) == 0;
}

bool MakeOwnFolders(const QString& path, const OwnFilesOwner& owner, mode_t mode, QString* failure) {
    if (IsFolder(path)) {
        return true;
    }
    struct stat status = {};
    const QString parent = ParentOf(path);
    // With only "/a" there, "/a/b/c" makes "/a/b" by recursion before "/a/b/c". lstat is used so
    // that a link leading nowhere counts as present and nothing is made in its place.
    if (parent != path && lstat(QFile::encodeName(parent).constData(), &status) != 0 && errno == ENOENT &&
        !MakeOwnFolders(parent, owner, mode, failure)) {
        return false;
    }
    // Asked after the parents are made, since a folder that does not exist yet passes the check.
    if (!IsOwnersFolder(parent, owner, failure)) {
        return false;
    }
    if (mkdir(QFile::encodeName(path).constData(), mode) != 0) {
        const int error = errno;
        // Made meanwhile by someone else: as good as found.
        if (error == EEXIST && IsFolder(path)) {
            return true;
        }
        *failure =
            QStringLiteral("\"%1\" can't be made (%2)")
                .arg(path, error == EEXIST ? QStringLiteral("something else is there") : ReasonOf(error));
        return false;
    }
    return SettleMadeFolder(path, owner, mode, failure);
}

bool IsOwnersFolder(const QString& folder, const OwnFilesOwner& owner, const QString& home,
                    QString* failure) {
    // Only root acting for another user goes further; files of one's own need no check.
    if (owner.user == geteuid()) {
        return true;
    }
    // Every link is followed here, so the comparison with the home is between real places; the
    // result is empty when the folder does not exist.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (resolved.isEmpty()) {
        return true;
    }
    struct stat status = {};
    const QString resolvedHome = QFileInfo(home).canonicalFilePath();
    if ((!resolvedHome.isEmpty() && IsInside(resolved, resolvedHome)) ||
        (stat(QFile::encodeName(resolved).constData(), &status) == 0 && status.st_uid == owner.user)) {
        return true;
    }
    *failure = QStringLiteral("\"%1\" leads to \"%2\", outside %3's home and not theirs")
                   .arg(folder, resolved, UserName(owner.user));
    return false;
}

bool IsOwnersFolder(const QString& folder, const OwnFilesOwner& owner, QString* failure) {
    return IsOwnersFolder(folder, owner, QDir::homePath(), failure);
}

int OpenOwnFile(const QString& path, const OwnFilesOwner& owner, int flags, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the open succeed only for a new file, which is how a file to hand over is told
    // from one that was there already.
    const int made = open(name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (made >= 0) {
        GiveToOwner(made, owner);
        return made;
    }
    // Opened without O_CREAT: if the file went away between the two calls, the answer is -1 with
    // ENOENT.
    return errno == EEXIST ? open(name.constData(), flags | O_CLOEXEC) : -1;
}
