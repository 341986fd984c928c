// The built program ended from outside, on an X display of the test's own
// with a private home: a signal to quit (a logout, `systemctl --user stop`,
// `kill`, Ctrl+C in its terminal) keeps the session, names in the log the
// document whose changes are lost and ends the program by that signal, also
// over a native GTK chooser, which runs a loop of its own, and during a print,
// which it stops; a program killed outright reopens at the next launch what
// was open when it died. Neither counts as a crash.
#include "platform/lifecycle/quit_signals.h"
#include "tests/app/launched_program.h"
#include "tests/app/private_home.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

#include <signal.h>

namespace {

// What the program logs when a signal's quit had to cut short whatever held
// it, instead of closing it.
const QString kCutShort = QStringLiteral("Still running");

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

// Keys typed one after the other, then the dialog that has the keyboard.
struct DialogStep {
    const char* keys;
    const char* title;
};

struct SignalCase {
    const char* name;
    int signalNumber;
    // The dialogs up when the signal comes: Qt's own run a nested event
    // loop of Qt's, GTK's a loop of GTK's.
    std::vector<DialogStep> dialogs = {};
    bool gtkTheme = false;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitSignalTest : public EndedFromOutsideTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(QuitSignalTest, KeepsTheSessionNamesTheLostChangesAndEndsByTheSignal) {
    const SignalCase& c = GetParam();
    if (c.gtkTheme && !GtkThemeInstalled()) {
        GTEST_SKIP() << "needs Qt's GTK theme (qt6-gtk-platformtheme, which ./dev installs)";
    }
    const QString changed = registerNamed(QStringLiteral("changed.HMpennyroll"));
    registerNamed(QStringLiteral("unchanged.HMpennyroll"));
    const QByteArray before = FileBytes(changed);
    launch(app_, {"unchanged.HMpennyroll", "changed.HMpennyroll"}, c.gtkTheme);
    ASSERT_TRUE(sessionBecomes(app_, {"changed.HMpennyroll", "unchanged.HMpennyroll"}));
    ASSERT_TRUE(focusComesTo(app_, QStringLiteral("changed.HMpennyroll")));
    // Delete removes the selected transaction; the title marks the change.
    ASSERT_TRUE(keys_->type(QStringLiteral("Delete")));
    ASSERT_TRUE(whileRunning(app_, [&] {
        return keys_->windowTitled(QStringLiteral("changed.HMpennyroll*")) != 0;
    })) << "the register did not change";
    for (const DialogStep& step : c.dialogs) {
        ASSERT_TRUE(keys_->type(QString::fromLatin1(step.keys)));
        ASSERT_TRUE(dialogComes(app_, QString::fromLatin1(step.title)));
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
    EXPECT_FALSE(log.contains(kCutShort)) << "the dialogs closed\n" << log.toStdString();
    EXPECT_EQ(private_home::ReopenedFiles(home_.path()),
              QStringList({"changed.HMpennyroll", "unchanged.HMpennyroll"}));
    EXPECT_EQ(FileBytes(changed), before) << "nothing is saved without asking";
    EXPECT_TRUE(private_home::CrashReports(home_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitSignalTest,
    testing::Values(
        SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGINT", SIGINT},
        SignalCase{"SIGTERM over the Open dialog", SIGTERM, {{"ctrl+o", "Select a file to open"}}},
        SignalCase{"SIGTERM over GTK's Open chooser", SIGTERM, {{"ctrl+o", "Select a file to open"}}, true},
        SignalCase{"SIGHUP over GTK's Print to file chooser",
                   SIGHUP,
                   {{"ctrl+p", "Print"}, {"alt+f Tab space", "Print To File ..."}},
                   true}));

// A register long enough that its print lasts a while: the first row of the
// sample again and again.
QByteArray LongRegister(int rows) {
    QByteArray text = FileBytes(testing_support::FixturePath(QStringLiteral("household.HMpennyroll")));
    // The reconcile pane would show only the uncleared rows.
    text.replace("<reconcile>1</reconcile>", "");
    const qsizetype start = text.indexOf("<trans>");
    const qsizetype end = text.indexOf("</trans>", start) + qsizetype(sizeof "</trans>" - 1);
    const QByteArray row = text.mid(start, end - start);
    QByteArray rowsText;
    rowsText.reserve(row.size() * rows);
    for (int i = 0; i < rows; ++i) {
        rowsText += row;
    }
    return text.insert(start, rowsText);
}

class SignalDuringAPrintTest : public EndedFromOutsideTest, public testing::WithParamInterface<SignalCase> {};

// The print stops as its Cancel stops it, at once, not after its last page,
// and the file it was writing never takes the chosen name.
TEST_P(SignalDuringAPrintTest, StopsThePrintAndLeavesNoPartOfItsFile) {
    const SignalCase& c = GetParam();
    {
        QFile file(home_.filePath(QStringLiteral("long.HMpennyroll")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(LongRegister(40000)) > 0);
    }
    const QString pdf = home_.filePath(QStringLiteral("long.pdf"));
    launch(app_, {"long.HMpennyroll"});
    ASSERT_TRUE(sessionBecomes(app_, {"long.HMpennyroll"}));
    ASSERT_TRUE(focusComesTo(app_, QStringLiteral("long.HMpennyroll")));
    ASSERT_TRUE(keys_->type(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(dialogComes(app_, QStringLiteral("Print")));
    // The output file's field, its text replaced; then Print.
    ASSERT_TRUE(keys_->type(QStringLiteral("alt+f ctrl+a")));
    ASSERT_TRUE(keys_->write(pdf));
    ASSERT_TRUE(keys_->type(QStringLiteral("alt+p")));
    ASSERT_TRUE(dialogComes(app_, QStringLiteral("Printing")));

    ASSERT_EQ(::kill(pid_t(app_.processId()), c.signalNumber), 0);
    ASSERT_TRUE(app_.waitForFinished(kPatienceMs));

    EXPECT_EQ(app_.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(app_.exitCode(), c.signalNumber);
    const QString log = private_home::LogText(home_.path());
    EXPECT_FALSE(log.contains(kCutShort)) << "the print stopped\n" << log.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(QDir(home_.path()).entryList({QStringLiteral("*long.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList())
        << "nothing of the print is left beside it";
    EXPECT_TRUE(private_home::CrashReports(home_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAPrintTest,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT}));

// The log as it grew since `offset`.
QString LogSince(const QString& home, qsizetype offset) {
    return private_home::LogText(home).mid(offset);
}

class HeldMainThreadTest : public EndedFromOutsideTest, public testing::WithParamInterface<SignalCase> {
  protected:
    // Sends the signal, waits for the log to say that the quit kept what it
    // keeps (the line that begins with `kept`), and answers how long the
    // program took from then to its end; nothing when it did not end within
    // `patience`.
    std::optional<std::chrono::milliseconds> endAfterTheQuitKept(QProcess& program, int signalNumber,
                                                                 const QString& kept, qsizetype logOffset,
                                                                 std::chrono::milliseconds patience) {
        EXPECT_EQ(::kill(pid_t(program.processId()), signalNumber), 0);
        const bool said =
            whileRunning(program, [&] { return LogSince(home_.path(), logOffset).contains(kept); });
        EXPECT_TRUE(said) << "the quit never said it kept the changes\n"
                          << LogSince(home_.path(), logOffset).toStdString();
        if (!said) {
            return std::nullopt;
        }
        QElapsedTimer sinceKept;
        sinceKept.start();
        // A program that has ended already is no longer waited for.
        if (program.state() != QProcess::NotRunning && !program.waitForFinished(int(patience.count()))) {
            return std::nullopt;
        }
        return std::chrono::milliseconds(sinceKept.elapsed());
    }
};

// However the main thread is held once the unsaved changes are kept, the
// process ends by the signal soon after, with no crash report: a build of
// the program whose main thread never comes back from the end of its event
// loop. The bound is that of an ordinary end, measured first on this
// machine as it is now, and 1.5 s.
TEST_P(HeldMainThreadTest, EndsByTheSignalSoonAfterTheChangesAreKept) {
    const SignalCase& c = GetParam();
    const QString name = KLQuitSignals::signalName(c.signalNumber);
    launch(app_, {});
    ASSERT_TRUE(whileRunning(app_, [&] {
        return !QDir(private_home::RuntimeFolder(home_.path()))
                    .entryList({QStringLiteral("*.socket")}, QDir::System)
                    .isEmpty();
    }));
    const std::optional<std::chrono::milliseconds> ordinary =
        endAfterTheQuitKept(app_, c.signalNumber, QStringLiteral("Quit on %1 without asking").arg(name), 0,
                            std::chrono::minutes(1));
    ASSERT_TRUE(ordinary) << "the program as built did not end";

    const QString changed = registerNamed(QStringLiteral("changed.HMpennyroll"));
    const qsizetype logOffset = private_home::LogText(home_.path()).size();
    executable_ = QStringLiteral(PR_HELD_MAIN_THREAD_EXECUTABLE);
    launch(relaunched_, {"changed.HMpennyroll"});
    ASSERT_TRUE(focusComesTo(relaunched_, QStringLiteral("changed.HMpennyroll")));
    ASSERT_TRUE(keys_->type(QStringLiteral("Delete")));
    ASSERT_TRUE(whileRunning(relaunched_, [&] {
        return keys_->windowTitled(QStringLiteral("changed.HMpennyroll*")) != 0;
    })) << "the register did not change";

    const std::chrono::milliseconds bound = std::chrono::milliseconds(1500) + 2 * *ordinary;
    const std::optional<std::chrono::milliseconds> held = endAfterTheQuitKept(
        relaunched_, c.signalNumber,
        QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved; they are kept")
            .arg(name, changed),
        logOffset, bound);

    const QString log = LogSince(home_.path(), logOffset);
    ASSERT_TRUE(held) << "still running " << bound.count() << " ms after the changes were kept (an ordinary "
                      << "end took " << ordinary->count() << " ms)\n"
                      << log.toStdString();
    EXPECT_EQ(relaunched_.exitStatus(), QProcess::CrashExit) << "ended by the signal, as the parent sees it";
    EXPECT_EQ(relaunched_.exitCode(), c.signalNumber);
    EXPECT_TRUE(log.contains(QStringLiteral("The main thread is held for good."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Still running 900 ms after %1: ended at once.").arg(name)))
        << log.toStdString();
    EXPECT_TRUE(private_home::CrashReports(home_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, HeldMainThreadTest,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP},
                                         SignalCase{"SIGINT", SIGINT}));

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
