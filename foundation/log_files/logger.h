#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class KLFileReaderWriter;

// The application's own log file: one time-stamped line per message in
// <log folder>/<bundle identifier>.log, kept below 4 MB by cutting it to its
// second half. Safe from any thread: messages are written one at a time,
// and an advisory lock keeps a second running copy from interleaving. Where
// the file can't be written, that is told once on standard error and in the
// system log, where the messages then go.
class KLLogger {
  public:
    static constexpr uint64_t kSizeCap = 4194304;

    static KLLogger& sharedInstance();
    static QString logFilePath();

    // Writes "Y-MM-DD hh:mm:ss <bundle identifier> <message>\n". A message
    // logged from within the logger's own work on this thread is dropped;
    // other threads wait their turn.
    void logString(const QString& message);

    // Closes the file (at application quit); a later message opens it again.
    void shutDown();

  private:
    KLLogger();
    ~KLLogger() = delete;

    bool openLogFile();
    void tellUnwritable(const QString& failure);
    void hookShutDown();
    void writeMessage(const QString& message);
    void appendLine(const QString& message);

    std::mutex mutex_;
    std::unique_ptr<KLFileReaderWriter> writer_;
    bool shutDownHooked_ = false;
    // Why the file can't be written, as last told.
    QString toldFailure_;
};
