/*
 * Checks that two beeps raise the running count by exactly two.
 */
#include "platform/base/system_beep.h"

#include <gtest/gtest.h>

TEST(SystemBeep, EveryBeepIsCounted) {
    const uint64_t before = SystemBeepCount();
    SystemBeep();
    SystemBeep();
    EXPECT_EQ(SystemBeepCount(), before + 2);
}
