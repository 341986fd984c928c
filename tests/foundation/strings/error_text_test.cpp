#include "foundation/strings/error_text.h"

#include <gtest/gtest.h>

namespace {

KLError ErrorWith(const QString& failureReason, const QString& description) {
    KLError error;
    error.failureReason = failureReason;
    error.description = description;
    return error;
}

TEST(ErrorReason, PrefersTheFailureReasonThenTheDescription) {
    EXPECT_EQ(reason(ErrorWith(QStringLiteral("Disk full."), QStringLiteral("Could not save."))),
              QStringLiteral("Disk full."));
    EXPECT_EQ(reason(ErrorWith(QString(), QStringLiteral("Could not save."))),
              QStringLiteral("Could not save."));
    EXPECT_EQ(reason(ErrorWith(QString(), QString())), QStringLiteral("An unknown error occurred."));
}

TEST(ErrorReason, StraightensTypographicQuotes) {
    EXPECT_EQ(reason(ErrorWith(QString(), QStringLiteral("The file “Bills” couldn’t be opened."))),
              QStringLiteral("The file \"Bills\" couldn't be opened."));
    EXPECT_EQ(reason(ErrorWith(QStringLiteral("‘a’ „b“"), QString())), QStringLiteral("'a' „b\""));
}

}  // namespace
