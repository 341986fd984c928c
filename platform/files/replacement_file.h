#pragma once

#include "platform/base/kl_error.h"
#include "platform/files/own_files.h"
#include "platform/files/replacement_destination.h"
#include "platform/files/safe_file_replace.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Opens a file without a name in the folder (O_TMPFILE), readable and
// writable by the owner alone: its descriptor, or -1 with errno set.
using OpenUnnamedFunction = std::function<int(const QString& folder)>;
int OpenUnnamedFile(const QString& folder);

// Gives the file without a name open at the descriptor the name `to`, which
// must be free (linkat through /proc/self/fd).
using NameUnnamedFunction = std::function<bool(int descriptor, const QString& to, KLError* error)>;
bool NameUnnamedFile(int descriptor, const QString& to, KLError* error);

// The steps a ReplacementFile takes to make and name its file; tests put
// refusing ones in.
struct ReplacementSteps {
    OpenUnnamedFunction openUnnamed = OpenUnnamedFile;
    NameUnnamedFunction nameUnnamed = NameUnnamedFile;
};

// How a file is replaced.
struct ReplaceOptions {
    // The old file keeps its contents under its backup name
    // (BackupPathBeside) once the new one is in place.
    bool keepBackup = false;
    // The permission bits of a file made where there was none; a file
    // replaced keeps its own.
    uint32_t newFilePermissions = 0600;
    // Who a file made where there was none belongs to; unset, the owner
    // OwnerOfNewFile gives its name. A file written for another user (by
    // root, in a folder of theirs) goes through no symbolic link at its
    // name: one there is refused, as it could lead anywhere they like.
    std::optional<OwnFilesOwner> newFileOwner;
    ReplacementSteps steps;
    // The steps of the move into place; tests put failing ones in.
    ReplaceSteps moveSteps;
};

// The new contents of a file that is to take the place of the one at a
// name: the one way the program replaces a file (a register, its backup, an
// export, an archive, the settings, a print, a recovery copy). The name is
// followed through its links (replacement_destination.h); what it leads to
// keeps its owner, group and mode, whoever replaces it.
//
// Where the folder's file system allows, the new file has no name while it
// is written, so that a process killed before it is whole leaves nothing
// behind; it takes its hidden temporary name (see TemporaryPathBeside) only
// once written and synced, just before it is moved into place. Elsewhere it
// is written under that name from the start. Either way it is held locked,
// so that another save's clean-up of leftovers leaves it alone. For a pipe
// or a device the new file is written, without a name, in the temporary
// folder (or in memory), and its bytes go through once whole. Unless
// released, the new file goes when this object goes.
class ReplacementFile {
  public:
    explicit ReplacementFile(const QString& path, ReplaceOptions options = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Why the name can't be replaced, known before anything is made: a
    // folder, a socket, a disk device or a loop of links at it (Refused), or
    // a folder at the backup name (BackupFailed). Nothing when it can be.
    std::optional<ReplaceResult> refusal() const;
    // Removes what killed saves of the file left beside it, then makes the
    // empty new file, private to the owner (0600). Fails with the refusal;
    // where the folder refuses new files, the error's reason names the
    // folder; a pipe that nothing reads from is refused, its reason saying so.
    bool create(KLError* error);
    bool isUnnamed() const { return unnamed_; }
    // Where the contents are to be written: the file without a name through
    // /proc/self/fd, else its temporary name.
    QString writingPath() const;
    // The temporary name the file has or is to take.
    const QString& temporaryPath() const { return temporaryPath_; }
    // The file the name leads to, which is replaced.
    const QString& destination() const { return destination_.path; }
    // Where the old file is kept; empty when no backup is kept.
    const QString& backupPath() const { return backupPath_; }
    // Once the contents are written: gives the new file the owner, group and
    // mode of the file it replaces (where there is none, a new file's
    // permissions and owner), flushes it and puts it in place. It is renamed over the old file
    // after the backup; where that owner or group can't be given, its bytes
    // are written into the old file after a backup copy (MoveIntoPlace); a
    // pipe or a device takes its bytes and stays. A file put in place is
    // released.
    ReplaceResult commit();
    // A file without a name takes its temporary name; a named one has it.
    // Where the folder refuses the name, the error's reason names the folder.
    bool takeName(KLError* error);
    // The new file stays under its temporary name.
    void release() { released_ = true; }

  private:
    bool createUnnamed(const QString& folder);
    bool createWrittenThrough(KLError* error);
    bool finish(KLError* error);
    ReplaceResult writeThrough();
    // Where the new file is made: beside the destination.
    QString folder() const;

    ReplaceOptions options_;
    ReplacementDestination destination_;
    QString temporaryPath_;
    QString backupPath_;
    int descriptor_ = -1;
    // The pipe or device written through, opened by create().
    int throughDescriptor_ = -1;
    bool unnamed_ = false;
    bool named_ = false;
    bool released_ = false;
    bool inPlace_ = false;
};

// Writes the contents of a file through `write` (given the path to write)
// and puts the file in place of the one at the path with a ReplacementFile:
// a failed write leaves what was at the path untouched, and the file keeps
// its owner, group and permissions. For a file the program writes whole (an
// export, an archive, the settings, a recovery copy).
using WriteContentsFunction = std::function<bool(const QString& writingPath, KLError* error)>;
bool ReplaceFileContents(const QString& path, const WriteContentsFunction& write, KLError* error,
                         const ReplaceOptions& options = {});
// The same for contents that are all in memory.
bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, KLError* error,
                      const ReplaceOptions& options = {});
