#pragma once

#include "platform/kl_error.h"

#include <QString>

#include <cstdint>
#include <functional>

// The file steps of a safe save: a private temporary file beside the target
// is written, flushed, given the permissions of the file it replaces and
// renamed into place, so that at every moment the target's name holds either
// the old contents or the new ones.

// A hidden name beside the path for a file being written: a leading dot and a
// GUID, ending in ".tmp" so that no document filter lists it.
QString TemporaryPathBeside(const QString& path);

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

// link(2): gives the file at `from` the second name `to`, which must be free.
bool LinkItem(const QString& from, const QString& to, KLError* error);

// Copies the bytes of the file at `from` to the new file `to`, flushed, with
// the permissions of `from`.
bool CopyFileItem(const QString& from, const QString& to, KLError* error);

using RenameFunction = std::function<bool(const QString& from, const QString& to, KLError* error)>;
using LinkFunction = RenameFunction;

// The steps MoveIntoPlace takes; tests put failing ones in.
struct ReplaceSteps {
    RenameFunction rename = RenameItem;
    LinkFunction link = LinkItem;
    LinkFunction copy = CopyFileItem;
};

enum class ReplaceOutcome {
    Replaced,      // the new file is at the destination
    BackupFailed,  // nothing was moved; the temporary file is still there
    MoveFailed,    // the new file is still at the temporary path
};

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
    KLError error;
};

// Moves the temporary file to the destination. With a backup path and a file
// at the destination, the backup name first gets that file as a second name
// (a hard link, or a copy where the file system has none, made under a hidden
// name and renamed over an older backup); then one rename puts the new file
// at the destination. The destination's name is never missing: a kill at any
// moment leaves the old or the new file there, and a failed step leaves the
// old one.
ReplaceResult MoveIntoPlace(const QString& temporaryPath, const QString& destination,
                            const QString& backupPath, const ReplaceSteps& steps = {});
