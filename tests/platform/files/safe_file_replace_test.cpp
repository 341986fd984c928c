/*
 * Checks the steps by which a file is replaced without its name ever being empty, and the helpers
 * around them. MoveIntoPlace keeps the old file as a backup, by link or by copy, renames that into
 * place and then renames the new file over the target, or writes its bytes into the old file. The
 * fixture lays out "old", "older" and "new", and the contents found afterwards tell which steps
 * took effect. Failures are played by putting other functions into ReplaceSteps. The remaining
 * tests cover the temporary and backup names, the clearing of leftovers, and what copies keep.
 */
#include "platform/files/safe_file_replace.h"

#include "tests/support/other_user.h"
#include "tests/support/replaced_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// A step that fails with the error number instead of acting.
LinkFunction Failing(int errorNumber) {
    // The number is captured by value because the function returned here outlives the call. The
    // same shape serves for the link, copy and write steps.
    return [errorNumber](const QString&, const QString&, KLError* error) {
        *error = KLError::fromErrno(errorNumber);
        return false;
    };
}

// Renames for real, except that the call numbered `failing` (from 1) fails.
RenameFunction FailingRename(int failing, int* calls) {
    // Counts through the caller's pointer, so the counter must outlive the returned function and
    // can be read after the run.
    return [failing, calls](const QString& from, const QString& to, KLError* error) {
        // The count is raised before it is compared, so the first call is 1 and a "failing" of 0
        // never matches: such a rename only counts.
        if (++*calls == failing) {
            *error = KLError::fromErrno(EIO);
            return false;
        }
        return RenameItem(from, to, error);
    };
}

// Starts from a target, an earlier backup and a finished temporary file, with three different
// contents. Since googletest makes a new fixture for each test, the folder and the call counter
// start fresh.
class MoveIntoPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(target_, "old");
        WriteFile(backup_, "older");
        WriteFile(temporary_, "new");
    }
    QStringList names() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir folder_;
    QString target_ = folder_.filePath(QStringLiteral("Register.HMpennyroll"));
    QString backup_ = folder_.filePath(QStringLiteral("Register~.HMpennyroll"));
    QString temporary_ = folder_.filePath(QStringLiteral(".GUID.tmp"));
    int calls_ = 0;
};

struct StepCase {
    const char* name;
    int linkError;      // 0: the real link
    int copyError;      // 0: the real copy
    int failingRename;  // 0: none; 1 the backup's rename, 2 the final one
    ReplaceOutcome outcome;
    const char* targetAfter;
    const char* backupAfter;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the parameter to the plain fixture, so tests with and without cases share the same starting
// files.
class MoveIntoPlaceStepTest : public MoveIntoPlaceTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MoveIntoPlaceStepTest, EveryFailureLeavesTheOldFileAtItsName) {
    const StepCase& c = GetParam();
    ReplaceSteps steps;
    // The rename is wrapped in the cases without a rename failure as well, where 0 lets the real
    // calls through.
    steps.rename = FailingRename(c.failingRename, &calls_);
    if (c.linkError != 0) {
        steps.link = Failing(c.linkError);
    }
    if (c.copyError != 0) {
        steps.copy = Failing(c.copyError);
    }

    const ReplaceResult result = MoveIntoPlace(temporary_, target_, backup_, steps);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(ReadFile(target_), QByteArray(c.targetAfter));
    EXPECT_EQ(ReadFile(backup_), QByteArray(c.backupAfter));
    // The new contents are at the target or still at the temporary name, and
    // no staged backup is left behind.
    const bool replaced = c.outcome == ReplaceOutcome::Replaced;
    // ReadFile gives "<missing>" for a file that isn't there, so one comparison covers both the
    // contents and the absence.
    EXPECT_EQ(ReadFile(temporary_), replaced ? QByteArray("<missing>") : QByteArray("new"));
    // Two names are the target and the backup; the third is the temporary file that a failed save
    // leaves to its caller. A staged backup would make one more.
    EXPECT_EQ(names().size(), replaced ? 2 : 3) << names().join(u' ').toStdString();
}

