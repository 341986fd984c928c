// The built program ended from outside, on an X display of the test's own
// with a private home: a signal to quit (a logout, `systemctl --user stop`,
// `kill`, Ctrl+C in its terminal) keeps the session, names in the log the
// document whose changes are lost and ends the program by that signal; a
// program killed outright reopens at the next launch what was open when it
// died. Neither counts as a crash.
#include "platform/quit_signals.h"
#include "tests/app/private_home.h"
#include "tests/app/x_keys.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"
#include "tests/support/x_test_display.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

#include <signal.h>

namespace {

constexpr int kPatienceMs = 60000;

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EndedFromOutsideTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::XTestDisplay::serverInstalled() || !XKeys::installed()) {
            GTEST_SKIP() << "needs Xvfb and xdotool (./dev installs them)";
        }
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(private_home::MakeFolders(home_.path()));
        QString failure;
        ASSERT_TRUE(display_.start(&failure)) << failure.toStdString();
        keys_ = std::make_unique<XKeys>(display_.name());
    }

    void TearDown() override {
        for (QProcess* program : {&app_, &relaunched_}) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(kPatienceMs);
            }
        }
    }

    // A copy of a register in the home.
    QString registerNamed(const QString& name) {
        const QString path = home_.filePath(name);
        EXPECT_TRUE(QFile::copy(testing_support::FixturePath(QStringLiteral("household.HMpennyroll")), path));
        return path;
    }

    QStringList pathsOf(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names) {
            paths << home_.filePath(name);
        }
        return paths;
    }

    void launch(QProcess& program, const QStringList& names) {
        program.setProcessEnvironment(private_home::EnvironmentOnDisplay(home_.path(), display_.name()));
        program.setWorkingDirectory(home_.path());
        program.start(QStringLiteral(PR_APP_EXECUTABLE), pathsOf(names));
        ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    }

    // Waits while the program runs; false when it ended or the wait was in vain.
    static bool whileRunning(QProcess& program, const std::function<bool()>& condition) {
        const QDeadlineTimer patience(kPatienceMs);
        while (!condition()) {
            if (program.state() != QProcess::Running || patience.hasExpired()) {
                return false;
            }
            program.waitForFinished(20);
        }
        return true;
    }

    bool sessionBecomes(QProcess& program, const QStringList& names) {
        const bool became =
            whileRunning(program, [&] { return private_home::ReopenedFiles(home_.path()) == names; });
        EXPECT_TRUE(became) << "the session holds "
                            << testing::PrintToString(private_home::ReopenedFiles(home_.path())) << ", not "
                            << testing::PrintToString(names) << "\n"
                            << program.readAllStandardError().toStdString();
        return became;
    }

    // The program brings its windows forward one after the other, the last
    // one opened last: once it has the keyboard, keys reach none before it.
    bool focusComesTo(QProcess& program, const QString& name) {
        return whileRunning(program, [&] {
            const qulonglong window = keys_->windowTitled(name);
            return window != 0 && keys_->focusedWindow() == window;
        });
    }

    QTemporaryDir home_;
    testing_support::XTestDisplay display_;
    std::unique_ptr<XKeys> keys_;
    QProcess app_;
    QProcess relaunched_;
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
    const QByteArray before = Bytes(changed);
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
    EXPECT_TRUE(
        log.contains(QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved.\n")
                         .arg(KLQuitSignals::signalName(c.signalNumber), changed)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unchanged.HMpennyroll"))) << log.toStdString();
    EXPECT_EQ(private_home::ReopenedFiles(home_.path()),
              QStringList({"changed.HMpennyroll", "unchanged.HMpennyroll"}));
    EXPECT_EQ(Bytes(changed), before) << "nothing is saved without asking";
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
