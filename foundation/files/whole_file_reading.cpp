#include "foundation/files/whole_file_reading.h"

#include "foundation/process/large_pages.h"
#include "foundation/process/parallel_work.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Below a few parts of this size a second thread costs more than it saves.
constexpr qsizetype kMinPart = qsizetype(4) << 20;
constexpr qsizetype kReadStep = qsizetype(8) << 20;

int PartsFor(qsizetype size) {
    return ParallelWorkerCount(size, kMinPart);
}

qsizetype PartStart(qsizetype size, int parts, int i) {
    return size / parts * i + std::min<qsizetype>(i, size % parts);
}

// Opened without waiting: a named pipe would hold the open until some
// program writes into it.
class Descriptor {
  public:
    explicit Descriptor(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

bool Fail(int errorNumber, KLError* error) {
    if (error) {
        *error = KLError::fromErrno(errorNumber);
    }
    return false;
}

// Only a file is read: a pipe or a device may never end, while the reading
// holds the thread that asked. (A socket can't be opened at all.)
bool FailAsNoFile(mode_t mode, KLError* error) {
    if (S_ISDIR(mode)) {
        return Fail(EISDIR, error);
    }
    if (error) {
        *error = KLError::fromErrno(EINVAL);
        error->failureReason = S_ISFIFO(mode) ? QStringLiteral("It is a named pipe, not a file.")
                                              : QStringLiteral("It is a device, not a file.");
    }
    return false;
}

// A file past the largest is refused before its bytes are read, and one
// that grows past it while read is refused there: the reading holds its
// memory however large the file is or becomes.
bool FailAsTooLarge(qsizetype largest, KLError* error) {
    if (error) {
        *error = KLError::fromErrno(EFBIG);
        error->failureReason = QStringLiteral("It is larger than %1 bytes, the largest file that opens.")
                                   .arg(QLocale().toString(qlonglong(largest)));
    }
    return false;
}

// Reads until the end of the file, growing the buffer as needed up to the
// largest size and one byte more, which tells a file past it.
bool ReadToEnd(int fd, qsizetype expected, qsizetype largest, QByteArray& bytes, KLError* error) {
    // One spare byte, so that a file of the expected size ends without growing.
    bytes.resize(std::min(std::max<qsizetype>(expected, 4095), largest) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > largest) {
                bytes.clear();
                return FailAsTooLarge(largest, error);
            }
            bytes.resize(std::min(bytes.size() * 2, largest + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(errno, error);
        }
        if (got == 0) {
            break;
        }
        used += got;
    }
    bytes.truncate(used);
    return true;
}

enum class PartRead { Whole, Short, Failed };

PartRead ReadPart(int fd, char* target, qsizetype from, qsizetype to, int* errorNumber) {
    while (from < to) {
        const ssize_t got = ::pread(fd, target + from, size_t(std::min(kReadStep, to - from)), off_t(from));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *errorNumber = errno;
            return PartRead::Failed;
        }
        if (got == 0) {
            return PartRead::Short;
        }
        from += got;
    }
    return PartRead::Whole;
}

// Whether the file still ends where it ended when its size was taken.
bool EndsAt(int fd, qsizetype size) {
    char probe = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd, &probe, 1, off_t(size));
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

// The parts read at once into a buffer of the file's size; false when the
// file changed size meanwhile (nothing to tell) or a read failed (*failed set).
bool ReadParts(int fd, qsizetype size, int parts, QByteArray& bytes, int* failed) {
    bytes = QByteArray(size, Qt::Uninitialized);
    AdviseLargePages(bytes.data(), bytes.size());
    char* target = bytes.data();
    std::vector<PartRead> results(size_t(parts), PartRead::Whole);
    std::vector<int> errors(size_t(parts), 0);
    RunOnWorkers(parts, [&](int i) {
        const qsizetype from = PartStart(size, parts, i);
        const qsizetype to = i + 1 == parts ? size : PartStart(size, parts, i + 1);
        results[size_t(i)] = ReadPart(fd, target, from, to, &errors[size_t(i)]);
    });
    for (int i = 0; i < parts; ++i) {
        if (results[size_t(i)] == PartRead::Failed) {
            *failed = errors[size_t(i)];
            return false;
        }
    }
    return std::all_of(results.begin(), results.end(), [](PartRead r) { return r == PartRead::Whole; }) &&
           EndsAt(fd, size);
}

#if defined(__SSE2__)
bool IsAsciiChunk(const char* bytes) {
    return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))) == 0;
}
#endif

