/*
 * Passes each message to the writer held in an atomic pointer, or to the system log while that is
 * null.
 */
#include "platform/base/program_log.h"

#include "platform/base/system_log.h"

#include <atomic>

namespace {

std::atomic<ProgramLog> g_programLog{nullptr};

}  // namespace

void WriteToProgramLog(const QString& message) {
    if (const ProgramLog log = g_programLog.load()) {
        log(message);
    } else {
        WriteToSystemLog(message);
    }
}

ProgramLog SetProgramLog(ProgramLog log) {
    return g_programLog.exchange(log);
}
