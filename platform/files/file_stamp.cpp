/*
 * Turns a stat result into a comparable stamp, taken from a path or from a status the caller
 * already has.
 */
#include "platform/files/file_stamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp StampOfStatus(const struct stat& status) {
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    return FileStamp{uint64_t(status.st_dev), uint64_t(status.st_ino), int64_t(status.st_size),
                     int64_t(status.st_mtim.tv_sec) * kNanosecondsPerSecond + status.st_mtim.tv_nsec};
}

std::optional<FileStamp> StampOfFile(const QString& path) {
    struct stat status = {};
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return StampOfStatus(status);
}
