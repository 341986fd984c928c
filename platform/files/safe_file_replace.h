#pragma once

#include "platform/base/kl_error.h"

#include <QString>

#include <cstdint>
#include <functional>

// The file steps of a safe save: a private temporary file beside the target
// is written, flushed, given the owner, group and permissions of the file it
// replaces and renamed into place, so that at every moment the target's name
// holds either the old contents or the new ones. Where the old file's owner
// or group can't be given (another user's file, saved by one allowed to
// write it), the new contents are written into the old file instead, after
// the backup: a file never changes hands. ReplacementFile
// (replacement_file.h) takes these steps for every file the program
// replaces; nothing else does.

// A hidden name beside the path for a file being written in its place: the
// path's file name between a leading dot and a GUID, ending in ".tmp", so that
// no document filter lists it and a later save of the same file knows it as
// one of its own. A very long file name is cut short to keep the name within
// the file system's limit.
QString TemporaryPathBeside(const QString& path);

// The name the old version of the file at the path keeps as its backup:
// Register.ext gets Register~.ext, a name without an extension Name~.
QString BackupPathBeside(const QString& path);

// YES when `name` is a name TemporaryPathBeside gives for the file name.
bool IsTemporaryNameFor(const QString& name, const QString& fileName);

// Removes what saves of the file at the path that were killed left beside
// it: regular files under its temporary names, owned by this user, that no
// save in progress holds locked. Anything else is left alone.
void RemoveLeftoverTemporaries(const QString& path);

// YES when the item at the path itself (not a link's target) is a folder.
bool IsFolderAtPath(const QString& path);

// Creates an empty file readable and writable by the owner alone (0600);
// fails when anything is at the path.
bool CreatePrivateFile(const QString& path, KLError* error);
// The same, answering the file's descriptor (open for writing), or -1.
int OpenPrivateFile(const QString& path, KLError* error);

// The bits a file made with the permissions gets under this process's umask,
// as files other programs make are.
uint32_t PermissionsUnderUmask(uint32_t permissions);

// Gives the written file open at the descriptor its permission bits and
// flushes it to the disk.
bool FinishWrittenDescriptor(int descriptor, uint32_t permissions, KLError* error);

// Flushes the folder's entries (the renames made in it) to the disk.
void SyncFolder(const QString& folderPath);

// rename(2): replaces an item at `to` in one step.
bool RenameItem(const QString& from, const QString& to, KLError* error);

// link(2): gives the file at `from` the second name `to`, which must be free.
bool LinkItem(const QString& from, const QString& to, KLError* error);

// Copies the bytes of the file at `from` to the new file `to`, flushed, with
// the owner, group and permissions of `from`; where its owner or group can't
// be given, with this process's and no more rights for the group than for
// anyone. Anything but a regular file at `from` is refused (EINVAL), unread.
bool CopyFileItem(const QString& from, const QString& to, KLError* error);

// Writes the bytes of the file at `from` over those of the existing file
// `to`, which keeps its owner, group and permissions, and flushes it. The
// room is taken first where the file system allows, so that a full disk
// leaves `to` as it was. Anything but a regular file at `to` is refused
// (EINVAL), unwritten.
bool WriteIntoFile(const QString& from, const QString& to, KLError* error);

using RenameFunction = std::function<bool(const QString& from, const QString& to, KLError* error)>;
using LinkFunction = RenameFunction;

// The steps MoveIntoPlace takes; tests put failing ones in.
struct ReplaceSteps {
    RenameFunction rename = RenameItem;
    LinkFunction link = LinkItem;
    LinkFunction copy = CopyFileItem;
    LinkFunction writeInPlace = WriteIntoFile;
};

// How the new file takes the old one's place: renamed over it, or, where it
// could not take the old file's owner and group, written into it.
enum class ReplaceWay { Rename, InPlace };

enum class ReplaceOutcome {
    Replaced,      // the new file is at the destination
    BackupFailed,  // nothing was moved; the temporary file is still there
    NamingFailed,  // the new file could not take its temporary name
    MoveFailed,    // the new file is still at the temporary path
    Refused,       // nothing was moved: what is at the destination can't be replaced
    WriteFailed,   // the new file could not be finished, or not all of it went
                   // into the pipe or device written through
};

// Gives a new file that was written without a name its temporary name.
using TakeNameFunction = std::function<bool(KLError* error)>;

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
    KLError error;
};

// Moves the temporary file to the destination. With a backup path and a file
// at the destination, the backup name first gets that file as a second name
// (a hard link, or a copy where the file system has none, made under a hidden
// name and renamed over an older backup); then one rename puts the new file
// at the destination. A new file written without a name takes its temporary
// name (takeName) only after the backup, just before that rename. The
// destination's name is never missing: a kill at any moment leaves the old or
// the new file there, and a failed step leaves the old one.
//
// In place, an old file this process may not write is refused before
// anything is done. Else the backup is a copy of the old file, and the new file's bytes
// are written into the old one, which keeps its owner, group and
// permissions; then the temporary file goes. The name is never missing
// either; a kill while the bytes are written leaves the contents part old,
// part new, with the backup and the temporary file whole beside them.
ReplaceResult MoveIntoPlace(const QString& temporaryPath, const QString& destination,
                            const QString& backupPath, const ReplaceSteps& steps = {},
                            const TakeNameFunction& takeName = {}, ReplaceWay way = ReplaceWay::Rename);
