/*
 * Reads the owner, group and permission bits of a regular file by its path, and puts such a record
 * on another file through an open descriptor.
 */
#include "platform/files/file_ownership.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno as the failed call left it, so no other call may come between the two.
bool Fail(KLError* error) {
    if (error) {
        *error = KLError::fromErrno(errno);
    }
    return false;
}

}  // namespace

std::optional<FileOwnership> OwnershipOfFile(const QString& path) {
    struct stat status = {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileOwnership{status.st_uid, status.st_gid, uint32_t(status.st_mode & 07777)};
}

bool GiveOwnership(int descriptor, const FileOwnership& ownership, KLError* error) {
    struct stat status = {};
    if (fstat(descriptor, &status) != 0) {
        return Fail(error);
    }
    // Only what differs is asked, so that a file system without owners
    // (where every file has the mount's) is never refused.
    const uid_t owner = ownership.owner == status.st_uid ? uid_t(-1) : ownership.owner;
    // An ID of -1 tells fchown to leave that one alone: owner 1000 on a file of 1000 becomes -1.
    const gid_t group = ownership.group == status.st_gid ? gid_t(-1) : ownership.group;
    if ((owner != uid_t(-1) || group != gid_t(-1)) && fchown(descriptor, owner, group) != 0) {
        return Fail(error);
    }
    return fchmod(descriptor, ownership.permissions) == 0 || Fail(error);
}
