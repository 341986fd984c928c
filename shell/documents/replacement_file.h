#pragma once

#include "platform/base/kl_error.h"
#include "shell/documents/safe_file_replace.h"

#include <QString>

#include <cstdint>
#include <functional>

// Opens a file without a name in the folder (O_TMPFILE), readable and
// writable by the owner alone: its descriptor, or -1 with errno set.
using OpenUnnamedFunction = std::function<int(const QString& folder)>;
int OpenUnnamedFile(const QString& folder);

// Gives the file without a name open at the descriptor the name `to`, which
// must be free (linkat through /proc/self/fd).
using NameUnnamedFunction = std::function<bool(int descriptor, const QString& to, KLError* error)>;
bool NameUnnamedFile(int descriptor, const QString& to, KLError* error);

// The steps a ReplacementFile takes; tests put refusing ones in.
struct ReplacementSteps {
    OpenUnnamedFunction openUnnamed = OpenUnnamedFile;
    NameUnnamedFunction nameUnnamed = NameUnnamedFile;
};

// The new contents of a file that is to take the place of the one at the
// destination. Where the folder's file system allows, the new file has no
// name while it is written, so that a process killed before it is whole
// leaves nothing behind; it takes its hidden temporary name (see
// TemporaryPathBeside) only once written and synced, just before it is moved
// into place. Elsewhere it is written under that name from the start. Either
// way it is held locked, so that another save's clean-up of leftovers leaves
// it alone. Unless released, the file goes when this object goes.
class ReplacementFile {
  public:
    // `newFilePermissions`: the bits the file gets where none is at the
    // destination.
    explicit ReplacementFile(const QString& destination, ReplacementSteps steps = {},
                             uint32_t newFilePermissions = 0600);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the empty file, private to the owner (0600). Where the folder
    // refuses new files, the error's reason names the folder.
    bool create(KLError* error);
    bool isUnnamed() const { return unnamed_; }
    // Where the contents are to be written: the file without a name through
    // /proc/self/fd, else its temporary name.
    QString writingPath() const;
    // The temporary name the file has or is to take.
    const QString& temporaryPath() const { return temporaryPath_; }
    // Gives the written file its permission bits and flushes it to the disk.
    bool finish(uint32_t permissions, KLError* error);
    // Gives the written file the owner, group and permission bits of the file
    // at the destination (the new file's where there is none) and flushes it. Where that
    // owner or group can't be given, the file stays private to this process
    // and is to be written into the old file (writesInPlace).
    bool finish(KLError* error);
    bool writesInPlace() const { return inPlace_; }
    // A file without a name takes its temporary name; a named one has it.
    // Where the folder refuses the name, the error's reason names the folder.
    bool takeName(KLError* error);
    // The file was moved into place, or is kept under its temporary name.
    void release() { released_ = true; }
    // MoveIntoPlace for this file, once finished: it takes its name after the
    // backup, and is written into the old file where it writes in place.
    ReplaceResult moveIntoPlace(const QString& backupPath, const ReplaceSteps& steps = {});

  private:
    bool createUnnamed();
    // The destination's folder, where the new file is made.
    QString folder() const;

    ReplacementSteps steps_;
    QString destination_;
    QString temporaryPath_;
    int descriptor_ = -1;
    bool unnamed_ = false;
    bool named_ = false;
    bool released_ = false;
    bool inPlace_ = false;
    uint32_t newFilePermissions_;
};

// Writes the contents of a file through `write` (given the path to write)
// and puts the file in place of the one at the path, as a save without a
// backup does: leftovers of killed saves go first, a failed write leaves what
// was at the path untouched, and the file keeps its owner, group and
// permissions. For a file the program writes whole (an archive, an export).
// `newFilePermissions`: those of a file made where there was none.
using WriteContentsFunction = std::function<bool(const QString& writingPath, KLError* error)>;
bool ReplaceFileContents(const QString& path, const WriteContentsFunction& write, KLError* error,
                         uint32_t newFilePermissions = 0600);
