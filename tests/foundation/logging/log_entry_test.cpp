#include "foundation/logging/log_entry.h"

#include "foundation/environment/kernel.h"
#include "platform/base/system_log.h"
#include "platform/settings/user_defaults.h"
#include "tests/foundation/log_files/log_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace {

using log_test::LoggedMessages;
using log_test::ReadLog;

// Lines of the log that carry no prefix: the rest of multi-line entries.
QList<QByteArray> ContinuationLines() {
    QList<QByteArray> lines;
    for (const QByteArray& line : ReadLog().split('\n')) {
        if (line.startsWith("   ")) {
            lines.append(line);
        }
    }
    return lines;
}

struct Allocator {
    const char* name;
    void* (*allocate)(uint64_t);
};

// Names the case in test listings.
void PrintTo(const Allocator& c, std::ostream* os) {
    *os << c.name;
}

class FailedAllocationTest : public testing::TestWithParam<Allocator> {};

TEST_P(FailedAllocationTest, LogsTheSizeAndTheStackAndGivesNull) {
    const uint64_t huge = UINT64_MAX / 2;
    EXPECT_EQ(GetParam().allocate(huge), nullptr);
    const QList<QByteArray> messages = LoggedMessages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Allocation failed for " + QByteArray::number(huge) + " bytes.");
    // The stack is one entry: its first frame shares the prefixed line.
    EXPECT_TRUE(messages[1].startsWith("   "));
    const qsizetype frames = ContinuationLines().size() + 1;
    EXPECT_GT(frames, 2);
    EXPECT_LE(frames, 50);
}

INSTANTIATE_TEST_SUITE_P(Allocators, FailedAllocationTest,
                         testing::Values(Allocator{"Plain", &AllocateMemory},
                                         Allocator{"Cleared", &AllocateAndClearMemory}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Allocation, SucceedsQuietlyAndClearsOnRequest) {
    auto* cleared = static_cast<unsigned char*>(AllocateAndClearMemory(4096));
    ASSERT_NE(cleared, nullptr);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(cleared[i], 0) << i;
    }
    std::free(cleared);
    void* plain = AllocateMemory(64);
    EXPECT_NE(plain, nullptr);
    std::free(plain);
    EXPECT_TRUE(ReadLog().isEmpty());
}

TEST(LogString, PercentSignsAreNeverAFormat) {
    LogString(QStringLiteral("50% of %@ is %s %d %n"));
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"50% of %@ is %s %d %n"});
}

TEST(LogString, OlderSystemWordGoesToTheSystemLog) {
    QStringList systemLog;
    SetSystemLogInterceptor([&](const QString& message) { systemLog.append(message); });
    const uint32_t saved = g_systemVersion;
    g_systemVersion = 0x0A0B00;
    LogString(QStringLiteral("to the system log %@"));
    g_systemVersion = 0x0A0C00;
    LogString(QStringLiteral("to the file"));
    g_systemVersion = saved;
    SetSystemLogInterceptor({});
    EXPECT_EQ(systemLog, QStringList{QStringLiteral("to the system log %@")});
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"to the file"});
}

TEST(LogString, LinuxWordSendsMessagesToTheFileFromTheStart) {
    // No kernel made in this process yet.
    EXPECT_EQ(g_systemVersion, kLinuxSystemVersion);
    LogString(QStringLiteral("early"));
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"early"});
}

// The sink a static initialiser of this program finds: what it logs goes there.
LogSink SinkSeenByStaticInitialisers() {
    const LogSink installed = SetLogSink(nullptr);
    SetLogSink(installed);
    return installed;
}

const bool g_sinkInstalledBeforeStaticInitialisers = SinkSeenByStaticInitialisers() != nullptr;

TEST(LogSink, IsInstalledBeforeStaticInitialisersRun) {
    EXPECT_TRUE(g_sinkInstalledBeforeStaticInitialisers);
}

QStringList g_caught;

void CatchMessage(const QString& message) {
    g_caught.append(message);
}

