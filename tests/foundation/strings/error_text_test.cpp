#include "foundation/strings/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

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
    EXPECT_EQ(reason(ErrorWith(QStringLiteral("‘a’ „b“"), QString())), QStringLiteral("'a' „b\"."));
}

// Every reason ends as a sentence, the system's own texts too.
TEST(ErrorReason, EndsWithAStop) {
    const struct {
        KLError error;
        const char* reason;
    } cases[] = {
        {KLError::fromErrno(EISDIR), "Is a directory."},
        {KLError::fromErrno(ENOENT), "No such file or directory."},
        {ErrorWith(QString(), QStringLiteral("Permission denied")), "Permission denied."},
        {ErrorWith(QStringLiteral("It can't be reached (Not a directory)"), QString()),
         "It can't be reached (Not a directory)."},
        {ErrorWith(QStringLiteral("The file is empty."), QString()), "The file is empty."},
        {ErrorWith(QStringLiteral("Is it there?"), QString()), "Is it there?"},
        {ErrorWith(QStringLiteral("Not now!"), QString()), "Not now!"},
        {ErrorWith(QStringLiteral("Cut short\u2026"), QString()), "Cut short\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reason(c.error), QString::fromUtf8(c.reason));
    }
}

}  // namespace
