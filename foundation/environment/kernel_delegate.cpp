/*
 * Keeps one process-wide delegate pointer, null until set, in an atomic so threads can share it.
 */
#include "foundation/environment/kernel_delegate.h"

#include <atomic>

namespace {

std::atomic<KLKernelDelegate*> g_applicationDelegate{nullptr};

}  // namespace

void SetApplicationDelegate(KLKernelDelegate* delegate) {
    g_applicationDelegate.store(delegate);
}

KLKernelDelegate* ApplicationDelegate() {
    return g_applicationDelegate.load();
}
