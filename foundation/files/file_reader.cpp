/*
 * Opens one file, remembers its size and reads ranges from it with pread, which leaves no shared
 * file position to protect. Reads are checked against the remembered size, not the one on disk, so
 * growth made elsewhere shows only after actualFileSize. The size and the last error are atomics;
 * the block buffer is not guarded, so threads must not share readDataFrom or readBlock on one
 * object.
 */
#include "foundation/files/file_reader.h"

#include "foundation/files/file_error_code.h"
#include "foundation/logging/log_entry.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<KLFileReader> KLFileReader::create(const QString& path, int32_t* error) {
    std::unique_ptr<KLFileReader> reader(new KLFileReader);
    // On failure the reader is destroyed here, and its destructor releases whatever open had
    // already obtained.
    if (!reader->open(path, O_RDONLY, error)) {
        return nullptr;
    }
    return reader;
}

KLFileReader::KLFileReader() = default;

KLFileReader::~KLFileReader() {
    if (fileNumber_ >= 0) {
        ::close(fileNumber_);
    }
    // The buffer is released with std::free, so it must come from the malloc family; null is fine.
    std::free(readBuffer_);
}

// Call this once for an object: it stores a new buffer and descriptor without releasing earlier
// ones.
bool KLFileReader::open(const QString& path, int flags, int32_t* error) {
    const auto fail = [error](int32_t code) {
        if (error) {
            *error = code;
        }
        return false;
    };
    const QByteArray nativePath = QFile::encodeName(path);
    // A zero byte inside the name would end the C string early and open a different file.
    if (path.isEmpty() || nativePath.contains('\0')) {
        return fail(file_error::kBadPath);
    }
    readBuffer_ = static_cast<uint8_t*>(AllocateMemory(blockSize()));
    if (!readBuffer_) {
        return fail(file_error::kNoMemory);
    }
    filePath_ = path;
    fileNumber_ = ::open(nativePath.constData(), flags | O_CLOEXEC);
    if (fileNumber_ < 0) {
        return fail(ConvertUnixErrorCore(FileOperation::Open, errno));
    }
    int ignored = 0;
    if (!refreshSize(&ignored)) {
        return fail(file_error::kOther);
    }
    if (error) {
        *error = file_error::kNone;
    }
    return true;
}

bool KLFileReader::refreshSize(int* errorNumber) {
    struct stat status {};
    if (::fstat(fileNumber_, &status) != 0) {
        *errorNumber = errno;
        return false;
    }
    fileSize_.store(static_cast<uint64_t>(status.st_size));
    return true;
}

bool KLFileReader::readDataTo(void* destination, uint64_t length, uint64_t offset) {
    const uint64_t size = fileSize();
    // Testing length first keeps size - length from wrapping, and not adding offset + length
    // avoids overflow. With size 100 and length 20, offset 80 passes and 81 fails.
    if (length > size || offset > size - length) {
        return false;
    }
    const ssize_t done = ::pread(fileNumber_, destination, length, static_cast<off_t>(offset));
    if (done < 0 || static_cast<uint64_t>(done) != length) {
        // A short read has no errno of its own; it counts as a failed read.
        setError(ConvertUnixErrorCore(FileOperation::Read, done < 0 ? errno : EIO));
        return false;
    }
    return true;
}

const uint8_t* KLFileReader::readDataFrom(uint64_t offset, uint64_t* length) {
    *length = 0;
    const uint64_t size = fileSize();
    if (offset >= size) {
        return nullptr;
    }
    // The last block is usually short: in a file of 10000 bytes, offset 8192 gives 1808 bytes.
    const uint64_t count = std::min(blockSize(), size - offset);
    if (!readDataTo(readBuffer_, count, offset)) {
        return nullptr;
    }
    *length = count;
    return readBuffer_;
}

const uint8_t* KLFileReader::readBlock(uint64_t blockNumber, uint64_t* length) {
    return readDataFrom(blockNumber * blockSize(), length);
}

uint64_t KLFileReader::actualFileSize() {
    int errorNumber = 0;
    // If fstat fails, the earlier known size is kept and returned, so the result alone does not
    // show the failure.
    if (!refreshSize(&errorNumber)) {
        LogString(
            QStringLiteral("actualFileSize: Can't get size of file %1: %2").arg(filePath_).arg(errorNumber));
    }
    return fileSize();
}
