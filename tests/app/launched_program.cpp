/*
 * Drives a real program process from a test: it prepares a temporary home and an X display, starts
 * the program there, then polls until the expected window has the keyboard. SetUp has to succeed
 * first, because launch() takes its environment from the home and the display, and the focus
 * checks need the key sender. launch() returns once the process has started, which says nothing
 * about its windows, so a test waits through focusComesTo or dialogComes before it types. Both
 * processes use the same home and display, so a second launch finds the files the first one left.
 */
#include "tests/app/launched_program.h"

#include "tests/app/private_home.h"
#include "tests/support/test_environment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLibraryInfo>

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool GtkThemeInstalled() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platformthemes/libqgtk3.so"));
}

void LaunchedProgramTest::SetUp() {
    if (!testing_support::XTestDisplay::serverInstalled() || !XKeys::installed()) {
        GTEST_SKIP() << "needs Xvfb and xdotool (./dev installs them)";
    }
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(private_home::MakeFolders(home_.path()));
    QString failure;
    ASSERT_TRUE(display_.start(&failure)) << failure.toStdString();
    // Made last because it needs the name of a started display; after a skip or a failed assertion
    // above it stays null.
    keys_ = std::make_unique<XKeys>(display_.name());
}

void LaunchedProgramTest::TearDown() {
    // GoogleTest calls this even when SetUp skipped or failed; a process that was never started is
    // in state NotRunning and is passed over.
    for (QProcess* program : {&app_, &relaunched_}) {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(kPatienceMs);
        }
    }
}

QString LaunchedProgramTest::registerNamed(const QString& name) {
    const QString path = home_.filePath(name);
    // QFile::copy doesn't overwrite, so asking twice for the same name in one test fails this
    // expectation.
    EXPECT_TRUE(QFile::copy(testing_support::FixturePath(QStringLiteral("household.HMpennyroll")), path));
    return path;
}

QStringList LaunchedProgramTest::pathsOf(const QStringList& names) const {
    QStringList paths;
    for (const QString& name : names) {
        paths << home_.filePath(name);
    }
    return paths;
}

void LaunchedProgramTest::launch(QProcess& program, const QStringList& names, bool gtkTheme) {
    QProcessEnvironment environment = private_home::EnvironmentOnDisplay(home_.path(), display_.name());
    if (gtkTheme) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
        // No session bus: GTK keeps its settings in memory and looks for
        // no accessibility bus.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home_.path());
    program.start(executable_, pathsOf(names));
    // A failed assertion here leaves launch() but not the test that called it, which goes on
    // unless it checks for the failure.
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
}

bool LaunchedProgramTest::whileRunning(QProcess& program, const std::function<bool()>& condition) {
    const QDeadlineTimer patience(kPatienceMs);
    // The condition is tried before the state, so one that already holds counts even when the
    // program has just ended.
    while (!condition()) {
        if (program.state() != QProcess::Running || patience.hasExpired()) {
            return false;
        }
        // Serves as the 20 ms pause between tries, cut short when the program ends, and lets
        // QProcess notice that end without an event loop.
        program.waitForFinished(20);
    }
    return true;
}

bool LaunchedProgramTest::focusComesTo(QProcess& program, const QString& title) {
    return whileRunning(program, [&] {
        const qulonglong window = keys_->windowTitled(title);
        // Without the test for 0, no such window and no focus could both read as 0 and pass for a
        // match.
        return window != 0 && keys_->focusedWindow() == window;
    });
}

bool LaunchedProgramTest::dialogComes(QProcess& program, const QString& title) {
    const bool came = whileRunning(program, [&] { return keys_->focusedWindowTitle() == title; });
    EXPECT_TRUE(came) << "\"" << keys_->focusedWindowTitle().toStdString() << "\" has the keyboard, not \""
                      << title.toStdString() << "\"";
    return came;
}
