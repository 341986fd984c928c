/*
 * Writes messages to standard error as UTF-8 and allocates memory, logging failures. A failed
 * allocation returns null, so callers must check; they own the block and release it with free.
 */
#include "foundation/log_entry.h"

#include <cstdio>
#include <cstdlib>

void LogString(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

namespace {

void* LogAllocationFailure(uint64_t byteCount) {
    LogString(QStringLiteral("Allocation failed for %1 bytes.").arg(byteCount));
    return nullptr;
}

}  // namespace

void* AllocateMemory(uint64_t byteCount) {
    // For 0 bytes malloc may return null, which is then logged as a failure too.
    void* block = std::malloc(byteCount);
    return block ? block : LogAllocationFailure(byteCount);
}

void* AllocateAndClearMemory(uint64_t byteCount) {
    void* block = std::calloc(1, byteCount);
    return block ? block : LogAllocationFailure(byteCount);
}
