/*
 * Checks that windows are listed from the one last brought forward to the back, with hidden ones
 * left out unless asked for.
 */
#include "platform/windows/window_order.h"
#include "tests/support/event_waits.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace {

TEST(WindowOrder, TheWindowLastBroughtForwardComesFirst) {
    window_order::startTracking();
    QWidget first;
    QWidget second;
    QWidget hidden;
    first.show();
    second.show();
    hidden.show();
    hidden.hide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // Only the front two are compared, so other windows may follow.
    EXPECT_EQ(window_order::frontToBack().mid(0, 2), (QList<QWidget*>{&second, &first}));

    first.activateWindow();
    // Activation may take effect later, so the new order is waited for.
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return window_order::frontToBack().value(0); }, &first));
    EXPECT_FALSE(window_order::frontToBack().contains(&hidden));
    EXPECT_TRUE(window_order::frontToBack(true).contains(&hidden));
    EXPECT_GT(window_order::frontToBack(true).indexOf(&hidden),
              window_order::frontToBack(true).indexOf(&second));
}

}  // namespace
