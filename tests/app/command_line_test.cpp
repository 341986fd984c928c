// The built program's command line: help and the version are printed on the
// terminal, with no display needed, and an option it does not know is
// refused with the usage on standard error, before any window opens. Without
// a display, or on a platform that can't be used, the program says so and
// exits 1 (2 for an unknown option), and nothing reads as a crash.

#include "platform/base/bundle_info.h"
#include "tests/app/private_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <ostream>

namespace {

struct CommandLine {
    const char* name;
    QStringList arguments;
    const char* platform;  // QT_QPA_PLATFORM; null: no display at all
    int exitCode;
    const char* stdoutHas;  // empty: nothing on standard output
    const char* stderrHas;  // empty: nothing on standard error
};

void PrintTo(const CommandLine& c, std::ostream* out) {
    *out << c.name;
}

// A framebuffer that no machine has (and, set up below, a DRM device), so
// that these platforms fail wherever the test runs.
constexpr char kNoFramebuffer[] = "linuxfb:fb=/nonexistent/fb0";

const CommandLine kCommandLines[] = {
    {"--help", {"--help"}, nullptr, 0, "Usage: pennyroll [OPTION]... [FILE]...", ""},
    {"-h", {"-h"}, nullptr, 0, "--version", ""},
    {"--version", {"--version"}, nullptr, 0, "Pennyroll 1.", ""},
    {"an unknown long option",
     {"--bogus"},
     "offscreen",
     2,
     "",
     "unknown option \"--bogus\"\nUsage: pennyroll"},
    {"an unknown short option", {"-x", "a.HMpennyroll"}, "offscreen", 2, "", "unknown option \"-x\""},
    {"no display", {}, nullptr, 1, "", "pennyroll: no display can be opened: DISPLAY is not set.\n"},
    {"no display, a file", {"a.HMpennyroll"}, nullptr, 1, "", "no display can be opened"},
    {"no display, a toolkit option", {"-style", "fusion"}, nullptr, 1, "", "no display can be opened"},
    {"no display, an unknown option",
     {"--bogus"},
     nullptr,
     2,
     "",
     "unknown option \"--bogus\"\nUsage: pennyroll"},
    {"no display, --help after an unknown option", {"--bogus", "--help"}, nullptr, 0, "Usage: pennyroll", ""},
    {"a platform not installed",
     {},
     "bogus",
     1,
     "",
     "pennyroll: no display can be opened: the platform \"bogus\" can't be used, as it is not installed "
     "(the installed ones are "},
    {"a platform not installed, an unknown option", {"--frob"}, "bogus", 2, "", "unknown option \"--frob\""},
    {"a platform that finds no device", {}, "eglfs", 1, "", "the platform \"eglfs\" can't be used"},
    {"a platform with an option that finds no device, an unknown option",
     {"--frob"},
     "eglfs:size=800x600",
     2,
     "",
     "unknown option \"--frob\"\nUsage: pennyroll"},
    {"a platform that finds no screen",
     {},
     kNoFramebuffer,
     1,
     "",
     "pennyroll: the platform \"linuxfb\" can't be used: it finds no screen.\n"},
    {"a platform that finds no screen, an unknown option",
     {"-x"},
     kNoFramebuffer,
     2,
     "",
     "unknown option \"-x\""},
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
    if (c.platform) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
    }
    // Where the DRM platform would find a device; the toolkit's own messages
    // about it are its own.
    environment.insert(QStringLiteral("QT_QPA_EGLFS_INTEGRATION"), QStringLiteral("eglfs_kms"));
    environment.insert(QStringLiteral("QT_QPA_EGLFS_KMS_CONFIG"), home.filePath(QStringLiteral("kms.json")));
    QFile kms(home.filePath(QStringLiteral("kms.json")));
    ASSERT_TRUE(kms.open(QIODevice::WriteOnly));
    kms.write(R"({"device": "/nonexistent/card0"})");
    kms.close();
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
