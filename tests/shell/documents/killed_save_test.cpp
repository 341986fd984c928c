// Saves killed by SIGKILL while their new copy is written, in a child process
// that runs this test program again: where the file system has files without
// a name nothing is left beside the document; elsewhere the next save of the
// document removes what the killed one left. Saves killed on their last steps,
// after the new copy took its hidden name or the old file got a staged second
// name, leave those behind, and the next open of the document removes them.
#include "platform/files/replacement_file.h"
#include "platform/files/safe_file_replace.h"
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
constexpr char kStepVariable[] = "PENNYROLL_KILLED_SAVE_STEP";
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

// The last steps of a save, where the child waits to be killed.
enum class LastStep { NewCopyNamed, OldFileStaged };

constexpr const char* kStepNames[] = {"named", "staged"};

void SayDoneAndWait() {
    std::cout << "written" << std::endl;
    std::cin.get();
}

// The child's side of a save that stops on one of its last steps: after the
// new copy took its hidden name, before it is renamed into place; or after
// the old file got its staged second name, before that is renamed to the
// backup's.
TEST(KilledSaveTest, ChildStopsOnALastStep) {
    const char* folder = std::getenv(kFolderVariable);
    const char* step = std::getenv(kStepVariable);
    if (!folder || !step) {
        GTEST_SKIP() << "run by KilledSaveTest.TheNextOpenRemovesWhatALastStepLeft";
    }
    const QString target = QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(kName));
    ReplaceOptions options;
    options.keepBackup = true;
    if (qstrcmp(step, kStepNames[0]) == 0) {
        options.steps.nameUnnamed = [](int descriptor, const QString& to, KLError* error) {
            const bool named = NameUnnamedFile(descriptor, to, error);
            SayDoneAndWait();
            return named;
        };
    } else {
        options.moveSteps.link = [](const QString& from, const QString& to, KLError* error) {
            const bool linked = LinkItem(from, to, error);
            SayDoneAndWait();
            return linked;
        };
    }
    ReplacementFile newFile(target, options);
    KLError error;
    ASSERT_TRUE(newFile.create(&error));
    WriteFile(newFile.writingPath(), QByteArray(kContentsLength, 'n'));
    newFile.commit();
    FAIL() << "the save was not killed";
}

TEST(KilledSaveTest, TheNextOpenRemovesWhatALastStepLeft) {
    if (std::getenv(kFolderVariable)) {
        GTEST_SKIP();
    }
    for (const LastStep step : {LastStep::NewCopyNamed, LastStep::OldFileStaged}) {
        const char* stepName = kStepNames[int(step)];
        SCOPED_TRACE(stepName);
        QTemporaryDir folder;
        const QString target = folder.filePath(QString::fromLatin1(kName));
        WriteFile(target, "previous");
        QProcess child;
        QString failure;
        ASSERT_TRUE(StartChildTest(child, QStringLiteral("KilledSaveTest.ChildStopsOnALastStep"),
                                   {{QString::fromLatin1(kFolderVariable), folder.path()},
                                    {QString::fromLatin1(kStepVariable), QString::fromLatin1(stepName)}},
                                   "written", &failure))
            << failure.toStdString();
        ASSERT_TRUE(KillChildTest(child));

        EXPECT_EQ(ReadFile(target), QByteArray("previous"));
        // Without files that have no name, the new copy was named from the start.
        const bool copyNamed = step == LastStep::NewCopyNamed || !UnnamedFilesWorkIn(folder.path());
        const QStringList left = TemporaryNamesIn(folder.path());
        EXPECT_EQ(left.size(), step == LastStep::OldFileStaged && copyNamed ? 2 : 1)
            << left.join(u' ').toStdString();
        QList<qsizetype> sizes;
        for (const QString& name : left) {
            sizes.append(ReadFile(folder.filePath(name)).size());
        }
        EXPECT_EQ(sizes.contains(kContentsLength), copyNamed) << "the whole new copy";
        if (step == LastStep::OldFileStaged) {
            EXPECT_TRUE(sizes.contains(qsizetype(sizeof "previous" - 1))) << "a second name of the old file";
            EXPECT_FALSE(QFile::exists(BackupPathBeside(target))) << "the backup was not made yet";
        }

        TestDocument document;
        AlertAnswerer noAlerts;
        ASSERT_TRUE(document.loadNativeFile(target));
        EXPECT_TRUE(TemporaryNamesIn(folder.path()).isEmpty())
            << TemporaryNamesIn(folder.path()).join(u' ').toStdString();
        EXPECT_EQ(ReadFile(target), QByteArray("previous"));
    }
}

}  // namespace
}  // namespace testing_support
