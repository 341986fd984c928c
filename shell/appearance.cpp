/*
 * Keeps one process-wide dark-mode flag, false until set, which threads may share without a lock.
 */
#include "shell/appearance.h"

#include <atomic>

namespace {

std::atomic<bool> g_shellDarkMode{false};

}  // namespace

bool ShellDarkMode() {
    return g_shellDarkMode.load(std::memory_order_relaxed);
}

void SetShellDarkMode(bool dark) {
    g_shellDarkMode.store(dark, std::memory_order_relaxed);
}