TEST(LogSink, TakesEveryEntryInTheFilesPlace) {
    g_caught.clear();
    const LogSink fileSink = SetLogSink(&CatchMessage);
    LogString(QStringLiteral("plain %@"));
    LogException(std::runtime_error("gone"), QStringLiteral("Save failed"));
    LogBacktrace();
    EXPECT_EQ(AllocateMemory(UINT64_MAX / 2), nullptr);
    EXPECT_EQ(SetLogSink(fileSink), &CatchMessage);
    ASSERT_EQ(g_caught.size(), 5);
    EXPECT_EQ(g_caught[0], QStringLiteral("plain %@"));
    EXPECT_TRUE(g_caught[1].startsWith(QStringLiteral("Save failed: gone\n   ")));
    EXPECT_TRUE(g_caught[2].startsWith(QStringLiteral("   ")));
    EXPECT_EQ(g_caught[3], QStringLiteral("Allocation failed for %1 bytes.").arg(UINT64_MAX / 2));
    EXPECT_TRUE(g_caught[4].startsWith(QStringLiteral("   ")));
    EXPECT_TRUE(ReadLog().isEmpty());
    LogString(QStringLiteral("back to the file"));
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"back to the file"});
}

TEST(LogSink, WithoutOneMessagesGoToTheSystemLog) {
    QStringList systemLog;
    SetSystemLogInterceptor([&](const QString& message) { systemLog.append(message); });
    const LogSink fileSink = SetLogSink(nullptr);
    LogString(QStringLiteral("nowhere else"));
    SetLogSink(fileSink);
    SetSystemLogInterceptor({});
    EXPECT_EQ(systemLog, QStringList{QStringLiteral("nowhere else")});
    EXPECT_TRUE(ReadLog().isEmpty());
}

// The settings tell what they can't read or keep in the program's own log,
// once, where the logs copied for support find it.
TEST(LogSink, SettingsThatCanNotBeReadAreToldInTheLogFile) {
    QStringList systemLog;
    SetSystemLogInterceptor([&](const QString& message) { systemLog.append(message); });
    const QString domain = QStringLiteral("com.harrowmint.logged");
    ASSERT_TRUE(QDir().mkpath(KLUserDefaults(domain).filePath()));
    systemLog.clear();
    {
        KLUserDefaults defaults(domain);
        defaults.setValue(QStringLiteral("k"), 1);
        defaults.sync();
    }
    SetSystemLogInterceptor({});
    EXPECT_TRUE(systemLog.isEmpty()) << systemLog.join(u'\n').toStdString();
    const QList<QByteArray> logged = LoggedMessages();
    ASSERT_EQ(logged.size(), 1) << ReadLog().toStdString();
    EXPECT_TRUE(
        logged[0].startsWith("The settings in " + QFile::encodeName(KLUserDefaults(domain).filePath())))
        << logged[0].toStdString();
}

TEST(LogBacktrace, IsOneEntryOfIndentedFrames) {
    LogBacktrace();
    const QList<QByteArray> messages = LoggedMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("   "));
    EXPECT_FALSE(ContinuationLines().isEmpty());
    // "   <frame>\n" for the last frame too, then the line's own line feed.
    EXPECT_TRUE(ReadLog().endsWith("\n\n"));
}

TEST(LogException, StandardExceptionHasContextTextAndStack) {
    try {
        throw std::runtime_error("disk gone 100%");
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("Export failed"));
    }
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"Export failed: disk gone 100%"});
    EXPECT_FALSE(ContinuationLines().isEmpty());
}

TEST(LogException, OtherObjectsGiveTwoParts) {
    try {
        throw 42;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("Copy link failed"));
    }
    try {
        throw std::logic_error("bad state");
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("Image lock failed"));
    }
    const QList<QByteArray> messages = LoggedMessages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Copy link failed: unknown exception");
    EXPECT_EQ(messages[1], "Image lock failed: bad state");
    EXPECT_TRUE(ReadLog().contains("Copy link failed: unknown exception\n2"));
}

}  // namespace
