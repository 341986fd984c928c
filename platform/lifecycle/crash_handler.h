#pragma once

#include <QString>

// The program's own crash report. Once installed, a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT) writes one small text report into the
// crash-report folder, then the signal goes on with its default action, so
// the desktop's own dumper still sees the crash and the exit status is the
// signal's. The handler only makes async-signal-safe calls on buffers made at
// installation; a report holds the program, its version, the time, the signal
// and the call stack, and nothing of the program's memory or registers.
namespace crash_handler {

// Builds with a sanitizer keep the sanitizer's own report, which says more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAvailable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAvailable = false;
#else
inline constexpr bool kAvailable = true;
#endif
#else
inline constexpr bool kAvailable = true;
#endif

// The folder keeps at most this many of the program's reports.
inline constexpr int kReportsKept = 20;

// Creates the folder, leaves the newest kReportsKept - 1 reports of the
// program in it (so that a crash brings it to kReportsKept) and installs the
// handler, with an alternate stack so that a stack overflow is reported too.
// The program name starts every report's file name; a later call replaces
// the folder and names. False, with nothing installed, when a sanitizer is
// built in, the folder cannot be made, or a text is too long to keep.
bool Install(const QString& folder, const QString& programName, const QString& version);

// The file name of a report written at `secondsSince1970` by process `pid`:
// "<program>_YYYY-MM-DD-HHMMSS_<pid>.crash" in UTC.
QString ReportFileName(const QString& programName, int64_t secondsSince1970, int pid);

// Removes the oldest reports of the program in the folder until at most
// `kept` are left; other files stay.
void PruneReports(const QString& folder, const QString& programName, int kept);

}  // namespace crash_handler
