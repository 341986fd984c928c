/*
 * Asks the kernel for huge pages for the whole 2 MB pages inside a buffer of at least 8 MB.
 */
#include "foundation/process/large_pages.h"

#include <cstdint>

#include <sys/mman.h>

void AdviseLargePages(char* data, qsizetype size) {
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    if (size < qsizetype(4 * kLargePage)) {
        return;
    }
    // Start rounds up, end rounds down: 9 MB at address 3 MB gives 4 MB to 12 MB.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + uintptr_t(size)) & ~(kLargePage - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}
