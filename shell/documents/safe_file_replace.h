#pragma once

#include "platform/kl_error.h"

#include <QString>

#include <cstdint>
#include <functional>

// The file steps of a safe save: a private temporary file beside the target
// is written, flushed, given the permissions of the file it replaces and
// renamed into place, so that at every moment the target's name holds either
// the old contents or the new ones.

// YES when the item at the path itself (not a link's target) is a folder.
bool IsFolderAtPath(const QString& path);

// Creates an empty file readable and writable by the owner alone (0600);
// fails when anything is at the path.
bool CreatePrivateFile(const QString& path, KLError* error);

// The permission bits the new file gets: those of the file now at the
// destination, 0600 when there is none.
uint32_t PermissionsForReplacing(const QString& destination);

// Gives the written file its permission bits and flushes it to the disk.
bool FinishWrittenFile(const QString& path, uint32_t permissions, KLError* error);

// Flushes the folder's entries (the renames made in it) to the disk.
void SyncFolder(const QString& folderPath);

// rename(2): replaces an item at `to` in one step.
bool RenameItem(const QString& from, const QString& to, KLError* error);

using RenameFunction = std::function<bool(const QString& from, const QString& to, KLError* error)>;

enum class ReplaceOutcome {
    Replaced,      // the new file is at the destination
    BackupFailed,  // nothing was moved; the temporary file is still there
    MoveFailed,    // the new file is still at the temporary path
};

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
    KLError error;
    // The old file went back to the destination after a failed move.
    bool backupRestored = false;
};

// Moves the temporary file to the destination. With a backup path and an item
// at the destination, that item first becomes the backup (an older backup is
// replaced by that rename); when the move then fails, the backup is renamed
// back so the destination keeps the old file. Without a backup path the
// destination is replaced by the one rename.
ReplaceResult MoveIntoPlace(const QString& temporaryPath, const QString& destination,
                            const QString& backupPath, const RenameFunction& rename = RenameItem);
