// The toolkit's own settings (the file dialogs' last folder) of a root run in
// another user's home go to root's own home, never into the user's settings
// folder as a file of root's; any other run keeps them where they are.
#include "platform/settings/toolkit_settings.h"

#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The toolkit's settings as a file dialog keeps them.
QString KeepToolkitSetting() {
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///somewhere"));
    settings.sync();
    return settings.fileName();
}

// The places the toolkit had before the test, given back after it.
class ToolkitSettingsTest : public testing::Test {
  protected:
    void TearDown() override {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope,
                               QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")));
        }
    }
};

TEST_F(ToolkitSettingsTest, ARootRunInAnotherUsersHomeKeepsThemInRootsOwnHome) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "runs as root with another user's home";
    }
    QTemporaryDir rootsHome;
    const testing_support::OtherUsersHome home;
    ASSERT_TRUE(home.isValid());
    PlaceToolkitSettings(rootsHome.path());
    const QString kept = KeepToolkitSetting();
    EXPECT_TRUE(kept.startsWith(rootsHome.path() + QStringLiteral("/.config/"))) << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral(".config/QtProject.conf"))));
}

TEST_F(ToolkitSettingsTest, ARunInItsOwnHomeKeepsThemThere) {
    QTemporaryDir elsewhere;
    const QString before = KeepToolkitSetting();
    PlaceToolkitSettings(elsewhere.path());
    EXPECT_EQ(KeepToolkitSetting(), before);
}

}  // namespace
