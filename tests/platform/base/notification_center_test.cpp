/*
 * Checks which observers a post reaches, what removing one in the middle of a post does, and how
 * idle posts are held back and merged. The callbacks count into locals, whose addresses also serve
 * as the observers' identities. Immediate posts are checked right after the call, idle ones after
 * the event loop has run.
 */
#include "platform/base/notification_center.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

TEST(NotificationCenter, DeliversByNameAndObjectFilter) {
    KLNotificationCenter center;
    int sender = 0;
    int other = 0;
    int any = 0;
    int filtered = 0;
    // A null object filter accepts posts from sender and other alike, hence 2 here against 1 for
    // the filtered observer.
    center.addObserver(&any, QStringLiteral("n"), nullptr, [&](const KLNotification&) { ++any; });
    center.addObserver(&filtered, QStringLiteral("n"), &sender, [&](const KLNotification&) { ++filtered; });
    center.post(QStringLiteral("n"), &sender);
    center.post(QStringLiteral("n"), &other);
    center.post(QStringLiteral("m"), &sender);
    EXPECT_EQ(any, 2);
    EXPECT_EQ(filtered, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled) {
    KLNotificationCenter center;
    int first = 0;
    int second = 0;
    int calls = 0;
    // The count stays 0 only if this observer runs before second, so the test also relies on
    // delivery in the order of adding.
    center.addObserver(&first, QStringLiteral("n"), nullptr,
                       [&](const KLNotification&) { center.removeObserver(&second); });
    center.addObserver(&second, QStringLiteral("n"), nullptr, [&](const KLNotification&) { ++calls; });
    center.post(QStringLiteral("n"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, IdlePostsMergeAndCarryUserInfo) {
    KLNotificationCenter center;
    int calls = 0;
    QVariantMap seen;
    center.addObserver(&calls, QStringLiteral("idle"), nullptr, [&](const KLNotification& n) {
        ++calls;
        seen = n.userInfo;
    });
    center.postWhenIdle(QStringLiteral("idle"), nullptr, {{QStringLiteral("k"), 1}});
    // Merges with the pending post of the same name; it brings no user info, yet the first post's
    // "k" must survive.
    center.postWhenIdle(QStringLiteral("idle"));
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.value(QStringLiteral("k")).toInt(), 1);
}

}  // namespace
