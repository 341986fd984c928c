/*
 * A function-local thread_local array holds each thread's record; callers never free it.
 */
#include "foundation/process/thread_storage.h"

uint8_t* GetKLThreadStorage() {
    thread_local uint8_t storage[kThreadStorageBytes] = {};
    return storage;
}
