// The watchdog of a quit that can't ask ends the process by the signal from
// a thread of its own, in a child whose main thread never comes back: it
// says so in the log, ends without the line where the log itself is held,
// and a second start changes nothing.
#include "platform/lifecycle/quit_watchdog.h"
#include "platform/base/program_log.h"
#include "tests/support/child_test_process.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <thread>

#include <signal.h>

namespace {

constexpr char kCaseVariable[] = "PR_QUIT_WATCHDOG_CASE";
constexpr int kPatienceMs = 60000;

struct WatchdogCase {
    const char* name;
    // Started first, then (when not 0) a second time with another signal.
    int signalNumber;
    int secondSignal;
    // The log writer never comes back.
    bool logHeld;
    const char* logged;
};

const WatchdogCase kCases[] = {
    {"ends by SIGTERM and says so", SIGTERM, 0, false, "Still running 100 ms after SIGTERM: ended at once."},
    {"a log held for good", SIGHUP, 0, true, nullptr},
    {"a second start changes nothing", SIGINT, SIGTERM, false,
     "Still running 100 ms after SIGINT: ended at once."},
};

void PrintTo(const WatchdogCase& c, std::ostream* out) {
    *out << c.name;
}

void HoldForGood() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

// The child's side: the log goes to standard output, or never returns.
TEST(QuitWatchdogChild, HoldsItsMainThreadOnceStarted) {
    const char* index = std::getenv(kCaseVariable);
    if (!index) {
        GTEST_SKIP() << "run by QuitWatchdogTest";
    }
    const WatchdogCase& c = kCases[std::atoi(index)];
    const ProgramLog held = [](const QString&) { HoldForGood(); };
    const ProgramLog printed = [](const QString& message) {
        std::cout << message.toStdString() << std::endl;
    };
    SetProgramLog(c.logHeld ? held : printed);
    std::cout << "ready" << std::endl;
    quit_watchdog::start(c.signalNumber, std::chrono::milliseconds(100));
    if (c.secondSignal != 0) {
        quit_watchdog::start(c.secondSignal, std::chrono::milliseconds(0));
    }
    HoldForGood();
}

class QuitWatchdogTest : public testing::TestWithParam<int> {};

TEST_P(QuitWatchdogTest, EndsTheProcessByTheSignalWhateverHoldsTheMainThread) {
    const WatchdogCase& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    QProcess child;
    QString failure;
    ASSERT_TRUE(testing_support::StartChildTest(
        child, QStringLiteral("QuitWatchdogChild.*"),
        {{QString::fromLatin1(kCaseVariable), QString::number(GetParam())}}, "ready", &failure))
        << failure.toStdString();
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(kPatienceMs);
    if (!ended) {
        testing_support::KillChildTest(child);
    }
    ASSERT_TRUE(ended) << "the child still runs";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), c.signalNumber);
    // Among the test framework's own lines.
    const QStringList logged = QString::fromLocal8Bit(child.readAllStandardOutput())
                                   .split(u'\n')
                                   .filter(QStringLiteral("Still running"));
    EXPECT_EQ(logged, c.logHeld ? QStringList() : QStringList{QString::fromLatin1(c.logged)});
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitWatchdogTest, testing::Range(0, int(std::size(kCases))),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(kCases[info.param].logHeld        ? "LogHeld"
                                                : kCases[info.param].secondSignal ? "SecondStart"
                                                                                  : "Ordinary");
                         });

}  // namespace
