/*
 * Checks the temporary file that receives a save's new contents and then takes the target's place.
 * A ReplacementFile is created, written through its writing path, given its hidden name and
 * committed; one destroyed without a commit must leave the folder as it was. The tests swap single
 * steps in ReplaceOptions or ReplaceSteps for ones that fail or record, so refusals by the system
 * can be played on any file system. The last test drives MoveIntoPlace directly to fix the order
 * of backup, naming and rename.
 */
#include "platform/files/replacement_file.h"

#include "platform/files/safe_file_replace.h"
#include "tests/support/qt_printers.h"
#include "tests/support/replaced_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

#include <cerrno>

#include <sys/stat.h>

namespace {

using testing_support::ReadFile;
using testing_support::RefusingUnnamedFiles;
using testing_support::UnnamedFilesWorkIn;
using testing_support::WriteFile;

struct OpeningCase {
    const char* name;
    int refusal;  // 0: the real O_TMPFILE
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplacementFileTest : public ::testing::TestWithParam<OpeningCase> {
  protected:
    // Hidden files are asked for because the temporary name starts with a dot; without them a
    // leftover would go unseen.
    QStringList names() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // With a refusal of 0 the default steps stay, so the real opening is tried.
    ReplaceOptions options() const {
        ReplaceOptions options;
        if (GetParam().refusal != 0) {
            options.steps = RefusingUnnamedFiles(GetParam().refusal);
        }
        return options;
    }
    // Asks the file system of the test's own folder, so the "Unnamed" case also holds where such
    // files don't exist and a named one is expected.
    bool expectUnnamed() const { return GetParam().refusal == 0 && UnnamedFilesWorkIn(folder_.path()); }

    QTemporaryDir folder_;
    QString target_ = folder_.filePath(QStringLiteral("Register.HMpennyroll"));
};

// Written and synced without a name where the file system has such files,
// else under the hidden name from the start; the hidden name holds the whole
// contents once taken, and a file not released goes. Put in place, it keeps
// the old file's mode.
TEST_P(ReplacementFileTest, TakesItsNameOnlyOnceWrittenAndGoesUnlessReleased) {
    // Mode 0640 differs from the 0600 the new contents are written with, so the check at the end
    // shows whose mode was kept.
    WriteFile(target_, "old", 0640);
    QString temporary;
    {
        ReplacementFile file(target_, options());
        KLError error;
        ASSERT_TRUE(file.create(&error)) << error.code;
        // The path is known from the start, though an unnamed file is not yet to be found there.
        temporary = file.temporaryPath();
        EXPECT_EQ(file.isUnnamed(), expectUnnamed());
        WriteFile(file.writingPath(), "new contents", 0600);
        const QStringList whileWriting = names();
        // One name is the target alone; two are the target and the hidden file that was named from
        // the start.
        EXPECT_EQ(whileWriting.size(), file.isUnnamed() ? 1 : 2) << whileWriting.join(u' ').toStdString();
        ASSERT_TRUE(file.takeName(&error)) << error.code;
        EXPECT_EQ(ReadFile(temporary), QByteArray("new contents"));
        EXPECT_TRUE(IsTemporaryNameFor(QFileInfo(temporary).fileName(), QFileInfo(target_).fileName()));
    }
    // The block above ended without a commit, so the file's destructor has removed the name it had
    // taken, and the target was never touched.
    EXPECT_EQ(names(), QStringList({QStringLiteral("Register.HMpennyroll")}));
    EXPECT_EQ(ReadFile(target_), QByteArray("old"));

    {
        ReplacementFile file(target_, options());
        KLError error;
        ASSERT_TRUE(file.create(&error));
        WriteFile(file.writingPath(), "kept", 0600);
        // No call to takeName comes before this one, so commit has to take the name itself.
        ASSERT_EQ(file.commit().outcome, ReplaceOutcome::Replaced);
    }
    EXPECT_EQ(names(), QStringList({QStringLiteral("Register.HMpennyroll")}));
    EXPECT_EQ(ReadFile(target_), QByteArray("kept"));
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(target_).constData(), &status), 0);
    // The mask keeps the set-id and sticky bits too, so none of them may have been added.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Each error stands for an O_TMPFILE opening that can't work here, and must lead to a named file
// rather than a failed save. A kernel that doesn't know the flag sees a folder being opened for
// writing and answers EISDIR; EOPNOTSUPP comes from file systems without such files.
INSTANTIATE_TEST_SUITE_P(Openings, ReplacementFileTest,
                         ::testing::Values(OpeningCase{"Unnamed", 0}, OpeningCase{"NotSupported", EOPNOTSUPP},
                                           OpeningCase{"OldKernel", EISDIR}, OpeningCase{"Refused", EINVAL}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another failure is the save's own: a named file would fail the same way.
// Where the folder refuses new files, or their names, the reason names the
// folder: it is what the user must put right.
TEST(ReplacementFile, OtherFailuresToOpenOrNameAreReported) {
    // The flag tells which wording is expected: the first three errors mean that the folder takes
    // no new files, while a full disk or an input/output error is reported in the system's words
    // alone.
    const struct {
        int code;
        bool folderRefuses;
    } failures[] = {{EACCES, true}, {EPERM, true}, {EROFS, true}, {ENOSPC, false}, {EIO, false}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(strerror(failure.code));
        QTemporaryDir folder;
        const QString system = QString::fromLocal8Bit(strerror(failure.code));
        const QString expected =
            failure.folderRefuses
                ? QStringLiteral("I can't write in the folder \"%1\": %2").arg(folder.path(), system)
                : system;
        ReplaceOptions refusing;
        refusing.steps = RefusingUnnamedFiles(failure.code);
        ReplacementFile file(folder.filePath(QStringLiteral("Register.HMpennyroll")), refusing);
        KLError error;
        EXPECT_FALSE(file.create(&error));
        EXPECT_EQ(error.code, failure.code);
        EXPECT_EQ(error.failureReason, expected);
        // Shows that the failed opening was not followed by an attempt with a hidden name.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // The second half needs a real unnamed file whose naming can then fail; a file named from
        // the start would not go through that step.
        if (!UnnamedFilesWorkIn(folder.path())) {
            continue;
        }
        ReplaceOptions naming;
        // Replaces only the naming, so the file is created for real and the failure comes when it
        // should get its name.
        naming.steps.nameUnnamed = [&failure](int, const QString&, KLError* refusal) {
            *refusal = KLError::fromErrno(failure.code);
            return false;
        };
        ReplacementFile unnamed(folder.filePath(QStringLiteral("Register.HMpennyroll")), naming);
        ASSERT_TRUE(unnamed.create(&error));
        // Cleared so that the reason compared below can't be the one left by the first half.
        error = {};
        EXPECT_FALSE(unnamed.takeName(&error));
        EXPECT_EQ(error.failureReason, expected);
    }
}

// Where the file system has files without a name (ext4, tmpfs), one is
// written and linked in; the tests' folder and /dev/shm (tmpfs) are tried.
TEST(ReplacementFile, FileSystemsWithUnnamedFilesWriteOne) {
    QTemporaryDir home;
    const QString folders[] = {home.path(), QStringLiteral("/dev/shm")};
    int tried = 0;
    for (const QString& folder : folders) {
        // A folder that can't be written to or has no unnamed files is passed over; the test is
        // skipped only if both are.
        if (!QFileInfo(folder).isWritable() || !UnnamedFilesWorkIn(folder)) {
            continue;
        }
        ++tried;
        QTemporaryDir place(folder + QStringLiteral("/replacement-XXXXXX"));
        const QString target = place.filePath(QStringLiteral("Register.HMpennyroll"));
        ReplacementFile file(target);
        KLError error;
        ASSERT_TRUE(file.create(&error));
        EXPECT_TRUE(file.isUnnamed()) << folder.toStdString();
        WriteFile(file.writingPath(), "new", 0600);
        // No file is at the target yet, and the outcome is still Replaced.
        ASSERT_EQ(file.commit().outcome, ReplaceOutcome::Replaced);
        EXPECT_EQ(ReadFile(target), QByteArray("new"));
    }
    if (tried == 0) {
        GTEST_SKIP() << "no file system here has files without a name";
    }
}

// The backup is made first; the new file takes its name just before the
// rename, and when it cannot, the old file keeps the destination.
TEST(ReplacementFile, MoveIntoPlaceNamesTheNewFileAfterTheBackup) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Register.HMpennyroll"));
    const QString backup = folder.filePath(QStringLiteral("Register~.HMpennyroll"));
    // Nothing is written here yet. The naming step of the second run makes the file, as linking in
    // an unnamed one would.
    const QString temporary = TemporaryPathBeside(target);
    WriteFile(target, "old");
    QStringList steps;
    ReplaceSteps replaceSteps;
    // Makes the real link after noting the step, so the backup is there when the naming runs.
    replaceSteps.link = [&](const QString& from, const QString& to, KLError* error) {
        steps.append(QStringLiteral("backup"));
        return LinkItem(from, to, error);
    };
    const ReplaceResult refused = MoveIntoPlace(temporary, target, backup, replaceSteps, [&](KLError* error) {
        steps.append(QStringLiteral("name"));
        *error = KLError::fromErrno(EACCES);
        return false;
    });
    // Naming is refused after the backup was made, so the run must stop before the rename that
    // would take the target's name.
    EXPECT_EQ(refused.outcome, ReplaceOutcome::NamingFailed);
    EXPECT_EQ(ReadFile(target), QByteArray("old"));

    const ReplaceResult named = MoveIntoPlace(temporary, target, backup, replaceSteps, [&](KLError*) {
        steps.append(QStringLiteral("name"));
        WriteFile(temporary, "new");
        return true;
    });
    EXPECT_EQ(named.outcome, ReplaceOutcome::Replaced);
    // Two entries come from each run, which shows that the refused one had also made its backup
    // before it asked for the name.
    EXPECT_EQ(steps, QStringList({QStringLiteral("backup"), QStringLiteral("name"), QStringLiteral("backup"),
                                  QStringLiteral("name")}));
    EXPECT_EQ(ReadFile(target), QByteArray("new"));
    EXPECT_EQ(ReadFile(backup), QByteArray("old"));
}

}  // namespace
