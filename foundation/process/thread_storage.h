#pragma once

#include <cstdint>

// A 4-byte record per thread, zero when the thread first asks for it.
// Byte 0 is the image-focus flag; bytes 1 to 3 are unused and stay 0.
inline constexpr int kThreadStorageBytes = 4;
inline constexpr int kThreadStorageImageFocus = 0;

// The first byte of the calling thread's record, valid for the thread's
// lifetime. Each thread has its own record, so its bytes need no lock.
uint8_t* GetKLThreadStorage();
