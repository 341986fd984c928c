// Settings that can't be kept are told in an alert naming the folder and the
// reason, and a launch where nothing can be kept shows it.
#include "shell/app/unkept_settings_alert.h"

#include "platform/settings/user_defaults.h"
#include "tests/shell/app/document_app_test_support.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/child_test_process.h"
#include "tests/support/event_waits.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

namespace testing_support {
namespace {

QString ReasonText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// Told from the main thread or another, the alert comes on a later turn of
// the event loop, naming the folder and the reason.
TEST(UnkeptSettingsAlert, NamesTheFolderAndTheReason) {
    const UnkeptSettings unkept{QStringLiteral("/media/home/.config/Harrowmint"), ReasonText(EROFS)};
    for (const bool fromAnotherThread : {false, true}) {
        SCOPED_TRACE(fromAnotherThread ? "from another thread" : "from the main thread");
        AlertAnswerer answer;
        if (fromAnotherThread) {
            std::thread([&unkept] { ShowUnkeptSettingsAlert(unkept); }).join();
        } else {
            ShowUnkeptSettingsAlert(unkept);
        }
        EXPECT_TRUE(answer.alerts().isEmpty());
        ASSERT_TRUE(Eventually([&] { return answer.alerts().size() == 1; }));
        const QString alert = answer.alerts().front();
        EXPECT_TRUE(alert.contains(QStringLiteral("Your settings can't be kept."))) << alert.toStdString();
        EXPECT_TRUE(alert.contains(QStringLiteral(
            "I can't write in the folder \"/media/home/.config/Harrowmint\": Read-only file system.")))
            << alert.toStdString();
    }
}

constexpr char kConfigHomeVariable[] = "PENNYROLL_UNKEPT_LAUNCH_CONFIG_HOME";

// A launch's side: its settings below a file, where nothing can be made.
TEST(UnkeptSettingsLaunchChild, LaunchesWhereNothingCanBeKept) {
    const QByteArray configHome = qgetenv(kConfigHomeVariable);
    if (configHome.isEmpty()) {
        GTEST_SKIP() << "run by UnkeptSettingsAlert.ALaunchWhereNothingCanBeKeptShowsIt";
    }
    qputenv("XDG_CONFIG_HOME", configHome);
    AlertAnswerer answer;
    NoteAppDelegate delegate;
    Launch(delegate);
    ASSERT_TRUE(Eventually([&] { return !answer.alerts().isEmpty(); }));
    EXPECT_EQ(answer.alerts().size(), 1);
    EXPECT_TRUE(answer.alerts().front().contains(QStringLiteral("I can't write in the folder \"") +
                                                 QFile::decodeName(configHome) +
                                                 QStringLiteral("/Harrowmint\": Not a directory.")))
        << answer.alerts().front().toStdString();
    // Nothing more is told at the next syncs.
    KLUserDefaults::standard().setValue(QStringLiteral("k"), 1);
    EXPECT_FALSE(KLUserDefaults::standard().sync());
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.alerts().size(), 1);
    CloseAllWindows();
    std::cout << "done" << std::endl;
}

TEST(UnkeptSettingsAlert, ALaunchWhereNothingCanBeKeptShowsIt) {
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString file = place.filePath(QStringLiteral("a file"));
    WriteFile(file, "in the way");
    QProcess child;
    QString failure;
    ASSERT_TRUE(StartChildTest(
        child, QStringLiteral("UnkeptSettingsLaunchChild.LaunchesWhereNothingCanBeKept"),
        {{QString::fromLatin1(kConfigHomeVariable), file + QStringLiteral("/config")}}, "done", &failure))
        << failure.toStdString();
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("Your settings can't be kept.")), 1) << said.toStdString();
    EXPECT_EQ(ReadFile(file), QByteArray("in the way"));
}

}  // namespace
}  // namespace testing_support
