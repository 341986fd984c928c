#pragma once

#include <QString>

#include <sys/types.h>

// Who the files and folders the program makes belong to: this user; for
// root with another user's HOME (sudo -E, a root shell), the owner of the
// home, so that what a root run leaves there (its log, its settings, its
// recovery copies, a register saved anew) stays theirs to read, write and
// remove, and their own later runs can go on using it.
struct OwnFilesOwner {
    uid_t user = 0;
    gid_t group = 0;
    bool operator==(const OwnFilesOwner&) const = default;
};

// For this process, of the program's own folder (the state or settings
// folder, say): this user, or for root the owner of the nearest existing
// folder on the way from that folder up to the home inside it that is not
// root's, else of the home.
OwnFilesOwner OwnerOfOwnFiles(const QString& folder, const QString& home);
// The same for the folder in the environment's home.
OwnFilesOwner OwnerOfOwnFiles(const QString& folder);
// The same for the state folder of the environment.
OwnFilesOwner OwnerOfOwnFiles();

// For a file the user names (a register saved anew, a print): as the
// program's own inside the environment's home; this user's elsewhere.
OwnFilesOwner OwnerOfNewFile(const QString& path);

// The user's name for messages ("root", "uid 4242" where it has none).
QString UserName(uid_t user);
// The user's home as the password database names it; empty where it names
// none.
QString HomeOfUser(uid_t user);

// Gives the new file or folder open at the descriptor to the owner where it
// is not theirs yet; NO where it can't be given.
bool GiveToOwner(int descriptor, const OwnFilesOwner& owner);

// Makes the folder at the path where nothing is there, with the folders
// above it that are missing, each with the permission bits `mode` and given
// to the owner. YES when a folder is at the path at the end (found, made, or
// made meanwhile by another); NO otherwise, with `failure` saying why. A
// folder that is already there is left as it is; none is made for another
// user where IsOwnersFolder says no.
bool MakeOwnFolders(const QString& path, const OwnFilesOwner& owner, mode_t mode, QString* failure);

// Whether root may make the owner's files in the folder: its links
// followed, it is inside the home or the owner's own; not where a link in
// the home leads out of it to a folder of root's or of a third user's. YES
// for files of this user's own, and where there is no folder yet; NO with
// `failure` saying why.
bool IsOwnersFolder(const QString& folder, const OwnFilesOwner& owner, const QString& home, QString* failure);
// The same for the environment's home.
bool IsOwnersFolder(const QString& folder, const OwnFilesOwner& owner, QString* failure);

// Opens the file at the path with `flags` (O_WRONLY, O_APPEND, ...), made
// where nothing is there with the permission bits `mode` and given to the
// owner: its descriptor, or -1 with errno set. What is already there (a link
// included) is opened as it is.
int OpenOwnFile(const QString& path, const OwnFilesOwner& owner, int flags, mode_t mode);
