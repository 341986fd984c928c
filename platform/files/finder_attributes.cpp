/*
 * Reads a file's mode, birth time, immutable mark, extension-hidden flag and label into one
 * record, and writes the writable part of it back. Mode, time and mark come from a single statx
 * call, the flag and label from extended attributes holding decimal text. Absent attributes read
 * as 0, and 0 is written by removing the attribute, so a record survives the round trip.
 */
#include "platform/files/finder_attributes.h"

#include "platform/base/lenient_number.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

// The attribute's text, empty when it is absent or the file system has none.
QByteArray ReadAttribute(const QByteArray& path, const char* name) {
    // A value longer than 64 bytes makes getxattr fail with ERANGE and so reads as absent.
    char buffer[64];
    const ssize_t length = getxattr(path.constData(), name, buffer, sizeof buffer);
    return length > 0 ? QByteArray(buffer, length) : QByteArray();
}

// Linux answers EPERM, not ENOTSUP, for user attributes on something that is neither a regular
// file nor a folder.
bool AttributesUnsupported(int errorNumber) {
    return errorNumber == ENOTSUP || errorNumber == EPERM;
}

// Sets the attribute to the number, or removes it for 0.
bool WriteAttribute(const QByteArray& path, const char* name, uint32_t value) {
    if (value == 0) {
        const bool removed = removexattr(path.constData(), name) == 0;
        // ENODATA means the attribute was not there, which is the state asked for.
        return removed || errno == ENODATA || AttributesUnsupported(errno);
    }
    const QByteArray text = QByteArray::number(value);
    const bool written = setxattr(path.constData(), name, text.constData(), text.size(), 0) == 0;
    return written || AttributesUnsupported(errno);
}

double BirthTime(const struct statx& status) {
    // The mask tells which fields were filled in; without the bit the time is meaningless.
    if (!(status.stx_mask & STATX_BTIME)) {
        return 0;
    }
    return double(status.stx_btime.tv_sec) + status.stx_btime.tv_nsec / 1e9;
}

bool IsImmutable(const struct statx& status) {
    return (status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
           (status.stx_attributes & STATX_ATTR_IMMUTABLE);
}

}  // namespace

void GetFinderAttributes(const QString& path, FinderAttributes* attributes) {
    *attributes = FinderAttributes();
    if (path.isEmpty()) {
        return;
    }
    const QByteArray native = NativePath(path);
    struct statx status = {};
    if (statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        return;
    }
    attributes->valid = 1;
    attributes->creationDate = BirthTime(status);
    attributes->locked = IsImmutable(status) ? 1 : 0;
    attributes->mode = status.stx_mode & 07777;
    attributes->extensionHidden =
        LenientBool(QString::fromLatin1(ReadAttribute(native, kExtensionHiddenAttribute))) ? 1 : 0;
    attributes->labelNumber =
        uint32_t(LenientInteger(QString::fromLatin1(ReadAttribute(native, kLabelAttribute))));
}

bool SetFinderAttributes(const QString& path, const FinderAttributes& attributes) {
    const QByteArray native = NativePath(path);
    if (path.isEmpty() || access(native.constData(), F_OK) != 0) {
        return false;
    }
    bool done = true;
    // Mode 0 stands for unknown, so it must not reach chmod, which would take every permission
    // away.
    if (attributes.mode != 0) {
        done = chmod(native.constData(), attributes.mode & 07777) == 0;
    }
    // The write stands left of && so that it still runs after a failed chmod.
    done = WriteAttribute(native, kExtensionHiddenAttribute, attributes.extensionHidden) && done;
    return WriteAttribute(native, kLabelAttribute, attributes.labelNumber) && done;
}
