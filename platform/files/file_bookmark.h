#pragma once

#include "platform/base/kl_error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Bookmark data of a file: its device, inode and absolute path. Resolving it
// finds the file at its path, or under another name in the same folder after a
// rename; nothing here asks the user or mounts anything.
//
// Layout: "HMBK", version 1, three zero bytes, device, inode and the length of
// the path as unsigned 64-bit little-endian numbers, then the path in UTF-8.
QByteArray CreateFileBookmark(const QString& path);  // empty when nothing is there

struct ResolvedBookmark {
    QString path;
    bool stale = false;  // the file was found elsewhere or was replaced: make the data again
};

// The file the bookmark points at; nullopt and the error filled (when given)
// when the data is damaged or the file is gone.
std::optional<ResolvedBookmark> ResolveFileBookmark(const QByteArray& bookmark, KLError* error = nullptr);
