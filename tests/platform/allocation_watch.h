#pragma once

#include <cstddef>

// The heap requests of one thread while a watch lasts, so that a test can
// hold a reader to what its input could honestly cost. Every malloc, calloc,
// realloc and free of the test program passes through here (Qt's included).
// Under a sanitizer, whose allocator replaces ours, nothing is watched.
class AllocationWatch {
  public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool available();
    // The largest single request since the watch began.
    size_t largest() const;
    // The most bytes held at once since the watch began, less what the
    // thread freed of earlier blocks: the blocks' usable sizes, as the C
    // library gives them.
    size_t peakLive() const;
};
