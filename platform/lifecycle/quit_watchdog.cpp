#include "platform/lifecycle/quit_watchdog.h"

#include "platform/base/program_log.h"
#include "platform/lifecycle/quit_signals.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<bool> g_started{false};

// A line being logged, told to the waiting watchdog once written.
struct LogLine {
    QString text;
    std::mutex mutex;
    std::condition_variable written;
    bool done = false;
};

// Logs on a thread of its own and waits no longer than the log's patience.
void LogWithin(const QString& text) {
    auto line = std::make_shared<LogLine>();
    line->text = text;
    try {
        std::thread([line] {
            WriteToProgramLog(line->text);
            const std::lock_guard lock(line->mutex);
            line->done = true;
            line->written.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return;
    }
    std::unique_lock lock(line->mutex);
    line->written.wait_for(lock, quit_watchdog::kLogPatience, [&line] { return line->done; });
}

}  // namespace

namespace quit_watchdog {

void start(int signalNumber, std::chrono::milliseconds patience) {
    if (g_started.exchange(true)) {
        return;
    }
    const QString name = KLQuitSignals::signalName(signalNumber);
    try {
        std::thread([signalNumber, patience, name] {
            std::this_thread::sleep_for(patience);
            LogWithin(QStringLiteral("Still running %1 ms after %2: ended at once.")
                          .arg(patience.count())
                          .arg(name));
            KLQuitSignals::endBySignal(signalNumber);
        }).detach();
    } catch (const std::system_error&) {
        WriteToProgramLog(
            QStringLiteral("No thread can wait to end the quit on %1: ended at once.").arg(name));
        KLQuitSignals::endBySignal(signalNumber);
    }
}

}  // namespace quit_watchdog
