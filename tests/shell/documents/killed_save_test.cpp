// Saves killed by SIGKILL while their new copy is written, in a child process
// that runs this test program again: where the file system has files without
// a name nothing is left beside the document; elsewhere the next save of the
// document removes what the killed one left.
#include "shell/documents/replacement_file.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/child_test_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>

namespace testing_support {
namespace {

constexpr char kFolderVariable[] = "PENNYROLL_KILLED_SAVE_FOLDER";
constexpr char kNamedVariable[] = "PENNYROLL_KILLED_SAVE_NAMED";
constexpr char kName[] = "Register.HMpennyroll";
constexpr qsizetype kContentsLength = 16 << 20;

QStringList TemporaryNamesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// The child's side: writes the new copy whole, says so and waits to be
// killed before the copy takes its place.
TEST(KilledSaveTest, ChildWritesAndWaits) {
    const char* folder = std::getenv(kFolderVariable);
    if (!folder) {
        GTEST_SKIP() << "run by KilledSaveTest.NothingOrTheNextSaveCleansUp";
    }
    TestDocument document;
    if (std::getenv(kNamedVariable)) {
        document.setReplacementSteps(RefusingUnnamedFiles());
    }
    document.contents = QByteArray(kContentsLength, 'n');
    document.afterWrite = [](const QString&) {
        std::cout << "written" << std::endl;
        std::cin.get();
    };
    document.saveTo(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(kName)), true, false);
    FAIL() << "the save was not killed";
}

// Runs the child until it has written its copy, then kills it.
void KillASave(const QString& folder, bool named) {
    QMap<QString, QString> variables = {{QString::fromLatin1(kFolderVariable), folder}};
    if (named) {
        variables.insert(QString::fromLatin1(kNamedVariable), QStringLiteral("1"));
    }
    QProcess child;
    QString failure;
    ASSERT_TRUE(StartChildTest(child, QStringLiteral("KilledSaveTest.ChildWritesAndWaits"), variables,
                               "written", &failure))
        << failure.toStdString();
    ASSERT_TRUE(KillChildTest(child));
}

TEST(KilledSaveTest, NothingOrTheNextSaveCleansUp) {
    if (std::getenv(kFolderVariable)) {
        GTEST_SKIP();
    }
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        QTemporaryDir folder;
        const QString target = folder.filePath(QString::fromLatin1(kName));
        WriteFile(target, "previous");

        KillASave(folder.path(), named);

        EXPECT_EQ(ReadFile(target), QByteArray("previous"));
        // Without files that have no name, the copy was written under its name.
        const bool leftNamed = named || !UnnamedFilesWorkIn(folder.path());
        EXPECT_EQ(TemporaryNamesIn(folder.path()).size(), leftNamed ? 1 : 0)
            << TemporaryNamesIn(folder.path()).join(u' ').toStdString();

        TestDocument document;
        document.backups = false;
        document.contents = "new";
        AlertAnswerer noAlerts;
        ASSERT_TRUE(document.saveTo(target, true, false));
        EXPECT_TRUE(TemporaryNamesIn(folder.path()).isEmpty());
        EXPECT_EQ(ReadFile(target), QByteArray("new"));
    }
}

}  // namespace
}  // namespace testing_support
