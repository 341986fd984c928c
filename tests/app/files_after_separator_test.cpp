// The built program, launched offscreen in a private home, opens what follows
// "--" as files even where a name reads as one of its own options or the
// toolkit's: each file it opens lands in the recent documents of its
// settings, the last opened first.

#include "tests/app/private_home.h"
#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <ostream>

namespace {

struct Launch {
    const char* name;
    QStringList arguments;
    // The files the folder holds, each a copy of a register.
    QStringList files;
    // The recent documents afterwards, most recent first.
    QStringList recents;
};

void PrintTo(const Launch& l, std::ostream* out) {
    *out << l.name;
}

const Launch kLaunches[] = {
    {"a name beginning with a dash", {"--", "-r.HMpennyroll"}, {"-r.HMpennyroll"}, {"-r.HMpennyroll"}},
    {"a toolkit option's name and the separator itself as names",
     {"--", "-reverse", "--"},
     {"-reverse", "--"},
     {"--", "-reverse"}},
    {"a file before the separator and an option's name after it",
     {"a.HMpennyroll", "--", "--version"},
     {"a.HMpennyroll", "--version"},
     {"--version", "a.HMpennyroll"}},
};

QStringList RecentDocuments(const QString& home) {
    const QString path = private_home::SettingsFile(home);
    if (!QFile::exists(path)) {
        return {};
    }
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("kl.recentDocuments")).toStringList();
}

class FilesAfterSeparatorTest : public testing::TestWithParam<Launch> {};

TEST_P(FilesAfterSeparatorTest, OpensEveryNameAfterItAsAFile) {
    const Launch& launch = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(private_home::MakeFolders(home.path()));
    const QString register_ = testing_support::FixturePath(QStringLiteral("household.HMpennyroll"));
    for (const QString& name : launch.files) {
        ASSERT_TRUE(QFile::copy(register_, home.filePath(name))) << name.toStdString();
    }
    QStringList expected;
    for (const QString& name : launch.recents) {
        expected.append(home.filePath(name));
    }

    QProcess app;
    app.setProcessEnvironment(private_home::Environment(home.path()));
    app.setWorkingDirectory(home.path());
    app.start(QStringLiteral(PR_APP_EXECUTABLE), launch.arguments);
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    // The recents are written soon after each open; a launch that ends has failed.
    EXPECT_TRUE(testing_support::Eventually(
        [&] { return app.state() != QProcess::Running || RecentDocuments(home.path()) == expected; }, 60000));
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    EXPECT_EQ(RecentDocuments(home.path()), expected);
    app.kill();
    app.waitForFinished(60000);
}

INSTANTIATE_TEST_SUITE_P(Launches, FilesAfterSeparatorTest, testing::ValuesIn(kLaunches));

}  // namespace
