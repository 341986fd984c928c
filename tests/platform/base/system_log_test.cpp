/*
 * Checks that log text is passed on as it is, percent signs included, with an interceptor and
 * without one.
 */
#include "platform/base/system_log.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(SystemLog, InterceptorGetsTheTextUnchangedUntilRemoved) {
    QStringList seen;
    SetSystemLogInterceptor([&](const QString& message) { seen.append(message); });
    WriteToSystemLog(QStringLiteral("100% of %s and %@"));
    // The interceptor holds `seen` by reference, so it has to be gone before the list is.
    SetSystemLogInterceptor({});
    WriteToSystemLog(QStringLiteral("to syslog"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("100% of %s and %@")});
}

TEST(SystemLog, ConversionsInTheTextAreNeverReadAsFormat) {
    // As a format these would read missing arguments and crash.
    WriteToSystemLog(QStringLiteral("%s%s%s%s%n%n"));
    SUCCEED();
}

}  // namespace
