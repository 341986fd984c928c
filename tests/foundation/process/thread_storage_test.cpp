#include "foundation/process/thread_storage.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadStorage, OneRecordPerThreadStartingAtZero) {
    uint8_t* mine = GetKLThreadStorage();
    ASSERT_EQ(mine, GetKLThreadStorage());
    mine[kThreadStorageImageFocus] = 1;
    uint8_t* theirs = nullptr;
    uint8_t seen[kThreadStorageBytes] = {9, 9, 9, 9};
    std::thread other([&] {
        theirs = GetKLThreadStorage();
        for (int i = 0; i < kThreadStorageBytes; ++i) {
            seen[i] = theirs[i];
        }
        theirs[kThreadStorageImageFocus] = 2;
    });
    other.join();
    EXPECT_NE(theirs, mine);
    for (uint8_t byte : seen) {
        EXPECT_EQ(byte, 0);
    }
    EXPECT_EQ(mine[kThreadStorageImageFocus], 1);
}

}  // namespace
