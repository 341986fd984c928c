// The sink LogString hands its messages to in every program, and the
// platform layer's log: the application's log file, or the system log where
// the system version word is below 0x0A0C00 (never on Linux). Nothing calls
// into this file by name, so foundation's CMakeLists.txt names its installer
// to the linker.
#include "foundation/environment/kernel.h"
#include "foundation/log_files/logger.h"
#include "foundation/logging/log_entry.h"
#include "platform/base/program_log.h"
#include "platform/base/system_log.h"

#include <cstdint>

namespace {

// The first system whose messages go to the log file (10.12 in the word).
constexpr uint32_t kFirstLogFileSystem = 0x0A0C00;

void LogToLogFile(const QString& message) {
    if (g_systemVersion >= kFirstLogFileSystem) {
        KLLogger::sharedInstance().logString(message);
    } else {
        WriteToSystemLog(message);
    }
}

}  // namespace

// Priority 101, the first left to programs, runs it before every ordinary
// static initialiser, so that what they log reaches the file too. The
// attribute must be on the first declaration, or the priority is lost.
extern "C" __attribute__((constructor(101))) void InstallLogFileSink() {
    SetLogSink(&LogToLogFile);
    // What the platform layer tells (the settings it can't read or keep)
    // belongs in the same file.
    SetProgramLog(&LogString);
}