// EPERM and EXDEV mean that no hard link can be made, so a copy takes its place; EIO is a real
// failure and no copy is tried. When the final rename fails, the backup has already been renewed,
// so both names hold "old".
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveIntoPlaceStepTest,
    ::testing::Values(StepCase{"Linked", 0, 0, 0, ReplaceOutcome::Replaced, "new", "old"},
                      StepCase{"CopiedWithoutHardLinks", EPERM, 0, 0, ReplaceOutcome::Replaced, "new", "old"},
                      StepCase{"CopiedAcrossDevices", EXDEV, 0, 0, ReplaceOutcome::Replaced, "new", "old"},
                      StepCase{"FailedLink", EIO, 0, 0, ReplaceOutcome::BackupFailed, "old", "older"},
                      StepCase{"FailedCopy", EPERM, ENOSPC, 0, ReplaceOutcome::BackupFailed, "old", "older"},
                      StepCase{"FailedBackupRename", 0, 0, 1, ReplaceOutcome::BackupFailed, "old", "older"},
                      StepCase{"FailedFinalRename", 0, 0, 2, ReplaceOutcome::MoveFailed, "old", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives 0 when there is no file. Two paths with the same number here are the same file, as the
// tests keep to one folder.
ino_t InodeOf(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Where the new file can't take the old one's owner, its bytes go into the
// old file: the backup is a copy (a second link would change with it), the
// old file is cut to the new length, and a failed step leaves the old bytes.
struct InPlaceCase {
    const char* name;
    int copyError;   // 0: the real copy
    int writeError;  // 0: the real write
    ReplaceOutcome outcome;
    const char* targetAfter;
    const char* backupAfter;
};

void PrintTo(const InPlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class MoveInPlaceTest : public MoveIntoPlaceTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(MoveInPlaceTest, TheOldFileTakesTheNewBytesAfterABackupCopy) {
    const InPlaceCase& c = GetParam();
    // Longer than "new", so that a write without a cut would show: the file would then read
    // "newonger old text".
    WriteFile(target_, "a longer old text");
    const ino_t inode = InodeOf(target_);
    ReplaceSteps steps;
    // A link failing with EIO ends in BackupFailed in the cases above, so the outcome Replaced
    // here shows that no link was tried.
    steps.link = Failing(EIO);
    if (c.copyError != 0) {
        steps.copy = Failing(c.copyError);
    }
    if (c.writeError != 0) {
        steps.writeInPlace = Failing(c.writeError);
    }

    // The empty braces leave out the naming step, since the temporary file already has its name.
    const ReplaceResult result = MoveIntoPlace(temporary_, target_, backup_, steps, {}, ReplaceWay::InPlace);

    EXPECT_EQ(result.outcome, c.outcome);
    // The same inode before and after shows that the old file took the bytes, so it keeps its
    // owner; a rename would have put another file here.
    EXPECT_EQ(InodeOf(target_), inode);
    EXPECT_EQ(ReadFile(target_), QByteArray(c.targetAfter));
    EXPECT_EQ(ReadFile(backup_), QByteArray(c.backupAfter));
    // The backup must be a file of its own, or writing into the target would change it too.
    EXPECT_NE(InodeOf(backup_), inode);
    const bool replaced = c.outcome == ReplaceOutcome::Replaced;
    EXPECT_EQ(ReadFile(temporary_), replaced ? QByteArray("<missing>") : QByteArray("new"));
    EXPECT_EQ(names().size(), replaced ? 2 : 3) << names().join(u' ').toStdString();
}

// In the last case the backup was already copied when the write failed, so target and backup both
// hold the old text.
INSTANTIATE_TEST_SUITE_P(Cases, MoveInPlaceTest,
                         ::testing::Values(InPlaceCase{"Written", 0, 0, ReplaceOutcome::Replaced, "new",
                                                       "a longer old text"},
                                           InPlaceCase{"FailedCopy", ENOSPC, 0, ReplaceOutcome::BackupFailed,
                                                       "a longer old text", "older"},
                                           InPlaceCase{"FailedWrite", 0, ENOSPC, ReplaceOutcome::MoveFailed,
                                                       "a longer old text", "a longer old text"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileReplace, WritingInPlaceCutsTheOldFileToTheNewLength) {
    QTemporaryDir folder;
    const QString from = folder.filePath(QStringLiteral("new"));
    const QString to = folder.filePath(QStringLiteral("old"));
    WriteFile(to, "old contents", 0640);
    const ino_t inode = InodeOf(to);
    KLError error;
    // One size grows the 12 old bytes, the next cuts 300,000 down to 5, and the last leaves
    // nothing, so an empty source must empty the file.
    for (const QByteArray& contents : {QByteArray(300000, 'n'), QByteArray("short"), QByteArray()}) {
        WriteFile(from, contents, 0600);
        ASSERT_TRUE(WriteIntoFile(from, to, &error)) << error.failureReason.toStdString();
        EXPECT_EQ(ReadFile(to), contents);
        EXPECT_EQ(InodeOf(to), inode);
        // Mode 0640 is kept though the source has 0600. Qt reports the owner's rights twice, as
        // the owner's and as the current user's, who are the same here.
        EXPECT_EQ(QFileInfo(to).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ReadGroup);
    }
    // It never makes a file.
    EXPECT_FALSE(WriteIntoFile(from, folder.filePath(QStringLiteral("none")), &error));
    EXPECT_EQ(error.code, ENOENT);
}

// A kill can come between any two steps: the target's name holds a whole
// file before and after each of them.
TEST_F(MoveIntoPlaceTest, TheTargetNameIsNeverMissing) {
    QStringList seen;
    // Wraps a step so that the target is read just before and just after it. The step is captured
    // by value because this function's parameter is gone when the wrapper is called; the list is
    // shared by reference.
    const auto watched = [&](LinkFunction step) {
        return [&, step](const QString& from, const QString& to, KLError* error) {
            seen.append(QString::fromLatin1(ReadFile(target_)));
            const bool done = step(from, to, error);
            seen.append(QString::fromLatin1(ReadFile(target_)));
            return done;
        };
    };
    ReplaceSteps steps;
    steps.rename = watched(RenameItem);
    steps.link = watched(LinkItem);

    ASSERT_EQ(MoveIntoPlace(temporary_, target_, backup_, steps).outcome, ReplaceOutcome::Replaced);

    // Three steps run, the backup's link, its rename and the final rename, with two readings
    // around each.
    EXPECT_EQ(seen.size(), 6);
    EXPECT_FALSE(seen.contains(QStringLiteral("<missing>"))) << seen.join(u' ').toStdString();
    EXPECT_EQ(ReadFile(backup_), QByteArray("old"));
}

// A save killed after keeping its backup leaves the backup a second link of
// the file at the target; the next save's backup then names the same file,
// and no staged name of it may stay behind.
TEST_F(MoveIntoPlaceTest, ABackupThatIsAlreadyTheTargetLeavesNoStagedName) {
    ASSERT_TRUE(QFile::remove(backup_));
    // Renaming one link of a file over another link of the same file does nothing and reports
    // success, leaving both names. The staged backup would therefore remain unless it is removed
    // separately.
    ASSERT_EQ(link(QFile::encodeName(target_).constData(), QFile::encodeName(backup_).constData()), 0);

    ASSERT_EQ(MoveIntoPlace(temporary_, target_, backup_, ReplaceSteps{}).outcome, ReplaceOutcome::Replaced);

    EXPECT_EQ(ReadFile(target_), QByteArray("new"));
    EXPECT_EQ(ReadFile(backup_), QByteArray("old"));
    EXPECT_EQ(names(),
              QStringList({QStringLiteral("Register.HMpennyroll"), QStringLiteral("Register~.HMpennyroll")}))
        << names().join(u' ').toStdString();
}

// An empty backup path means that no backup is wanted: the old contents are given up and an
// earlier backup stays as it was.
TEST_F(MoveIntoPlaceTest, WithoutBackupOneRenameReplacesTheFile) {
    ReplaceSteps steps;
    // Nothing fails here; the wrapper only counts the renames.
    steps.rename = FailingRename(0, &calls_);
    // Had a backup been tried, this error would have ended the run in BackupFailed.
    steps.link = Failing(EIO);
    const ReplaceResult result = MoveIntoPlace(temporary_, target_, QString(), steps);

    EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(ReadFile(target_), QByteArray("new"));
    EXPECT_EQ(ReadFile(backup_), QByteArray("older"));
    EXPECT_FALSE(QFile::exists(temporary_));
}

TEST(SafeFileReplace, TemporaryNamesAreHiddenAndMatchNoDocumentFilter) {
    const QString path = TemporaryPathBeside(QStringLiteral("/folder/Register.HMpennyroll"));
    // The temporary file is in the target's own folder, since a rename can't cross file systems,
    // and its leading dot hides it.
    EXPECT_TRUE(path.startsWith(u"/folder/.")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(u".tmp"));
    // Two calls for the same target must differ, so that two saves don't write to one file.
    EXPECT_NE(path, TemporaryPathBeside(QStringLiteral("/folder/Register.HMpennyroll")));
}

struct TemporaryNameCase {
    const char* name;
    bool isRegistersOwn;
};

// What a later save of Register.HMpennyroll may take for its own: the names
// its saves give, and nothing that merely looks alike.
TEST(SafeFileReplace, TemporaryNamesAreKnownByTheFileTheyStandFor) {
    const QString fileName = QStringLiteral("Register.HMpennyroll");
    const QString given = QFileInfo(TemporaryPathBeside(QStringLiteral("/f/") + fileName)).fileName();
    EXPECT_TRUE(IsTemporaryNameFor(given, fileName)) << given.toStdString();
    // A match takes the leading dot, the file's whole name, a GUID in upper case with its hyphens,
    // and ".tmp" at the very end. The near misses try lower case, a "+" for a hyphen, a trailing
    // "~", plain words in the GUID's place, and one dot too few or too many.
    const TemporaryNameCase cases[] = {
        {".Register.HMpennyroll.0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp", true},
        // An older version's name says nothing of whose it was.
        {".0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp", false},
        {".Other.HMpennyroll.0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp", false},
        {".Register.HMpennyroll.0f8a23c4-1b2d-4e5f-8a9b-0c1d2e3f4a5b.tmp", false},
        {".Register.HMpennyroll.0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp~", false},
        {".Register.HMpennyroll.notes.tmp", false},
        {".Register.HMpennyroll.0F8A23C4+1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp", false},
        {"Register.HMpennyroll.0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp", false},
        {"..Register.HMpennyroll.0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp", false},
        {"Register.HMpennyroll", false},
    };
    for (const TemporaryNameCase& c : cases) {
        EXPECT_EQ(IsTemporaryNameFor(QString::fromLatin1(c.name), fileName), c.isRegistersOwn) << c.name;
    }
    // A name near the file system's limit gives a temporary name within it.
    const QString longName = QString(120, QChar(0x00E9)) + QStringLiteral(".HMpennyroll");
    // In UTF-8 the 120 letters take 240 bytes and the extension 12, so 252 in all. The dots, GUID
    // and ".tmp" would add 42 and give 294, so the name must be shortened.
    const QString longTemporary = QFileInfo(TemporaryPathBeside(QStringLiteral("/f/") + longName)).fileName();
    // The limit counts encoded bytes, not characters.
    EXPECT_LE(QFile::encodeName(longTemporary).size(), 255);
    // The shortened name must still be known as this file's, so making and recognising names have
    // to shorten alike.
    EXPECT_TRUE(IsTemporaryNameFor(longTemporary, longName));
}

// What killed saves of the register left goes; another document's, an older
// version's, a save in progress (its file locked), a folder or a link under
// such a name stay.
TEST(SafeFileReplace, LeftoversOfKilledSavesGoAndNothingElse) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Register.HMpennyroll"));
    WriteFile(target, "register");
    // Two leftovers, so clearing must not stop after the first.
    const QString leftOver[] = {TemporaryPathBeside(target), TemporaryPathBeside(target)};
    for (const QString& path : leftOver) {
        WriteFile(path, "left by a kill");
    }
    const QString inProgress = TemporaryPathBeside(target);
    WriteFile(inProgress, "being written");
    const int held = open(QFile::encodeName(inProgress).constData(), O_RDONLY | O_CLOEXEC);
    // The lock belongs to this opening of the file, so a lock tried through another descriptor is
    // refused even within the same process. That is how the clearing can tell a save in progress
    // here.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const QString kept[] = {
        TemporaryPathBeside(folder.filePath(QStringLiteral("Other.HMpennyroll"))),
        folder.filePath(QStringLiteral(".0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp")),
    };
    for (const QString& path : kept) {
        WriteFile(path, "not this save's");
    }
    const QString folderNamedAlike = TemporaryPathBeside(target);
    ASSERT_TRUE(QDir().mkdir(folderNamedAlike));
    const QString linkNamedAlike = TemporaryPathBeside(target);
    // The link leads to the register itself, so following it would put the document at risk; the
    // link must stay too.
    ASSERT_TRUE(QFile::link(target, linkNamedAlike));

    RemoveLeftoverTemporaries(target);
    // Closed only after the clearing, because closing the descriptor gives up the lock.
    close(held);

    for (const QString& path : leftOver) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    }
    for (const QString& path : kept) {
        EXPECT_EQ(ReadFile(path), QByteArray("not this save's")) << path.toStdString();
    }
    EXPECT_EQ(ReadFile(inProgress), QByteArray("being written"));
    EXPECT_TRUE(IsFolderAtPath(folderNamedAlike));
    EXPECT_TRUE(QFileInfo(linkNamedAlike).isSymLink());
    EXPECT_EQ(ReadFile(target), QByteArray("register"));
}

TEST(SafeFileReplace, CopiesKeepTheBytesAndPermissions) {
    QTemporaryDir folder;
    const QString from = folder.filePath(QStringLiteral("a"));
    const QString to = folder.filePath(QStringLiteral("b"));
    QByteArray bytes(200000, 'x');
    // One different byte far into the file shows up a piece that was left out, repeated or put in
    // the wrong place.
    bytes[123456] = 'y';
    WriteFile(from, bytes, 0640);
    KLError error;
    ASSERT_TRUE(CopyFileItem(from, to, &error));
    EXPECT_EQ(ReadFile(to), bytes);
    EXPECT_EQ(QFile::permissions(to), QFile::permissions(from));
    // The copy never replaces what is there.
    EXPECT_FALSE(CopyFileItem(from, to, &error));
    // The first copy is still at the name, so the second must fail and not write over it.
    EXPECT_EQ(error.code, EEXIST);
}

// A backup copied from another's file keeps its owner and group where the
// copier may give them; where the group can't be kept, the copy's own group
// gets no more than anyone.
TEST(SafeFileReplace, CopiesKeepTheOwnerAndGroupTheyMay) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    using testing_support::kOtherGroup;
    using testing_support::kOtherUser;
    using testing_support::StatusOf;
    QTemporaryDir folder;
    const QString from = folder.filePath(QStringLiteral("a"));
    WriteFile(from, "bytes", 0664);
    ASSERT_EQ(chown(QFile::encodeName(from).constData(), kOtherUser, kOtherGroup), 0);
    KLError error;
    const QString byRoot = folder.filePath(QStringLiteral("b"));
    ASSERT_TRUE(CopyFileItem(from, byRoot, &error));
    EXPECT_EQ(StatusOf(byRoot).st_uid, kOtherUser);
    EXPECT_EQ(StatusOf(byRoot).st_gid, kOtherGroup);
    EXPECT_EQ(StatusOf(byRoot).st_mode & 07777, 0664u);

    const QString byUser = folder.filePath(QStringLiteral("c"));
    // Gives the group more than others have, 7 against 4, so that the group's rights have
    // something to lose in the copy.
    ASSERT_EQ(chmod(QFile::encodeName(from).constData(), 0674), 0);
    // Without CAP_CHOWN the copier can't hand the file to the other user and group, as an ordinary
    // user could not. The copy must still succeed.
    testing_support::WithoutCapabilities({CAP_CHOWN, CAP_FOWNER, CAP_DAC_OVERRIDE},
                                         [&] { EXPECT_TRUE(CopyFileItem(from, byUser, &error)); });
    EXPECT_EQ(StatusOf(byUser).st_uid, geteuid());
    EXPECT_EQ(StatusOf(byUser).st_gid, getegid());
    // The owner's 6 is kept. The copier's own group was never given the 7, so it gets only what
    // others have too: 7 & 4 = 4, and 0674 becomes 0644.
    EXPECT_EQ(StatusOf(byUser).st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(byUser), QByteArray("bytes"));
}

// The backup keeps the name's extension after the "~"; a hidden name's
// leading dot, or a trailing one, starts no extension.
TEST(SafeFileReplace, TheBackupNameStandsBeforeTheExtension) {
    const struct {
        const char* path;
        const char* backup;
    } cases[] = {
        {"/f/Register.HMpennyroll", "/f/Register~.HMpennyroll"},
        {"/f/Register", "/f/Register~"},
        {"/f/Page.html", "/f/Page~.html"},
        {"/f/a.b.c", "/f/a.b~.c"},
        {"/f/.hidden", "/f/.hidden~"},
        {"/f/.hidden.conf", "/f/.hidden~.conf"},
        {"/f/ends.", "/f/ends.~"},
        {"/Register.HMpennyroll", "/Register~.HMpennyroll"},
    };
    // The last dot in the file's name decides where the "~" goes: "a.b.c" is split before ".c" and
    // gives "a.b~.c", while in ".hidden" and "ends." that dot comes first or last, so the "~" goes
    // to the end.
    for (const auto& c : cases) {
        EXPECT_EQ(BackupPathBeside(QString::fromLatin1(c.path)), QString::fromLatin1(c.backup)) << c.path;
    }
}

TEST(SafeFileReplace, PrivateFileIsNewAndOwnerOnly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t"));
    KLError error;
    ASSERT_TRUE(CreatePrivateFile(path, &error));
    // This is mode 0600, with the owner's rights reported again for the current user.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // A second call finds the first one's file and must refuse it, so the caller can rely on
    // having made the file itself.
    EXPECT_FALSE(CreatePrivateFile(path, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_TRUE(IsFolderAtPath(folder.path()));
    EXPECT_FALSE(IsFolderAtPath(path));
}

}  // namespace
