/*
 * Checks MoveIntoPlace by handing it a rename function that fails at a chosen call, then reading
 * the result, the number of renames tried and the contents left on disk. The fixture's three files
 * hold different text, so each assertion shows which file ended up where. A separate test covers
 * creating a private file and the small helpers for permissions and folders.
 */
#include "shell/documents/safe_file_replace.h"

#include "tests/shell/documents/document_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// Renames for real, except that the call numbered `failing` (from 1) fails.
RenameFunction FailingRename(int failing, int* calls) {
    // The count goes up before it is compared, so the first call is 1 and a `failing` of 0 lets
    // each call through. The counter belongs to the caller and must outlive the returned function.
    return [failing, calls](const QString& from, const QString& to, KLError* error) {
        if (++*calls == failing) {
            *error = KLError::fromErrno(EIO);
            return false;
        }
        return RenameItem(from, to, error);
    };
}

class MoveIntoPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(target_, "old");
        WriteFile(backup_, "older");
        WriteFile(temporary_, "new");
    }
    QTemporaryDir folder_;
    // The paths are built from folder_, which therefore has to be declared before them.
    QString target_ = folder_.filePath(QStringLiteral("Register.HMpennyroll"));
    QString backup_ = folder_.filePath(QStringLiteral("Register~.HMpennyroll"));
    QString temporary_ = folder_.filePath(QStringLiteral("GUID.HMpennyroll"));
    int calls_ = 0;
};

// The renames run in order: target to backup, temporary to target, then backup to target as the
// undo. Failing the second leaves the third to put "old" back, hence three calls.
TEST_F(MoveIntoPlaceTest, FailedMoveWithBackupPutsTheOldFileBack) {
    const ReplaceResult result = MoveIntoPlace(temporary_, target_, backup_, FailingRename(2, &calls_));

    EXPECT_EQ(result.outcome, ReplaceOutcome::MoveFailed);
    EXPECT_TRUE(result.backupRestored);
    EXPECT_EQ(result.error.code, EIO);
    EXPECT_EQ(ReadFile(target_), QByteArray("old"));
    EXPECT_EQ(ReadFile(temporary_), QByteArray("new"));
    EXPECT_EQ(calls_, 3);
}

// When the backup rename fails, the replacement stops after that one call, with all three files as
// they were.
TEST_F(MoveIntoPlaceTest, FailedBackupMovesNothing) {
    const ReplaceResult result = MoveIntoPlace(temporary_, target_, backup_, FailingRename(1, &calls_));

    EXPECT_EQ(result.outcome, ReplaceOutcome::BackupFailed);
    EXPECT_EQ(ReadFile(target_), QByteArray("old"));
    EXPECT_EQ(ReadFile(backup_), QByteArray("older"));
    EXPECT_EQ(ReadFile(temporary_), QByteArray("new"));
    EXPECT_EQ(calls_, 1);
}

// A null backup path skips the backup step, so the single rename goes straight over the existing
// target.
TEST_F(MoveIntoPlaceTest, WithoutBackupOneRenameReplacesTheFile) {
    const ReplaceResult result = MoveIntoPlace(temporary_, target_, QString(), FailingRename(0, &calls_));

    EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(ReadFile(target_), QByteArray("new"));
    EXPECT_EQ(ReadFile(backup_), QByteArray("older"));
    EXPECT_FALSE(QFile::exists(temporary_));
}

TEST(SafeFileReplace, PrivateFileIsNewAndOwnerOnly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t"));
    KLError error;
    ASSERT_TRUE(CreatePrivateFile(path, &error));
    // Qt reports the User flags beside the Owner ones because the running user owns the file; no
    // group or other bits may appear.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(CreatePrivateFile(path, &error));
    EXPECT_EQ(error.code, EEXIST);
    // With no file to copy permissions from, the answer is owner read and write only.
    EXPECT_EQ(PermissionsForReplacing(folder.filePath(QStringLiteral("none"))), 0600u);
    EXPECT_TRUE(IsFolderAtPath(folder.path()));
    EXPECT_FALSE(IsFolderAtPath(path));
}

}  // namespace
