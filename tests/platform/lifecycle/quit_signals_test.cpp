// The signals to quit arrive as one event of the main loop, however many
// come; then they get their default action back, so that a second one ends a
// quit that hangs, and a signal ignored at launch stays ignored.
#include "platform/lifecycle/quit_signals.h"

#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <ostream>
#include <vector>

#include <signal.h>

namespace {

using testing_support::Eventually;

void (*Disposition(int signalNumber))(int) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

struct SignalCase {
    const char* name;
    // Ignored before the handlers are installed.
    std::vector<int> ignored;
    // Raised one after the other before the event loop runs.
    std::vector<int> raised;
    int told;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

const SignalCase kCases[] = {
    {"SIGTERM", {}, {SIGTERM}, SIGTERM},
    {"SIGHUP", {}, {SIGHUP}, SIGHUP},
    {"SIGINT", {}, {SIGINT}, SIGINT},
    {"three at once, the first told", {}, {SIGINT, SIGTERM, SIGINT}, SIGINT},
    {"SIGHUP ignored at launch (nohup)", {SIGHUP}, {SIGHUP, SIGTERM}, SIGTERM},
};

class QuitSignalsTest : public testing::TestWithParam<SignalCase> {
  protected:
    void TearDown() override {
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            signal(number, SIG_DFL);
        }
    }
};

TEST_P(QuitSignalsTest, TellsTheFirstOnceOnTheEventLoop) {
    const SignalCase& c = GetParam();
    for (int number : c.ignored) {
        signal(number, SIG_IGN);
    }
    QList<int> told;
    {
        KLQuitSignals quitSignals;
        QObject::connect(&quitSignals, &KLQuitSignals::received, [&](int number) { told.append(number); });
        ASSERT_TRUE(quitSignals.install());
        KLQuitSignals another;
        EXPECT_FALSE(another.install()) << "one instance holds the signals";
        for (int number : c.raised) {
            ASSERT_EQ(raise(number), 0);
        }
        EXPECT_TRUE(told.isEmpty()) << "told only on the event loop";
        ASSERT_TRUE(Eventually([&] { return !told.isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(told, QList<int>({c.told}));
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            const bool ignored = std::find(c.ignored.begin(), c.ignored.end(), number) != c.ignored.end();
            EXPECT_EQ(Disposition(number), ignored ? SIG_IGN : SIG_DFL) << "after being told: " << number;
        }
    }
    // A new instance takes the signals again.
    KLQuitSignals again;
    EXPECT_TRUE(again.install());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalsTest, testing::ValuesIn(kCases));

}  // namespace
