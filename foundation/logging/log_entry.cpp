/*
 * Everything logged here ends in LogString, which hands the text to one process-wide sink or,
 * while none is set, to the system log. The backtrace, exception and allocation helpers only build
 * text, so replacing the sink redirects them too.
 */
#include "foundation/logging/log_entry.h"

#include "platform/base/system_log.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include <execinfo.h>

namespace {

constexpr int kMaximumFrames = 50;

// Constant-initialised, so a sink installed during another file's static initialisation is not
// overwritten afterwards.
std::atomic<LogSink> g_logSink{nullptr};

QString CallStackText() {
    void* frames[kMaximumFrames];
    const int count = backtrace(frames, kMaximumFrames);
    // backtrace_symbols returns a single malloc block that holds the strings as well, so freeing
    // the array frees them all.
    const std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QString text;
    if (!symbols) {
        return text;
    }
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("   ") + QString::fromLocal8Bit(symbols.get()[i]) + QLatin1Char('\n');
    }
    return text;
}

void* LogAllocationFailure(uint64_t byteCount) {
    LogString(QStringLiteral("Allocation failed for %1 bytes.").arg(byteCount));
    LogBacktrace();
    return nullptr;
}

}  // namespace

void LogString(const QString& message) {
    // Loaded once: a SetLogSink(nullptr) on another thread cannot slip in between the test and the
    // call.
    if (const LogSink sink = g_logSink.load()) {
        sink(message);
    } else {
        WriteToSystemLog(message);
    }
}

LogSink SetLogSink(LogSink sink) {
    return g_logSink.exchange(sink);
}

void LogBacktrace() {
    const QString stack = CallStackText();
    if (!stack.isEmpty()) {
        LogString(stack);
    }
}

void LogException(const std::exception& exception, const QString& context) {
    LogString(context + QStringLiteral(": ") + QString::fromLocal8Bit(exception.what()) + QLatin1Char('\n') +
              CallStackText());
}

void LogException(std::exception_ptr exception, const QString& context) {
    if (!exception) {
        LogString(context + QStringLiteral(": no exception"));
        return;
    }
    try {
        // Rethrowing is how the type is recovered; the stack then logged is that of this call, not
        // of the original throw.
        std::rethrow_exception(exception);
    } catch (const std::exception& caught) {
        LogException(caught, context);
    } catch (...) {
        LogString(context + QStringLiteral(": unknown exception"));
    }
}

void* AllocateMemory(uint64_t byteCount) {
    void* block = std::malloc(byteCount);
    return block ? block : LogAllocationFailure(byteCount);
}

void* AllocateAndClearMemory(uint64_t byteCount) {
    void* block = std::calloc(1, byteCount);
    return block ? block : LogAllocationFailure(byteCount);
}