// Runs of plain ASCII, most of a file, are passed sixteen bytes at a time;
// what lies between them, from and to ASCII bytes and so at whole
// characters, is checked by Qt.
bool IsValidUtf8Text(QByteArrayView bytes) {
#if defined(__SSE2__)
    const char* text = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (;;) {
        while (i + 16 <= size && IsAsciiChunk(text + i)) {
            i += 16;
        }
        if (i + 16 > size) {
            return bytes.sliced(i).isValidUtf8();
        }
        qsizetype end = i + 16;
        while (end + 16 <= size && !IsAsciiChunk(text + end)) {
            end += 16;
        }
        end = end + 16 <= size ? end : size;
        if (!bytes.sliced(i, end - i).isValidUtf8()) {
            return false;
        }
        i = end;
    }
#else
    return bytes.isValidUtf8();
#endif
}

bool IsContinuation(char byte) {
    return (uint8_t(byte) & 0xC0) == 0x80;
}

// parts 0: as many as pay for the file's size.
bool ReadWholeFileWith(const QString& path, QByteArray& bytes, KLError* error, int parts, qsizetype largest) {
    const Descriptor file(path);
    if (file.fd() < 0) {
        return Fail(errno, error);
    }
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) {
        return Fail(errno, error);
    }
    if (!S_ISREG(info.st_mode)) {
        return FailAsNoFile(info.st_mode, error);
    }
    // A file reads at once; the reading blocks as it did before the open.
    ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);
    const qsizetype size = info.st_size > 0 ? qsizetype(info.st_size) : 0;
    if (size > largest) {
        return FailAsTooLarge(largest, error);
    }
    parts = parts > 0 ? parts : PartsFor(size);
    if (parts > 1 && size > 0) {
        int failed = 0;
        if (ReadParts(file.fd(), size, parts, bytes, &failed)) {
            return true;
        }
        if (failed != 0) {
            return Fail(failed, error);
        }
        // The file changed while it was read: once more from its start, plainly.
        if (::lseek(file.fd(), 0, SEEK_SET) < 0) {
            return Fail(errno, error);
        }
    }
    return ReadToEnd(file.fd(), size, largest, bytes, error);
}

}  // namespace

namespace whole_file_reading {

bool ReadWholeFileInParts(const QString& path, QByteArray& bytes, KLError* error, int parts,
                          qsizetype largest) {
    return ReadWholeFileWith(path, bytes, error, std::max(parts, 1), largest);
}

bool IsValidUtf8InParts(QByteArrayView bytes, int parts) {
    const qsizetype size = bytes.size();
    parts = int(std::clamp<qsizetype>(parts, 1, std::max<qsizetype>(size, 1)));
    // Each part but the first starts at the first character at or after its
    // share, so that no character is split between two parts: the text is
    // UTF-8 exactly when every part is.
    std::vector<qsizetype> starts(size_t(parts) + 1, size);
    starts[0] = 0;
    for (int i = 1; i < parts; ++i) {
        qsizetype start = std::max(starts[size_t(i) - 1], PartStart(size, parts, i));
        while (start < size && IsContinuation(bytes[start])) {
            ++start;
        }
        starts[size_t(i)] = start;
    }
    std::atomic<bool> valid{true};
    RunOnWorkers(parts, [&](int i) {
        const QByteArrayView part =
            bytes.sliced(starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)]);
        if (!IsValidUtf8Text(part)) {
            valid.store(false, std::memory_order_relaxed);
        }
    });
    return valid.load();
}

}  // namespace whole_file_reading

bool ReadWholeFile(const QString& path, QByteArray& bytes, KLError* error) {
    return ReadWholeFileWith(path, bytes, error, 0, kLargestWholeFile);
}

bool IsValidUtf8(QByteArrayView bytes) {
    return whole_file_reading::IsValidUtf8InParts(bytes, PartsFor(bytes.size()));
}
