#include "tests/platform/allocation_watch.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PR_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PR_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

// Plain data, so that reaching it from inside malloc allocates nothing.
struct Watched {
    bool on;
    size_t largest;
    int64_t live;
    int64_t peak;
};
thread_local Watched t_watched = {false, 0, 0, 0};

[[maybe_unused]] void Note(size_t size) {
    if (t_watched.on && size > t_watched.largest) {
        t_watched.largest = size;
    }
}

// A block that came or went, by its usable size.
[[maybe_unused]] void Hold(void* block, int64_t sign) {
    if (t_watched.on && block) {
        t_watched.live += sign * int64_t(malloc_usable_size(block));
        t_watched.peak = std::max(t_watched.peak, t_watched.live);
    }
}

}  // namespace

#ifndef PR_SANITIZED_ALLOCATOR
// The C library's own allocator under its second names; the program's
// malloc stands in front of it for every library of the process.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    Note(size);
    void* block = __libc_malloc(size);
    Hold(block, 1);
    return block;
}

void* calloc(size_t count, size_t size) {
    Note(count * size);
    void* block = __libc_calloc(count, size);
    Hold(block, 1);
    return block;
}

void* realloc(void* block, size_t size) {
    Note(size);
    const int64_t before = t_watched.on && block ? int64_t(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (t_watched.on && (moved || size == 0)) {
        t_watched.live -= before;
        Hold(moved, 1);
    }
    return moved;
}

void free(void* block) {
    Hold(block, -1);
    __libc_free(block);
}
}
#endif

AllocationWatch::AllocationWatch() {
    t_watched = {true, 0, 0, 0};
}

AllocationWatch::~AllocationWatch() {
    t_watched.on = false;
}

bool AllocationWatch::available() {
#ifdef PR_SANITIZED_ALLOCATOR
    return false;
#else
    return true;
#endif
}

size_t AllocationWatch::largest() const {
    return t_watched.largest;
}

size_t AllocationWatch::peakLive() const {
    return size_t(t_watched.peak);
}
