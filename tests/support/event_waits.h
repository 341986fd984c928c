#pragma once

#include <gtest/gtest.h>

#include <QTest>

// Waits that fail the test through GoogleTest. Qt's QTRY_ macros report to a
// Qt test run, which these executables do not have: a QTRY_ that never holds
// only leaves the test early, and the test passes.

namespace testing_support {

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
testing::AssertionResult Eventually(Condition condition, int milliseconds = 5000) {
    if (QTest::qWaitFor(condition, milliseconds)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the condition did not hold within " << milliseconds << " ms";
}

// Runs the event loop until actual() equals expected; a failure shows the last value.
template <typename Actual, typename Expected>
testing::AssertionResult BecomesEqual(Actual actual, const Expected& expected, int milliseconds = 5000) {
    if (QTest::qWaitFor([&] { return actual() == expected; }, milliseconds)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "still " << testing::PrintToString(actual()) << " after "
                                       << milliseconds << " ms, not " << testing::PrintToString(expected);
}

}  // namespace testing_support
