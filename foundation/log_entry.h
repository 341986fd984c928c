#pragma once

#include <QString>

#include <cstdint>

// The one way to write a log message. The text is finished: it is never read
// as a format.
void LogString(const QString& message);

// malloc and calloc that log "Allocation failed for %lu bytes." and the call
// stack on failure and return null; the caller frees with free().
void* AllocateMemory(uint64_t byteCount);
void* AllocateAndClearMemory(uint64_t byteCount);
