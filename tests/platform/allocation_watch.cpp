#include "tests/platform/allocation_watch.h"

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
};
thread_local Watched t_watched = {false, 0};

[[maybe_unused]] void Note(size_t size) {
    if (t_watched.on && size > t_watched.largest) {
        t_watched.largest = size;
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

void* malloc(size_t size) {
    Note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Note(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    Note(size);
    return __libc_realloc(block, size);
}
}
#endif

AllocationWatch::AllocationWatch() {
    t_watched = {true, 0};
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
