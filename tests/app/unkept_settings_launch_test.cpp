// The built program, launched with a home where nothing can be made (a file
// stands where its folders should be), says on standard error that its
// settings can't be kept, naming the folder and the reason, and runs on.

#include "platform/base/bundle_info.h"

#include "tests/app/private_home.h"
#include "tests/support/event_waits.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The obstacle is a regular file used as a folder in the path to HOME. Making a folder below it
// fails for every user, root included, which taking away write permission would not achieve.
TEST(UnkeptSettingsLaunch, SaysOnStandardErrorThatTheSettingsCanNotBeKept) {
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    ASSERT_TRUE(private_home::MakeFolders(place.path()));
    const QString file = place.filePath(QStringLiteral("a file"));
    {
        // The inner block closes the file, so its bytes are on disk before the program starts.
        QFile blocking(file);
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
        blocking.write("in the way");
    }
    const QString home = file + QStringLiteral("/home");
    // Based on the writable folder, so the runtime folder and TMPDIR work as usual and the trouble
    // is confined to what lies below HOME.
    QProcessEnvironment environment = private_home::Environment(place.path());
    environment.insert(QStringLiteral("HOME"), home);
    // Left in place, these would still point into the writable folder. Without them the XDG
    // defaults below HOME apply: for a place "/t/x", the settings go to "/t/x/a
    // file/home/.config".
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        environment.remove(QString::fromLatin1(variable));
    }

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(place.path());
    app.start(QStringLiteral(PR_APP_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    const QString expected =
        QStringLiteral(
            "%1: Your settings can't be kept. I can't write in the folder "
            "\"%2/.config/%3\": Not a directory.")
            .arg(QLatin1String(bundle::kProductKey), home, QLatin1String(bundle::kOrganization));
    QString said;
    EXPECT_TRUE(testing_support::Eventually(
        [&] {
            // Each read empties the pipe's buffer, so the pieces are gathered in `said`; the
            // message may be split between two reads.
            said += QString::fromLocal8Bit(app.readAllStandardError());
            return app.state() != QProcess::Running || said.contains(expected);
        },
        60000))
        << said.toStdString();
    // The wait above also ends when the program does, so that it still runs has to be checked
    // separately.
    EXPECT_EQ(app.state(), QProcess::Running) << said.toStdString();
    EXPECT_TRUE(said.contains(expected)) << said.toStdString();
    app.kill();
    app.waitForFinished(60000);
    // The same bytes afterwards show that the program didn't clear the file away to make room for
    // its folders.
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("in the way"));
}

}  // namespace
