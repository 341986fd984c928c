#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Folders of the program's own that hold what is the user's alone (unsaved
// changes, say), checked as the desktop's rules check the runtime folder: a
// real folder, not a link, owned by the user, that no one else may enter
// (mode 0700). A folder that fails the check is never used, changed or
// emptied: a fresh one beside it ("Recovery 2" beside "Recovery") is used
// instead.

// Who the program's own files and folders belong to: this user; for root
// with another user's HOME (sudo -E, a root shell), the owner of the home,
// so that what a root run leaves there stays theirs to read and remove.
struct OwnFilesOwner {
    uid_t user = 0;
    gid_t group = 0;
    bool operator==(const OwnFilesOwner&) const = default;
};

// For this process, below the state folder: this user, or for root the
// owner of the nearest existing folder on the way from the state folder up
// to the home inside it that is not root's, else of the home.
OwnFilesOwner OwnerOfOwnFiles(const QString& stateFolder, const QString& home);
// The same for the state folder and home of the environment.
OwnFilesOwner OwnerOfOwnFiles();

// The user's name for messages ("root", "uid 4242" where it has none).
QString UserName(uid_t user);

// Gives the new file or folder open at the descriptor to the owner where it
// is not theirs yet; NO where it can't be given.
bool GiveToOwner(int descriptor, const OwnFilesOwner& owner);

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
