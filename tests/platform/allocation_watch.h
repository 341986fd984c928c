#pragma once

#include <cstddef>

// The heap requests of one thread while a watch lasts, so that a test can
// hold a reader to what its input could honestly cost. Every malloc, calloc
// and realloc of the test program passes through here (Qt's included).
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
};
