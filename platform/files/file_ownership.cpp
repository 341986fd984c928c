#include "platform/files/file_ownership.h"

#include <QFile>

#include <cerrno>
#include <vector>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool Fail(KLError* error) {
    if (error) {
        *error = KLError::fromErrno(errno);
    }
    return false;
}

bool IsInGroup(gid_t group) {
    if (group == getegid()) {
        return true;
    }
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? size_t(count) : 0);
    const int got = count > 0 ? getgroups(count, groups.data()) : 0;
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == group) {
            return true;
        }
    }
    return false;
}

// The right to give a file any owner and group, root's unless dropped; it
// belongs to the thread.
bool MayChangeOwners() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_CHOWN)].effective & CAP_TO_MASK(CAP_CHOWN)) != 0;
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
    const gid_t group = ownership.group == status.st_gid ? gid_t(-1) : ownership.group;
    if ((owner != uid_t(-1) || group != gid_t(-1)) && fchown(descriptor, owner, group) != 0) {
        return Fail(error);
    }
    return fchmod(descriptor, ownership.permissions) == 0 || Fail(error);
}

bool MayGiveOwnership(const FileOwnership& ownership) {
    return MayChangeOwners() || (ownership.owner == geteuid() && IsInGroup(ownership.group));
}
