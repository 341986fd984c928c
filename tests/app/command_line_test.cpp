// The built program's command line: help and the version are printed on the
// terminal, with no display needed, and an option it does not know is
// refused with the usage on standard error, before any window opens. Without
// a display the program says so and exits 1, and nothing reads as a crash.

#include "platform/bundle_info.h"
#include "tests/app/private_home.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <ostream>

namespace {

struct CommandLine {
    const char* name;
    QStringList arguments;
    bool display;  // offscreen; otherwise no display at all
    int exitCode;
    const char* stdoutHas;  // empty: nothing on standard output
    const char* stderrHas;  // empty: nothing on standard error
};

void PrintTo(const CommandLine& c, std::ostream* out) {
    *out << c.name;
}

const CommandLine kCommandLines[] = {
    {"--help", {"--help"}, false, 0, "Usage: pennyroll [OPTION]... [FILE]...", ""},
    {"-h", {"-h"}, false, 0, "--version", ""},
    {"--version", {"--version"}, false, 0, "Pennyroll 1.", ""},
    {"an unknown long option", {"--bogus"}, true, 2, "", "unknown option \"--bogus\"\nUsage: pennyroll"},
    {"an unknown short option", {"-x", "a.HMpennyroll"}, true, 2, "", "unknown option \"-x\""},
    {"no display", {}, false, 1, "", "pennyroll: no display can be opened: DISPLAY is not set.\n"},
    {"no display, a file", {"a.HMpennyroll"}, false, 1, "", "no display can be opened"},
    {"no display, a toolkit option", {"-style", "fusion"}, false, 1, "", "no display can be opened"},
    {"no display, an unknown option",
     {"--bogus"},
     false,
     2,
     "",
     "unknown option \"--bogus\"\nUsage: pennyroll"},
    {"no display, --help after an unknown option", {"--bogus", "--help"}, false, 0, "Usage: pennyroll", ""},
};

class CommandLineTest : public testing::TestWithParam<CommandLine> {};

TEST_P(CommandLineTest, AnswersOnTheTerminalAndExits) {
    const CommandLine& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                             "XDG_SESSION_TYPE", "XDG_STATE_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (c.display) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(home.path());
    app.start(QStringLiteral(PR_APP_EXECUTABLE), c.arguments);
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    ASSERT_TRUE(app.waitForFinished(60000)) << "the program did not exit";

    const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), c.exitCode) << err.toStdString();
    if (*c.stdoutHas) {
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.stdoutHas))) << out.toStdString();
    } else {
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
    if (*c.stderrHas) {
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.stderrHas))) << err.toStdString();
    } else {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    EXPECT_TRUE(private_home::CrashReports(home.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineTest, testing::ValuesIn(kCommandLines));

}  // namespace
