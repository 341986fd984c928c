#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct stat;

// A file as it was last read or written: a change on disk since then
// (another program's save, a copy over it, its removal) gives another stamp.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a stat call described.
FileStamp StampOfStatus(const struct stat& status);
// The stamp of the file at the path (a link followed); nothing when there is
// none.
std::optional<FileStamp> StampOfFile(const QString& path);
