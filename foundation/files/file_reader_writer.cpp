/*
 * Adds writing, flushing and truncating to the reader, with one mutex around each descriptor call
 * and the size update that belongs to it. Inherited reads skip that mutex and see the size through
 * its atomic, so a read may run alongside a write. The flock pair is separate and orders access
 * between processes; callers take and release it themselves.
 */
#include "foundation/files/file_reader_writer.h"

#include "foundation/files/file_error_code.h"
#include "foundation/logging/log_entry.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<KLFileReaderWriter> KLFileReaderWriter::create(const QString& path, int32_t* error,
                                                               int extraFlags) {
    std::unique_ptr<KLFileReaderWriter> writer(new KLFileReaderWriter);
    // O_APPEND must not be among the extra flags: on Linux pwrite would then append and ignore the
    // offset.
    if (!writer->open(path, O_RDWR | extraFlags, error)) {
        return nullptr;
    }
    return writer;
}

bool KLFileReaderWriter::writeData(const void* buffer, uint64_t length, uint64_t offset) {
    std::lock_guard lock(mutex_);
    const ssize_t done = ::pwrite(fileNumber_, buffer, length, static_cast<off_t>(offset));
    if (done < 0 || static_cast<uint64_t>(done) != length) {
        // A short write has no errno of its own; it counts as a failed write.
        setError(ConvertUnixErrorCore(FileOperation::Write, done < 0 ? errno : EIO));
        return false;
    }
    // The size only grows here: with 100 known bytes, 20 bytes at offset 90 make it 110, while the
    // same write at 10 leaves it at 100. The mutex keeps another writer from storing a smaller
    // size between the load and the store.
    if (offset + length > fileSize_.load()) {
        fileSize_.store(offset + length);
    }
    return true;
}

bool KLFileReaderWriter::sync() {
    std::lock_guard lock(mutex_);
    if (::fsync(fileNumber_) != 0) {
        setError(ConvertUnixErrorCore(FileOperation::Write, errno));
        return false;
    }
    return true;
}

bool KLFileReaderWriter::truncateToLength(uint64_t length) {
    std::lock_guard lock(mutex_);
    // ftruncate can also lengthen the file, filling the gap with zero bytes, so the size is set to
    // length either way.
    if (::ftruncate(fileNumber_, static_cast<off_t>(length)) != 0) {
        setError(ConvertUnixErrorCore(FileOperation::Write, errno));
        return false;
    }
    fileSize_.store(length);
    return true;
}

uint64_t KLFileReaderWriter::actualFileSize() {
    int errorNumber = 0;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = refreshSize(&errorNumber);
    }
    // Logged outside the lock: the log itself may be this file.
    if (!known) {
        LogString(QStringLiteral("[KLFileReaderWriter actualFileSize]: Can't get size of file %1: %2")
                      .arg(filePath())
                      .arg(errorNumber));
    }
    return fileSize();
}

bool KLFileReaderWriter::acquireFileLock() {
    int result = 0;
    // flock waits until the lock is free, and a signal can interrupt the wait, so EINTR means
    // trying again. The mutex is not held, so other threads can still use this object meanwhile.
    do {
        result = ::flock(fileNumber_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void KLFileReaderWriter::releaseFileLock() {
    ::flock(fileNumber_, LOCK_UN);
}
