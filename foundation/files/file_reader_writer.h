#pragma once

#include "foundation/files/file_reader.h"

#include <mutex>

// A KLFileReader that also writes, flushes and truncates. Each of these and
// the size query hold the object's lock while they touch the descriptor and
// the known size. Every write names its offset.
class KLFileReaderWriter : public KLFileReader {
  public:
    // Opens an existing file read-write, as KLFileReader::create, with the
    // open flags `extraFlags` besides (O_NOFOLLOW, say).
    static std::unique_ptr<KLFileReaderWriter> create(const QString& path, int32_t* error = nullptr,
                                                      int extraFlags = 0);

    // On success the known size grows to cover the written bytes.
    bool writeData(const void* buffer, uint64_t length, uint64_t offset);
    bool sync();
    bool truncateToLength(uint64_t length);
    uint64_t actualFileSize() override;

    // An advisory lock (flock) on the whole file, exclusive between
    // processes; threads of one process must serialise by other means.
    bool acquireFileLock();
    void releaseFileLock();

  private:
    KLFileReaderWriter() = default;

    std::mutex mutex_;
};
