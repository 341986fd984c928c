/*
 * Makes and reads the files, sockets and pipes that tests of file replacement need, and can force
 * the unnamed-file step to fail. The two pipe classes each work on a thread of their own, which
 * leaves the test free to block meanwhile. Both destructors tell their thread to stop and join it.
 */
#include "tests/support/replaced_files.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing_support {

ReplacementSteps RefusingUnnamedFiles(int errorNumber) {
    ReplacementSteps steps;
    steps.openUnnamed = [errorNumber](const QString&) {
        errno = errorNumber;
        return -1;
    };
    return steps;
}

bool UnnamedFilesWorkIn(const QString& folder) {
    const int fd = OpenUnnamedFile(folder);
    if (fd >= 0) {
        close(fd);
    }
    return fd >= 0;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // The marker tells a file that can't be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes, uint32_t permissions) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.close();
    }
    // Set after writing, since the umask does not touch chmod and a mode such as 0400 would refuse
    // an ordinary user's open.
    chmod(QFile::encodeName(path).constData(), permissions);
}

bool MakeSocketAt(const QString& path) {
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Strictly less, to leave room for the closing zero: an array of 108 bytes takes a name of
    // 107.
    const bool fits = name.size() < qsizetype(sizeof address.sun_path);
    if (fits) {
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
    }
    const bool bound =
        listening >= 0 && fits && bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (listening >= 0) {
        close(listening);
    }
    return bound;
}

PipeReader::PipeReader(const QString& path)
    : descriptor_(open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
      stop_(eventfd(0, EFD_CLOEXEC)) {
    if (descriptor_ >= 0 && stop_ >= 0) {
        thread_ = std::thread([this] { readToTheEnd(); });
    }
}

PipeReader::~PipeReader() {
    if (thread_.joinable()) {
        // Makes stop_ readable, which wakes the poll. The descriptors are closed only after the
        // join, as the thread uses them until then.
        const uint64_t one = 1;
        (void)!write(stop_, &one, sizeof one);
        thread_.join();
    }
    for (const int descriptor : {descriptor_, stop_}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

QByteArray PipeReader::received() {
    if (thread_.joinable()) {
        // The thread appends to bytes_ without a lock, so they are read only once it has ended.
        thread_.join();
    }
    return bytes_;
}

// A pipe that no writer ever opened polls as empty, not ended: the end comes
// once a writer that came closes.
void PipeReader::readToTheEnd() {
    char buffer[4096];
    while (true) {
        pollfd waiting[] = {{descriptor_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (poll(waiting, 2, 60000) <= 0 || waiting[1].revents != 0) {
            return;
        }
        const ssize_t got = read(descriptor_, buffer, sizeof buffer);
        // Zero means the last writer has closed; EAGAIN and EINTR just go round to poll again.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            return;
        }
        if (got > 0) {
            bytes_.append(buffer, got);
        }
    }
}

PipeEndIfStuck::PipeEndIfStuck(const QString& path, int flags)
    : thread_([this, name = QFile::encodeName(path), flags] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (ended_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) {
              return;
          }
          // Opening the other end frees a peer blocked in its own open, while O_NONBLOCK keeps
          // this thread from blocking in turn.
          const int descriptor = open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC);
          if (descriptor >= 0) {
              close(descriptor);
          }
      }) {}

PipeEndIfStuck::~PipeEndIfStuck() {
    {
        // Under the lock, the flag can't change between the waiter's check and its sleep, where
        // the notification would be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    ended_.notify_one();
    thread_.join();
}

}  // namespace testing_support
