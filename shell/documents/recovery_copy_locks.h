#pragma once

#include "platform/files/private_folder.h"

#include <QString>

// The lock that makes a recovery copy one running program's own: taken
// before the copy's first file is written, or by the listing that offers
// it, and held until the copy is removed or set aside, or its document lets
// it go (or the program ends), so that another running copy of the program
// (one per display) neither offers, sets aside nor removes it. Each copy has
// a lock file of its own, ".<identifier>.lock" beside its files, never
// replaced, locked with flock(2): the lock goes with the process, however
// it ends.
enum class CopyLock {
    // This process holds it (now, or from before).
    Held,
    // Another running process holds it.
    Busy,
    // Something at the lock file's name is not a regular file of the owner.
    NotOurs,
    // The lock file can't be opened or made.
    Failed,
};

// The name of a copy's lock file in its folder.
QString RecoveryLockName(const QString& identifier);

// Takes the lock of the copy in the open folder at `folderPath` for this
// process, making its lock file (already locked, so that no one finds it
// free in between) where there is none.
CopyLock LockRecoveryCopy(const OpenFolder& folder, const QString& folderPath, const QString& identifier,
                          const OwnFilesOwner& owner);
bool HoldsRecoveryCopy(const QString& folderPath, const QString& identifier);
// Lets the lock go; the lock file stays for the next holder.
void ReleaseRecoveryCopy(const QString& folderPath, const QString& identifier);
// Removes the lock file, then lets the lock go: the copy's files are gone.
void RemoveRecoveryCopyLock(const OpenFolder& folder, const QString& folderPath, const QString& identifier);
