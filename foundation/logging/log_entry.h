#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// The one way to write a log message. The text is finished: it is never read
// as a format. It goes to the installed sink: in every program the log
// file's (log_file_sink.cpp, installed before any static initialiser runs),
// which sends it to the system log instead only for a system version word
// below 0x0A0C00 (never on Linux). With no sink it goes to the system log.
void LogString(const QString& message);

// Where LogString hands its messages. The log file sits above everything that
// logs, so it fills this hook from above; tests put their own in its place.
using LogSink = void (*)(const QString& message);
// Installs the sink (null for none) and answers the one it replaces. Safe from
// any thread.
LogSink SetLogSink(LogSink sink);

// Logs the calling thread's call stack (at most 50 frames) as one entry of
// several lines, "   <frame>\n" each; nothing when it cannot be symbolised.
void LogBacktrace();

// Logs a caught exception: "<context>: <what>\n<call stack>" for a
// std::exception, "<context>: <description>" for anything else. Nothing is
// rethrown. Call it in the catch block, with std::current_exception() there.
void LogException(const std::exception& exception, const QString& context);
void LogException(std::exception_ptr exception, const QString& context);

// malloc and calloc that log "Allocation failed for %lu bytes." and the call
// stack on failure and return null; the caller frees with free().
void* AllocateMemory(uint64_t byteCount);
void* AllocateAndClearMemory(uint64_t byteCount);
