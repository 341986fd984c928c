#pragma once

#include "platform/base/kl_error.h"

#include <QString>

#include <cstdint>
#include <optional>

#include <sys/types.h>

// Who a file belongs to and what its permission bits let others do: what a
// new file must take from the file it replaces, so that a save run as root
// with a user's file or home leaves the file the user's, and a save of a
// shared file by another user never makes the file theirs.
struct FileOwnership {
    uid_t owner = 0;
    gid_t group = 0;
    uint32_t permissions = 0600;
};

// The owner, group and permission bits of the regular file at the path (a
// link followed); nothing when no regular file is there.
std::optional<FileOwnership> OwnershipOfFile(const QString& path);

// Gives the file open at the descriptor the owner and group, then the
// permission bits (in that order: a change of owner clears the set-ID bits).
// NO when the owner or group can't be given (an ordinary user's file can't
// change hands): the file then keeps its own, and its bits are not changed.
bool GiveOwnership(int descriptor, const FileOwnership& ownership, KLError* error);
