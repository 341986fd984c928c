#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// Positional reads of one file in blocks of 4096 bytes over a POSIX
// descriptor. The file is never created here. Reads take no lock.
class KLFileReader {
  public:
    // Opens an existing file read-only; null and the code in *error (8, 9,
    // 10 or the converted open error) when that fails, else *error = 0.
    static std::unique_ptr<KLFileReader> create(const QString& path, int32_t* error = nullptr);
    virtual ~KLFileReader();

    KLFileReader(const KLFileReader&) = delete;
    KLFileReader& operator=(const KLFileReader&) = delete;

    static constexpr uint64_t blockSize() { return 4096; }

    // Exactly `length` bytes at `offset`; false without touching the file or
    // error() when the range passes the known size.
    bool readDataTo(void* destination, uint64_t length, uint64_t offset);
    // Up to one block at `offset` into the reader's own buffer, which the
    // next read overwrites; null and *length 0 on failure or at the end.
    const uint8_t* readDataFrom(uint64_t offset, uint64_t* length);
    const uint8_t* readBlock(uint64_t blockNumber, uint64_t* length);

    // Asks the file system and stores the answer as the known size.
    virtual uint64_t actualFileSize();

    const QString& filePath() const { return filePath_; }
    uint64_t fileSize() const { return fileSize_.load(); }
    int32_t error() const { return error_.load(); }

  protected:
    KLFileReader();
    // Opens with the given open(2) flags; O_CLOEXEC is always added.
    bool open(const QString& path, int flags, int32_t* error);
    // fstat into the known size; false and the POSIX error otherwise.
    bool refreshSize(int* errorNumber);
    void setError(int32_t code) { error_.store(code); }

    int fileNumber_ = -1;
    std::atomic<uint64_t> fileSize_{0};

  private:
    QString filePath_;
    uint8_t* readBuffer_ = nullptr;
    std::atomic<int32_t> error_{0};
};
