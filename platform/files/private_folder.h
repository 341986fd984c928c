#pragma once

#include "platform/files/own_files.h"

#include <QString>
#include <QStringList>

// Folders of the program's own that hold what is the user's alone (unsaved
// changes, say), checked as the desktop's rules check the runtime folder: a
// real folder, not a link, owned by the user, that no one else may enter
// (mode 0700). A folder that fails the check is never used, changed or
// emptied: a fresh one beside it ("Recovery 2" beside "Recovery") is used
// instead.

// A folder open for the calls relative to it (openat and the like), closed
// when this goes.
class OpenFolder {
  public:
    OpenFolder() = default;
    explicit OpenFolder(int descriptor) : descriptor_(descriptor) {}
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }

  private:
    int descriptor_ = -1;
};

// Opens the folder at the path when it is private to the owner; not open,
// with `fault` saying why it is not used ("it is a link"), otherwise, and
// `fault` empty when nothing is at the path.
OpenFolder OpenPrivateFolder(const QString& path, const OwnFilesOwner& owner, QString* fault);

// The private folder at the path, made (with the folders above it that are
// missing, all 0700 and the owner's) where nothing is there; not open, with
// `failure` saying why, where it fails the check or can't be made.
OpenFolder MakePrivateFolder(const QString& path, const OwnFilesOwner& owner, QString* failure);

// The folders tried in turn for a private folder: the path, then fresh
// ones beside it ("<path> 2", "<path> 3", ...); a few, so that a home full of
// bad ones costs nothing.
QStringList PrivateFolderCandidates(const QString& path);

// The private folder to use among the candidates of `first`: the first one
// that passes the check; where none does, the first that is not there yet,
// made (with the folders above it that are missing, all 0700 and the
// owner's) when `make` is set.
struct PrivateFolderChoice {
    // Empty when none can be used.
    QString path;
    // The candidates before it that failed, each as "\"<path>\" (<why>)".
    QStringList passedOver;
    // Nothing is at the path yet (it was not to be made).
    bool missing = false;
    // The folder was made by this choice.
    bool made = false;
    // Why no folder can be used or made.
    QString failure;
};
PrivateFolderChoice ChoosePrivateFolder(const QString& first, const OwnFilesOwner& owner, bool make);

// The candidates of `first` that pass the check now, in order.
QStringList SoundPrivateFolders(const QString& first, const OwnFilesOwner& owner);
