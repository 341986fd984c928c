#pragma once

#include "platform/files/replacement_file.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace testing_support {

// Steps whose opening of a file without a name fails with the error number;
// EOPNOTSUPP is the answer of a file system that has no such files.
ReplacementSteps RefusingUnnamedFiles(int errorNumber = EOPNOTSUPP);

// Whether the folder's file system has files without a name (the new copy
// of a replaced file is written that way where it has).
bool UnnamedFilesWorkIn(const QString& folder);

// The file's bytes, or "<missing>".
QByteArray ReadFile(const QString& path);
// Writes the bytes and gives the file the permissions.
void WriteFile(const QString& path, const QByteArray& bytes, uint32_t permissions = 0644);

// Binds a socket at the path and closes it: the node stays, as a program
// that listened there leaves it. NO where none can be bound.
bool MakeSocketAt(const QString& path);

// What reads from the named pipe at the path on a thread of its own, as
// another program would: opened when made, before any writer, it keeps every
// byte written until the writer closes its end.
class PipeReader {
  public:
    explicit PipeReader(const QString& path);
    // Stops reading, whether or not a writer came.
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    // What was read once the writer closed its end (or after a minute).
    QByteArray received();

  private:
    void readToTheEnd();

    int descriptor_ = -1;
    // Written to stop the reading thread.
    int stop_ = -1;
    std::thread thread_;
    QByteArray bytes_;
};

// Should a step wait for ever for the other end of the named pipe at the
// path, as an open of a pipe that nothing holds open waits, that end is
// opened after a minute (`flags`: O_RDONLY for a reader, O_WRONLY for a
// writer, opened without waiting) so that the test ends, and fails, rather
// than hangs.
class PipeEndIfStuck {
  public:
    PipeEndIfStuck(const QString& path, int flags);
    ~PipeEndIfStuck();
    PipeEndIfStuck(const PipeEndIfStuck&) = delete;
    PipeEndIfStuck& operator=(const PipeEndIfStuck&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace testing_support
