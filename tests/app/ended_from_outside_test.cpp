// The built program ended from outside, on an X display of the test's own
// with a private home: a signal to quit (a logout, `systemctl --user stop`,
// `kill`, Ctrl+C in its terminal) keeps the session, names in the log the
// document whose changes are lost and ends the program by that signal; a
// program killed outright reopens at the next launch what was open when it
// died. Neither counts as a crash.
#include "platform/lifecycle/quit_signals.h"
#include "tests/app/launched_program.h"
#include "tests/app/private_home.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <ostream>

#include <signal.h>

namespace {

class EndedFromOutsideTest : public LaunchedProgramTest {
  protected:
    bool sessionBecomes(QProcess& program, const QStringList& names) {
        const bool became =
            whileRunning(program, [&] { return private_home::ReopenedFiles(home_.path()) == names; });
        EXPECT_TRUE(became) << "the session holds "
                            << testing::PrintToString(private_home::ReopenedFiles(home_.path())) << ", not "
                            << testing::PrintToString(names) << "\n"
                            << program.readAllStandardError().toStdString();
        return became;
    }
};

struct SignalCase {
    const char* name;
    int signalNumber;
    // A modal dialog (its own event loop) is up when the signal comes.
    const char* dialogKeys = "";
    const char* dialogTitle = "";
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitSignalTest : public EndedFromOutsideTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(QuitSignalTest, KeepsTheSessionNamesTheLostChangesAndEndsByTheSignal) {
    const SignalCase& c = GetParam();
    const QString changed = registerNamed(QStringLiteral("changed.HMpennyroll"));
    registerNamed(QStringLiteral("unchanged.HMpennyroll"));
    const QByteArray before = FileBytes(changed);
    launch(app_, {"unchanged.HMpennyroll", "changed.HMpennyroll"});
    ASSERT_TRUE(sessionBecomes(app_, {"changed.HMpennyroll", "unchanged.HMpennyroll"}));
    ASSERT_TRUE(focusComesTo(app_, QStringLiteral("changed.HMpennyroll")));
    // Delete removes the selected transaction; the title marks the change.
    ASSERT_TRUE(keys_->type(QStringLiteral("Delete")));
    ASSERT_TRUE(whileRunning(app_, [&] {
        return keys_->windowTitled(QStringLiteral("changed.HMpennyroll*")) != 0;
    })) << "the register did not change";
    if (*c.dialogKeys) {
        ASSERT_TRUE(keys_->type(QString::fromLatin1(c.dialogKeys)));
        ASSERT_TRUE(focusComesTo(app_, QString::fromLatin1(c.dialogTitle)));
    }

    ASSERT_EQ(::kill(pid_t(app_.processId()), c.signalNumber), 0);
    ASSERT_TRUE(app_.waitForFinished(kPatienceMs));

    EXPECT_EQ(app_.exitStatus(), QProcess::CrashExit) << "ended by the signal, as the parent sees it";
    EXPECT_EQ(app_.exitCode(), c.signalNumber);
    const QString log = private_home::LogText(home_.path());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved; they "
                       "are kept for the next launch in \"%3/.local/state/Harrowmint/Recovery\".\n")
            .arg(KLQuitSignals::signalName(c.signalNumber), changed, home_.path())))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unchanged.HMpennyroll"))) << log.toStdString();
    EXPECT_EQ(private_home::ReopenedFiles(home_.path()),
              QStringList({"changed.HMpennyroll", "unchanged.HMpennyroll"}));
    EXPECT_EQ(FileBytes(changed), before) << "nothing is saved without asking";
    EXPECT_TRUE(private_home::CrashReports(home_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP},
                                         SignalCase{"SIGINT", SIGINT},
                                         SignalCase{"SIGTERM over the Open dialog", SIGTERM, "ctrl+o",
                                                    "Select a file to open"}));

struct KillCase {
    const char* name;
    QStringList launched;
    // Handed to the running copy by a second launch.
    QStringList handedOver;
    // Closed with Ctrl+W once the keyboard is theirs: the last one launched.
    QStringList closed;
    // What was open when it was killed, front first.
    QStringList open;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

class KilledProgramTest : public EndedFromOutsideTest, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledProgramTest, TheNextLaunchReopensWhatWasOpen) {
    const KillCase& c = GetParam();
    for (const QStringList& names : {c.launched, c.handedOver, QStringList({"later.HMpennyroll"})}) {
        for (const QString& name : names) {
            registerNamed(name);
        }
    }
    launch(app_, c.launched);
    QStringList front = c.launched;
    std::reverse(front.begin(), front.end());
    ASSERT_TRUE(sessionBecomes(app_, front));
    for (const QString& name : c.handedOver) {
        QProcess second;
        launch(second, {name});
        ASSERT_TRUE(second.waitForFinished(kPatienceMs));
        ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    }
    for (const QString& name : c.closed) {
        ASSERT_TRUE(focusComesTo(app_, name));
        ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+w")));
    }
    ASSERT_TRUE(sessionBecomes(app_, c.open));

    app_.kill();
    ASSERT_TRUE(app_.waitForFinished(kPatienceMs));

    // The file named at the next launch opens after the reopened ones.
    launch(relaunched_, {"later.HMpennyroll"});
    ASSERT_TRUE(sessionBecomes(relaunched_, QStringList({"later.HMpennyroll"}) + c.open));
    EXPECT_TRUE(private_home::CrashReports(home_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledProgramTest,
                         testing::Values(KillCase{"after a window opened",
                                                  {"a.HMpennyroll"},
                                                  {"b.HMpennyroll"},
                                                  {},
                                                  {"b.HMpennyroll", "a.HMpennyroll"}},
                                         KillCase{"after a window closed",
                                                  {"a.HMpennyroll", "b.HMpennyroll"},
                                                  {},
                                                  {"b.HMpennyroll"},
                                                  {"a.HMpennyroll"}}));

}  // namespace
