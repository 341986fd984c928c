/*
 * Saves, reloads and reverts a test document in real temporary folders and checks what is left on
 * disk, what the alerts say and what the document believes afterwards. A test usually puts files
 * in place, sets the document's contents and the steps that should fail, creates an AlertAnswerer
 * to collect the alerts and then calls saveTo() or save(). The fixture owns the window controller,
 * from which the document comes. Tests about folder permissions need an ordinary user, and the one
 * about another user's file needs root without some of its powers, so these are skipped where that
 * can't be had.
 */
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/files/safe_file_replace.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/other_user.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <linux/capability.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace testing_support {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// Gives the permission bits with the set-user, set-group and sticky bits, or 0 where the file
// can't be examined, so a missing file fails the comparison with a real mode.
mode_t ModeOf(const QString& path) {
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Hidden entries are listed because the temporary files start with a dot. Pipes and links that
// lead nowhere are not, as Qt lists those only with QDir::System. The names come sorted, so a test
// may compare them in order.
QStringList NamesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Runs the rest of a test as an ordinary user, for whom folder permissions
// hold; the folder it makes belongs to that user.
class UnprivilegedFolder {
  public:
    UnprivilegedFolder() {
        // The test's own TMPDIR lies in a private HOME the other user cannot
        // enter, so this folder goes to the shared temporary folder.
        QByteArray pattern = "/tmp/pennyroll-unprivileged-XXXXXX";
        // mkdtemp() replaces the X's in the pattern itself, so the folder's real name is read from
        // it afterwards.
        if (!mkdtemp(pattern.data())) {
            return;
        }
        path_ = QString::fromLocal8Bit(pattern);
        if (geteuid() == 0) {
            // The folder must change hands before the user does, since an ordinary user may not
            // give files away. Only the effective user changes, which is what lets the destructor
            // become root again. If either call fails, ready_ stays false.
            if (chown(pattern.constData(), kNobody, kNobody) != 0 || seteuid(kNobody) != 0) {
                return;
            }
            dropped_ = true;
        }
        ready_ = true;
    }
    ~UnprivilegedFolder() {
        // The rest of the program expects the user it started with, so root comes back before the
        // folder is removed. If that fails, the folder is left where it is.
        if (dropped_ && seteuid(0) != 0) {
            return;
        }
        QDir(path_).removeRecursively();
    }
    bool ready() const { return ready_; }
    const QString& path() const { return path_; }

  private:
    // Serves as the user and as the group of the folder.
    static constexpr uid_t kNobody = 65534;
    QString path_;
    // Set as the last step of the constructor, so an early return leaves the folder marked as
    // unusable. A program not started as root gets there without changing user.
    bool ready_ = false;
    bool dropped_ = false;
};

class DocumentSaveTest : public ::testing::Test {
  protected:
    QString pathOf(const QString& name) const { return folder_.filePath(name); }
    const QString folder() const { return folder_.path(); }

    TestAppHooks hooks_;
    QTemporaryDir folder_;
    // Deleted in the destructor's body, which runs before the members are destroyed, so the folder
    // and the hooks are still there while the controller goes away. The document is reached
    // through the controller and is not deleted here.
    TestWindowController* controller_ = new TestWindowController;
    TestDocument* doc_ = controller_->testDoc();

    ~DocumentSaveTest() override { delete controller_; }
};

// What is there before the save, and what should be there after it. The first three flags set the
// scene; backupAfter is the expected result.
struct BackupCase {
    const char* name;
    bool backups;
    bool oldFile;
    bool oldBackup;
    const char* fileName;
    const char* backupName;
    // What the backup name holds afterwards ("" for nothing there).
    const char* backupAfter;
};

// Without this, googletest would print the raw bytes of the case in its messages.
void PrintTo(const BackupCase& c, std::ostream* out) {
    *out << c.name;
}

class SafeSaveTest : public DocumentSaveTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(SafeSaveTest, ReplacesTheFileAndKeepsTheBackupAsAsked) {
    const BackupCase& c = GetParam();
    const QString target = pathOf(QString::fromLatin1(c.fileName));
    const QString backup = pathOf(QString::fromLatin1(c.backupName));
    if (c.oldFile) {
        WriteFile(target, "previous");
    }
    if (c.oldBackup) {
        WriteFile(backup, "older backup");
    }
    doc_->backups = c.backups;
    doc_->contents = "new contents";
    // Given no answer to press, as no question should come up; the test checks that it collected
    // nothing.
    AlertAnswerer noAlerts;

    ASSERT_TRUE(doc_->saveTo(target, false, false));

    EXPECT_TRUE(noAlerts.alerts().isEmpty());
    EXPECT_EQ(ReadFile(target), QByteArray("new contents"));
    QStringList expected = {QString::fromLatin1(c.fileName)};
    // With nothing expected under the backup name, the name is not added to the list either, so
    // the check of the folder fails if a backup turns up.
    if (*c.backupAfter) {
        EXPECT_EQ(ReadFile(backup), QByteArray(c.backupAfter));
        expected.append(QString::fromLatin1(c.backupName));
    }
    // No temporary file is left and nothing else appears.
    EXPECT_THAT(NamesIn(folder()), UnorderedElementsAreArray(expected));
}

// The backup's name has a tilde before the extension, or at the end where there is none:
// "Register.HMpennyroll" gives "Register~.HMpennyroll" and "Register" gives "Register~". The last
// argument turns each case's name into part of the test's name, so the names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeSaveTest,
    ::testing::Values(
        BackupCase{"BackupReplacesOlderBackup", true, true, true, "Register.HMpennyroll",
                   "Register~.HMpennyroll", "previous"},
        BackupCase{"FirstBackup", true, true, false, "Register.HMpennyroll", "Register~.HMpennyroll",
                   "previous"},
        BackupCase{"NoExtension", true, true, false, "Register", "Register~", "previous"},
        BackupCase{"NewFileHasNoBackup", true, false, false, "Register.HMpennyroll", "Register~.HMpennyroll",
                   ""},
        // With backups off an existing backup is left alone.
        BackupCase{"BackupsOffKeepsOldBackup", false, true, true, "Register.HMpennyroll",
                   "Register~.HMpennyroll", "older backup"},
        BackupCase{"BackupsOff", false, true, false, "Register.HMpennyroll", "Register~.HMpennyroll", ""},
        // "html" is an ordinary extension here.
        BackupCase{"HtmlIsAnOrdinaryName", true, true, false, "Page.html", "Page~.html", "previous"}),
    [](const ::testing::TestParamInfo<BackupCase>& info) { return std::string(info.param.name); });

// A save killed while it builds its contents leaves nothing behind, and the
// file it writes is not seen in the folder (where the file system has files
// without a name) or hidden from the Open panel until it takes its name.
TEST_F(DocumentSaveTest, TheTemporaryFileIsHiddenAndMadeOnlyOnceTheContentsAreReady) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    // Where the file system has no files without a name, both rounds test the named kind.
    for (const bool unnamed : {UnnamedFilesWorkIn(folder()), false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        WriteFile(target, "previous");
        QStringList whilePreparing;
        QStringList whileWriting;
        QString temporary;
        doc_->setReplacementSteps(unnamed ? ReplacementSteps() : RefusingUnnamedFiles());
        // The two hooks list the folder at different moments, while the contents are being built
        // and right after they are written, because a look after the save could not show a file
        // that came and went in between.
        doc_->whilePreparing = [&] { whilePreparing = NamesIn(folder()); };
        doc_->afterWrite = [&](const QString& path) {
            temporary = path;
            whileWriting = NamesIn(folder());
        };
        doc_->contents = "new";

        ASSERT_TRUE(doc_->saveTo(target, true, false));

        EXPECT_EQ(whilePreparing.filter(u".tmp").size(), 0);
        if (unnamed) {
            // A file without a name can still be reached by a path through the descriptor that
            // holds it open, and that is the path the hook gets.
            EXPECT_TRUE(temporary.startsWith(u"/proc/self/fd/")) << temporary.toStdString();
            EXPECT_EQ(whileWriting.filter(u".tmp").size(), 0) << whileWriting.join(u' ').toStdString();
        } else {
            const QString name = QFileInfo(temporary).fileName();
            EXPECT_TRUE(name.startsWith(u'.') && name.endsWith(u".tmp")) << name.toStdString();
            // The file must lie in the target's own folder, since rename() can't move a file to
            // another file system.
            EXPECT_EQ(QFileInfo(temporary).path(), folder());
            EXPECT_TRUE(whileWriting.contains(name));
        }
        EXPECT_EQ(ReadFile(target), QByteArray("new"));
    }
}

// The two failures strike at different points: failWriting while the contents are written,
// failNaming when the finished file without a name should get one. The second can only happen to
// an unnamed file, so it is combined with unnamed alone.
struct EndingCase {
    const char* name;
    bool unnamed;
    bool failWriting;
    bool failNaming;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveEndingTest : public DocumentSaveTest, public ::testing::WithParamInterface<EndingCase> {};

// However a save ends, the folder holds the register and its backup alone.
TEST_P(SaveEndingTest, LeavesNoTemporaryFile) {
    const EndingCase& c = GetParam();
    if (c.unnamed && !UnnamedFilesWorkIn(folder())) {
        GTEST_SKIP() << "the tests' folder has no files without a name";
    }
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    WriteFile(target, "previous");
    ReplacementSteps steps = c.unnamed ? ReplacementSteps() : RefusingUnnamedFiles();
    if (c.failNaming) {
        // Replaces only the step that names the file; the others stay as they are. It reports
        // failure the way the save expects it, by filling in the error and returning false, and
        // the alert checked below carries the text for EACCES.
        steps.nameUnnamed = [](int, const QString&, KLError* error) {
            *error = KLError::fromErrno(EACCES);
            return false;
        };
    }
    doc_->setReplacementSteps(steps);
    doc_->failWriting = c.failWriting;
    doc_->contents = "new";
    AlertAnswerer answer;

    const bool saved = doc_->saveTo(target, true, false);

    const bool fails = c.failWriting || c.failNaming;
    EXPECT_EQ(saved, !fails);
    // Either failure must leave the old register readable under its own name, with its old
    // contents.
    EXPECT_EQ(ReadFile(target), fails ? QByteArray("previous") : QByteArray("new"));
    EXPECT_EQ(answer.alerts().size(), fails ? 1 : 0);
    if (c.failNaming) {
        EXPECT_THAT(
            answer.alerts().value(0).toStdString(),
            HasSubstr(
                "I can't save the document to \"Register.HMpennyroll\". I can't write in the folder \"" +
                folder().toStdString() + "\": Permission denied."));
    }
    const QStringList names = NamesIn(folder());
    EXPECT_EQ(names.filter(u".tmp").size(), 0) << names.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, SaveEndingTest,
                         ::testing::Values(EndingCase{"UnnamedSaved", true, false, false},
                                           EndingCase{"NamedSaved", false, false, false},
                                           EndingCase{"UnnamedWriteFailed", true, true, false},
                                           EndingCase{"NamedWriteFailed", false, true, false},
                                           EndingCase{"UnnamedNamingFailed", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that was killed left its new copy (and a staged backup) under the
// register's temporary names: the next save of the register removes them,
// and leaves what belongs to other files.
TEST_F(DocumentSaveTest, NextSaveRemovesWhatKilledSavesOfItLeft) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    WriteFile(target, "previous");
    // Two calls stand for the two files a killed save can leave, the new copy and the staged
    // backup.
    const QString leftOver[] = {TemporaryPathBeside(target), TemporaryPathBeside(target)};
    for (const QString& path : leftOver) {
        WriteFile(path, "half a register", 0600);
    }
    // One is the temporary file of another register in the same folder, the other has the same dot
    // and ending but no register's name in it. The save may remove neither.
    const QString others[] = {TemporaryPathBeside(pathOf(QStringLiteral("Other.HMpennyroll"))),
                              pathOf(QStringLiteral(".0F8A23C4-1B2D-4E5F-8A9B-0C1D2E3F4A5B.tmp"))};
    for (const QString& path : others) {
        WriteFile(path, "another file's", 0600);
    }
    doc_->contents = "new";

    ASSERT_TRUE(doc_->saveTo(target, true, false));

    // The backup is expected too: the test leaves doc_->backups as it starts out, and that keeps
    // one.
    QStringList expected = {QStringLiteral("Register.HMpennyroll"), QStringLiteral("Register~.HMpennyroll")};
    for (const QString& path : others) {
        expected.append(QFileInfo(path).fileName());
    }
    EXPECT_THAT(NamesIn(folder()), UnorderedElementsAreArray(expected));
    EXPECT_EQ(ReadFile(target), QByteArray("new"));
}

TEST_F(DocumentSaveTest, NewFileIsPrivateAndReplacedFileKeepsItsPermissions) {
    const QString fresh = pathOf(QStringLiteral("Fresh.HMpennyroll"));
    const QString shared = pathOf(QStringLiteral("Shared.HMpennyroll"));
    // The mode differs from the 0600 of a new file, so the test can tell permissions carried over
    // from the old file from those given to a fresh one. The backup is expected to show the same
    // 0640.
    WriteFile(shared, "old", 0640);
    doc_->contents = "x";

    ASSERT_TRUE(doc_->saveTo(fresh, false, false));
    ASSERT_TRUE(doc_->saveTo(shared, false, false));

    EXPECT_EQ(ModeOf(fresh), mode_t(0600));
    EXPECT_EQ(ModeOf(shared), mode_t(0640));
    EXPECT_EQ(ModeOf(pathOf(QStringLiteral("Shared~.HMpennyroll"))), mode_t(0640));
}

TEST_F(DocumentSaveTest, SaveThatIsNoCopyAdoptsTheFileAndTellsOthers) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    int renames = 0;
    // The callback counts in a local variable of the test, so the observer is removed right after
    // the save and can't be called once that variable is gone. Only notifications sent by this
    // document are counted.
    KLNotificationCenter::defaultCenter().addObserver(this,
                                                      QString::fromLatin1(notification::kDocumentRename),
                                                      doc_, [&renames](const KLNotification&) { ++renames; });
    // The document and the window both start as modified, or the checks that the save clears these
    // marks would prove nothing.
    doc_->setDirty(true);
    controller_->window()->setWindowModified(true);

    ASSERT_TRUE(doc_->saveTo(target, false, false));
    KLNotificationCenter::defaultCenter().removeObserver(this);

    EXPECT_EQ(doc_->filePath(), target);
    EXPECT_FALSE(doc_->isDirty());
    EXPECT_FALSE(controller_->window()->isWindowModified());
    EXPECT_EQ(controller_->miniwindowTitle(), QStringLiteral("Register.HMpennyroll"));
    EXPECT_EQ(controller_->window()->windowFilePath(), target);
    EXPECT_EQ(doc_->attachCount, 1);
    EXPECT_EQ(renames, 1);
    EXPECT_THAT(hooks_.recentFiles, ElementsAre(target));
    // The path is set only for the time of a save, so nothing may remain of it once the save is
    // over.
    EXPECT_TRUE(doc_->finalSavePath().isEmpty());
}

// What another program did to the file after this one saved it.
enum class OtherProgram { LeftItAlone, RewroteIt, SavedANewFileOverIt, RemovedIt };

struct ChangedOnDiskCase {
    const char* name;
    OtherProgram other;
    // The button pressed; empty where no question is expected.
    const char* answer;
    const char* fileAfter;
};

void PrintTo(const ChangedOnDiskCase& c, std::ostream* out) {
    *out << c.name;
}

class ChangedOnDiskSaveTest : public DocumentSaveTest,
                              public ::testing::WithParamInterface<ChangedOnDiskCase> {};

TEST_P(ChangedOnDiskSaveTest, AFileChangedSinceItWasSavedHereIsReplacedOnlyIfTheUserSaysSo) {
    const ChangedOnDiskCase& c = GetParam();
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    doc_->contents = "ours, first";
    // This first save gives the document its file and the state to compare with later. Everything
    // the other program does comes after it.
    ASSERT_TRUE(doc_->saveTo(target, false, false));
    // The other program's text is longer, so its change shows whatever the
    // file system's clock.
    switch (c.other) {
        case OtherProgram::LeftItAlone:
            break;
        case OtherProgram::RewroteIt:
            WriteFile(target, "theirs, written in place");
            break;
        case OtherProgram::SavedANewFileOverIt:
            WriteFile(target + QStringLiteral(".new"), "theirs, saved anew");
            // rename() puts another file in the place of the one saved here, as programs do that
            // write a new copy first, while the case above changes the text under the same name.
            ASSERT_EQ(::rename(QFile::encodeName(target + QStringLiteral(".new")).constData(),
                               QFile::encodeName(target).constData()),
                      0);
            break;
        case OtherProgram::RemovedIt:
            ASSERT_TRUE(QFile::remove(target));
            break;
    }
    doc_->contents = "ours, second";
    doc_->setDirty(true);
    // The answerer presses the button named by the case. For an empty answer no alert may appear
    // at all, which is checked before the text of the alert is looked at.
    AlertAnswerer answer(QString::fromLatin1(c.answer));

    const bool saved = doc_->save();

    const bool asked = *c.answer != '\0';
    ASSERT_EQ(answer.alerts().size(), asked ? 1 : 0) << answer.alerts().join(u'|').toStdString();
    if (asked) {
        EXPECT_THAT(
            answer.alerts()[0].toStdString(),
            HasSubstr("\"Register.HMpennyroll\" was changed by another program since it was opened here."));
    }
    EXPECT_EQ(ReadFile(target), QByteArray(c.fileAfter));
    // Whether the save went through is worked out from the file the case expects: if it holds
    // "ours, second", save() must have returned true and the document must be clean. After Cancel
    // it returns false and the document stays dirty, so the changes are not lost.
    EXPECT_EQ(saved, QByteArray(c.fileAfter) == "ours, second");
    EXPECT_EQ(doc_->isDirty(), !saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedOnDiskSaveTest,
    ::testing::Values(
        ChangedOnDiskCase{"Unchanged", OtherProgram::LeftItAlone, "", "ours, second"},
        ChangedOnDiskCase{"RewrittenKept", OtherProgram::RewroteIt, "Cancel", "theirs, written in place"},
        ChangedOnDiskCase{"RewrittenReplaced", OtherProgram::RewroteIt, "Save Anyway", "ours, second"},
        ChangedOnDiskCase{"SavedAnewKept", OtherProgram::SavedANewFileOverIt, "Cancel", "theirs, saved anew"},
        ChangedOnDiskCase{"SavedAnewReplaced", OtherProgram::SavedANewFileOverIt, "Save Anyway",
                          "ours, second"},
        // Nothing is lost by writing a file that is gone.
        ChangedOnDiskCase{"Removed", OtherProgram::RemovedIt, "", "ours, second"}),
    [](const ::testing::TestParamInfo<ChangedOnDiskCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentSaveTest, CopyLeavesTheDocumentAsItWas) {
    const QString original = pathOf(QStringLiteral("Register.HMpennyroll"));
    const QString copy = pathOf(QStringLiteral("Copy.HMpennyroll"));
    doc_->contents = "v1";
    ASSERT_TRUE(doc_->saveTo(original, false, false));
    // The first save added the original to the recent files. The list is emptied so that anything
    // found in it later must come from saving the copy.
    hooks_.recentFiles.clear();
    doc_->contents = "v2";
    doc_->setDirty(true);

    ASSERT_TRUE(doc_->saveTo(copy, false, true));

    EXPECT_EQ(ReadFile(copy), QByteArray("v2"));
    EXPECT_EQ(ReadFile(original), QByteArray("v1"));
    EXPECT_EQ(doc_->filePath(), original);
    EXPECT_TRUE(doc_->isDirty());
    EXPECT_EQ(controller_->miniwindowTitle(), QStringLiteral("Register.HMpennyroll"));
    EXPECT_TRUE(hooks_.recentFiles.isEmpty());
    // The count is still the one from the first save; writing a copy does not attach the document
    // again.
    EXPECT_EQ(doc_->attachCount, 1);
}

TEST_F(DocumentSaveTest, FailedWritingChangesNothing) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    WriteFile(target, "previous");
    doc_->failWriting = true;
    doc_->setDirty(true);
    AlertAnswerer answer;

    EXPECT_FALSE(doc_->saveTo(target, false, false));

    ASSERT_EQ(answer.alerts().size(), 1);
    EXPECT_THAT(answer.alerts()[0].toStdString(), HasSubstr("Save failed."));
    EXPECT_THAT(answer.alerts()[0].toStdString(),
                HasSubstr("I can't save the document to \"Register.HMpennyroll\". No space left on device"));
    EXPECT_EQ(ReadFile(target), QByteArray("previous"));
    // Not even a backup is made: the old file keeps its name until the new contents have been
    // written in full.
    EXPECT_THAT(NamesIn(folder()), ElementsAre(QStringLiteral("Register.HMpennyroll")));
    EXPECT_TRUE(doc_->isDirty());
    // The document was never loaded from or saved to a file, so after the failure it must still
    // have no path.
    EXPECT_TRUE(doc_->filePath().isEmpty());
}

TEST_F(DocumentSaveTest, FolderAtTheTargetOrBackupNameIsRefused) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    const QString inTheWay = pathOf(QStringLiteral("Folder.HMpennyroll"));
    // The two folders stand in the way at different steps. The first has the very name to save to;
    // the second has the backup name of a register that could itself be replaced. The file inside
    // the first shows that the folder was not emptied or replaced.
    ASSERT_TRUE(QDir().mkdir(inTheWay));
    WriteFile(inTheWay + QStringLiteral("/inside"), "kept");
    WriteFile(target, "previous");
    ASSERT_TRUE(QDir().mkdir(pathOf(QStringLiteral("Register~.HMpennyroll"))));
    AlertAnswerer answer;

    EXPECT_FALSE(doc_->saveTo(inTheWay, false, false));
    EXPECT_FALSE(doc_->saveTo(target, true, false));

    ASSERT_EQ(answer.alerts().size(), 2);
    EXPECT_THAT(answer.alerts()[0].toStdString(),
                HasSubstr("I can't save the document to \"Folder.HMpennyroll\". A folder has that name."));
    EXPECT_THAT(answer.alerts()[1].toStdString(), HasSubstr("I can't rename the old version of "
                                                            "\"Register.HMpennyroll\" to the backup name"));
    EXPECT_EQ(ReadFile(inTheWay + QStringLiteral("/inside")), QByteArray("kept"));
    EXPECT_EQ(ReadFile(target), QByteArray("previous"));
    // The register and the two folders, with no temporary file from either refused save.
    EXPECT_EQ(NamesIn(folder()).size(), 3);
}

// What stands at the name a register is saved to, and where its bytes end up.
struct SaveDestination {
    const char* name;
    // Makes what stands at the path, in the folder.
    std::function<void(const QString& folder, const QString& path)> make;
    // The file type bits expected at the name both before and after the save. A pipe also makes
    // the test open a reader, unless the case expects a refusal.
    mode_t kind;
    // Where the saved bytes are read, in the folder; the name itself when empty.
    const char* readFrom;
    // What the save's alert says; empty where the save goes through.
    const char* refusal;
    // The old file's backup, beside it; empty where none is kept.
    const char* backup = "";
};

void PrintTo(const SaveDestination& d, std::ostream* out) {
    *out << d.name;
}

// Uses lstat() so that a link is seen as a link and not as the file it leads to. Where nothing
// stands at the path the result is 0, which is no file type.
mode_t KindAt(const QString& path) {
    struct stat status = {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Returns nothing because ASSERT_EQ leaves the function with a plain return, which only a void
// function allows. The functions in the table below return nothing for the same reason.
void MakePipe(const QString&, const QString& path) {
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

const SaveDestination kSaveDestinations[] = {
    {"LinkToAFile",
     [](const QString& folder, const QString& path) {
         ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("kept")));
         WriteFile(folder + QStringLiteral("/kept/Register.HMpennyroll"), "previous");
         ASSERT_TRUE(QFile::link(folder + QStringLiteral("/kept/Register.HMpennyroll"), path));
     },
     S_IFLNK, "kept/Register.HMpennyroll", "", "kept/Register~.HMpennyroll"},
    {"LinkThatLeadsNowhere",
     [](const QString& folder, const QString& path) {
         // The folder is made but not the register in it, so the save has to create the file at
         // the far end of the link.
         ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("kept")));
         ASSERT_TRUE(QFile::link(folder + QStringLiteral("/kept/Register.HMpennyroll"), path));
     },
     S_IFLNK, "kept/Register.HMpennyroll", ""},
    {"PipeWithAReader", MakePipe, S_IFIFO, "", ""},
    {"PipeWithoutAReader", MakePipe, S_IFIFO, "", "Nothing reads from the named pipe."},
};

class SaveDestinationTest : public DocumentSaveTest, public ::testing::WithParamInterface<SaveDestination> {};

// A save through a link replaces the file the link leads to, or makes it
// where it is missing, and the link stays; its backup is beside that file. A
// named pipe takes the whole register and stays, or, where nothing reads from
// it, the save is refused at once with the reason.
TEST_P(SaveDestinationTest, TheNameKeepsWhatItIsAndTheContentsGoWhereItLeads) {
    const SaveDestination& d = GetParam();
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    d.make(folder(), target);
    const bool refused = *d.refusal != 0;
    // The reader must be there before the save starts, because a pipe that nothing reads from is
    // refused.
    std::unique_ptr<PipeReader> reader =
        d.kind == S_IFIFO && !refused ? std::make_unique<PipeReader>(target) : nullptr;
    doc_->contents = "new contents";
    AlertAnswerer answer;

    const bool saved = doc_->saveTo(target, true, false);

    EXPECT_EQ(saved, !refused);
    EXPECT_EQ(KindAt(target), d.kind);
    if (refused) {
        ASSERT_EQ(answer.alerts().size(), 1);
        EXPECT_THAT(
            answer.alerts().front().toStdString(),
            HasSubstr("I can't save the document to \"Register.HMpennyroll\". " + std::string(d.refusal)));
        // A refused save has no contents to look for, so the remaining checks are for saves that
        // went through.
        return;
    }
    EXPECT_TRUE(answer.alerts().isEmpty()) << answer.alerts().join(u'\n').toStdString();
    // A pipe keeps no contents to read later, so what was saved is taken from the reader that was
    // listening. For a link the bytes are read from the file in the "kept" folder.
    EXPECT_EQ(reader ? reader->received() : ReadFile(pathOf(QLatin1String(d.readFrom))),
              QByteArray("new contents"));
    // The document keeps the name the user chose, even if it is a link, and not the path of the
    // file behind it.
    EXPECT_EQ(doc_->filePath(), target);
    if (*d.backup) {
        EXPECT_EQ(ReadFile(pathOf(QLatin1String(d.backup))), QByteArray("previous"));
    }
    EXPECT_EQ(KindAt(pathOf(QStringLiteral("Register~.HMpennyroll"))), mode_t(0))
        << "no backup beside the link";
    EXPECT_THAT(NamesIn(folder()).filter(u".tmp"), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Destinations, SaveDestinationTest, ::testing::ValuesIn(kSaveDestinations),
                         [](const auto& info) { return std::string(info.param.name); });

// Saves "new" in place over "previous" in a folder that is read-only from the
// start, or that turns read-only once the new contents are written.
class ReadOnlyFolderTest : public DocumentSaveTest {
  protected:
    // Returns what saveTo() returned and keeps the alerts in alerts_, since the answerer ends with
    // this function. The folder is made writable again before returning, whatever came of the
    // save, because the test still lists it and the folder's destructor has to empty it.
    bool saveWhileReadOnly(bool fromTheStart) {
        WriteFile(target(), "previous");
        const QByteArray folder = QFile::encodeName(place_.path());
        if (fromTheStart) {
            chmod(folder.constData(), 0555);
        } else {
            // The folder's name is copied into the hook, which runs in the middle of the save. By
            // then the contents are written, so what fails is the renaming that follows.
            doc_->afterWrite = [folder](const QString&) { chmod(folder.constData(), 0555); };
        }
        doc_->contents = "new";
        AlertAnswerer answer;
        const bool saved = doc_->saveTo(target(), true, false);
        chmod(folder.constData(), 0755);
        alerts_ = answer.alerts();
        return saved;
    }
    QString target() const { return place_.path() + QStringLiteral("/Register.HMpennyroll"); }
    // With no alert or more than one, the text returned matches none of the expected messages, so
    // the test fails and says why instead of reading past the end of the list.
    std::string alert() const { return alerts_.size() == 1 ? alerts_[0].toStdString() : "<not one alert>"; }

    void SetUp() override {
        if (!place_.ready()) {
            GTEST_SKIP() << "no unprivileged user to test folder permissions with";
        }
    }

    // The fixture's own folder and controller belong to the base class, so they are made before
    // this member changes the user and are destroyed after it has become root again.
    UnprivilegedFolder place_;
    QStringList alerts_;
};

// The file may be written, the folder not: the save makes a new file in the
// folder, so the folder is what refuses, and the alert names it.
TEST_F(ReadOnlyFolderTest, RefusesTheSaveAndKeepsTheFile) {
    // The file itself could still be written, but a replacement needs a new name in the folder,
    // and a folder of mode 0555 takes none.
    EXPECT_FALSE(saveWhileReadOnly(true));

    EXPECT_THAT(alert(), HasSubstr("I can't save the document to \"Register.HMpennyroll\". I can't write in "
                                   "the folder \"" +
                                   place_.path().toStdString() + "\": Permission denied."));
    EXPECT_EQ(ReadFile(target()), QByteArray("previous"));
    EXPECT_THAT(NamesIn(place_.path()), ElementsAre(QStringLiteral("Register.HMpennyroll")));
}

TEST_F(ReadOnlyFolderTest, RefusedBackupRenameKeepsTheOldFile) {
    // The new contents were finished while the folder could still be written. The next step,
    // moving the old file to its backup name, is the one refused, so the old file never leaves its
    // place.
    EXPECT_FALSE(saveWhileReadOnly(false));

    EXPECT_THAT(alert(),
                HasSubstr("I can't rename the old version of \"Register.HMpennyroll\" to the backup name \"" +
                          place_.path().toStdString() + "/Register~.HMpennyroll\": Permission denied"));
    EXPECT_EQ(ReadFile(target()), QByteArray("previous"));
    EXPECT_TRUE(doc_->filePath().isEmpty());
}

TEST_F(ReadOnlyFolderTest, FailedFinalRenameLeavesTheContentsUnderTheTemporaryName) {
    // Only a file written under its name can be kept when the folder turns
    // read-only; one without a name could not take any.
    doc_->setReplacementSteps(RefusingUnnamedFiles());
    // With backups on, renaming the old file would be refused first and the save would end there,
    // as in the test before. Without them the first rename to fail is the last step, giving the
    // new file its real name.
    doc_->backups = false;
    // The save counts as done although an alert appears, because the contents are complete on
    // disk. The document takes the temporary name as its path, which keeps it tied to the file
    // that holds its contents.
    EXPECT_TRUE(saveWhileReadOnly(false));

    const QString temporary = doc_->filePath();
    EXPECT_NE(temporary, target());
    EXPECT_THAT(alert(),
                HasSubstr("I can't save \"Register.HMpennyroll\" to the requested name; it was saved "
                          "with the name \"" +
                          QFileInfo(temporary).fileName().toStdString() + "\": Permission denied"));
    EXPECT_EQ(ReadFile(temporary), QByteArray("new"));
    EXPECT_EQ(ReadFile(target()), QByteArray("previous"));
}

TEST_F(DocumentSaveTest, TitleShowsLockedFilesAndHiddenExtensions) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    // The owner may only read the file, which is what makes the document count as locked when it
    // is loaded.
    WriteFile(target, "x", 0400);
    ASSERT_TRUE(doc_->loadNativeFile(target));
    EXPECT_TRUE(doc_->isLocked());
    EXPECT_EQ(controller_->miniwindowTitle(), QStringLiteral("Register.HMpennyroll \u2014 [Locked]"));

    chmod(QFile::encodeName(target).constData(), 0600);
    const char* name = "user.harrowmint.extensionHidden";
    if (setxattr(QFile::encodeName(target).constData(), name, "1", 1, 0) != 0) {
        GTEST_SKIP() << "no extended attributes here";
    }
    // The permissions and the attribute were changed behind the document's back, so it has to look
    // at the file again. The one call brings both the title and the locked state up to date: the
    // mark goes because of the chmod, the extension because of the attribute.
    doc_->setWindowTitle();
    EXPECT_FALSE(doc_->isLocked());
    EXPECT_EQ(controller_->miniwindowTitle(), QStringLiteral("Register"));
}

TEST_F(DocumentSaveTest, UntitledTitleIsNeverLocked) {
    doc_->setLocked(false);
    doc_->setWindowTitle();
    EXPECT_EQ(controller_->miniwindowTitle(), QStringLiteral("Untitled"));
    EXPECT_FALSE(doc_->isLocked());
}

TEST_F(DocumentSaveTest, SaveAsWritesTheHiddenExtensionOnlyWhenTheHookAsks) {
    const QString first = pathOf(QStringLiteral("First.HMpennyroll"));
    const QString second = pathOf(QStringLiteral("Second.HMpennyroll"));
    auto hidden = [](const QString& path) {
        FinderAttributes attributes;
        GetFinderAttributes(path, &attributes);
        return attributes.extensionHidden;
    };
    ASSERT_TRUE(doc_->saveTo(first, false, false));
    // Sets an attribute the save has nothing to do with, just to learn whether the file system
    // takes any. It needs a file that exists, so the first save comes before it.
    if (setxattr(QFile::encodeName(first).constData(), "user.test", "1", 1, 0) != 0) {
        GTEST_SKIP() << "no extended attributes here";
    }
    EXPECT_EQ(hidden(first), 0);

    doc_->hideExtension = true;
    ASSERT_TRUE(doc_->saveTo(second, false, false));
    EXPECT_EQ(hidden(second), 1);
    // The file saved earlier keeps its own setting; the hook's answer counts only for the file
    // being saved.
    EXPECT_EQ(hidden(first), 0);
    EXPECT_EQ(controller_->miniwindowTitle(), QStringLiteral("Second"));
}

TEST_F(DocumentSaveTest, RevertReloadsTheFileAndClearsUndo) {
    const QString target = pathOf(QStringLiteral("Register.HMpennyroll"));
    WriteFile(target, "saved");
    ASSERT_TRUE(doc_->loadNativeFile(target));
    doc_->contents = "edited";
    doc_->setDirty(true);
    controller_->window()->setWindowModified(true);
    // Puts an action on the undo list, so that the last check can show that reverting emptied it.
    // An undo from before the reload would act on contents that are no longer there.
    ASSERT_TRUE(controller_->undoManager()->setUndoAction(0, 0));

    ASSERT_TRUE(doc_->revert());

    EXPECT_EQ(doc_->contents, QByteArray("saved"));
    EXPECT_FALSE(doc_->isDirty());
    EXPECT_FALSE(controller_->window()->isWindowModified());
    EXPECT_FALSE(controller_->undoManager()->isUndoAvailable());
}

TEST_F(DocumentSaveTest, RevertWithoutAReadableFileKeepsTheChanges) {
    doc_->contents = "edited";
    doc_->setDirty(true);
    // There is no file yet to go back to, so the call fails.
    EXPECT_FALSE(doc_->revert());

    const QString target = pathOf(QStringLiteral("Gone.HMpennyroll"));
    WriteFile(target, "saved");
    ASSERT_TRUE(doc_->loadNativeFile(target));
    doc_->contents = "edited";
    doc_->setDirty(true);
    // The document knows its path but the file is gone by the time of the revert. The edited
    // contents must survive, as they are now the only copy, and the document must stay dirty so
    // that they can still be saved.
    QFile::remove(target);
    EXPECT_FALSE(doc_->revert());
    EXPECT_EQ(doc_->contents, QByteArray("edited"));
    EXPECT_TRUE(doc_->isDirty());
}

}  // namespace
// A user saving another's file can't give the new file its owner: one they
// may write by its group takes the new contents in place, with or without a
// backup; one they may not write is refused with the reason and left alone.
TEST_F(DocumentSaveTest, AnotherUsersFileIsWrittenInPlaceOrRefused) {
    // Only root can give the test file to another user. The save itself then runs without the
    // powers that would let root ignore the owner.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    // The first two files belong to the test's own group, and 0660 lets that group write. The
    // third belongs to a different group and its 0644 lets only the owner write, so the save has
    // to be refused.
    const struct {
        const char* what;
        gid_t group;
        mode_t mode;
        bool backups;
        bool saved;
    } cases[] = {
        {"group-writable, with a backup", getegid(), 0660, true, true},
        {"group-writable, without a backup", getegid(), 0660, false, true},
        {"not writable", kOtherGroup, 0644, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, so a backup from one case can't appear in the
        // listing of the next.
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("Home.HMpennyroll"));
        WriteFile(target, "previous", c.mode);
        ASSERT_EQ(chown(QFile::encodeName(target).constData(), kOtherUser, c.group), 0);
        // The inode number tells the same file from a new one under the same name. If it is
        // unchanged after a save, the contents were written into the old file, and the backup with
        // the previous text must be a copy, not the old file renamed.
        const ino_t inode = StatusOf(target).st_ino;
        doc_->backups = c.backups;
        doc_->contents = "new contents";
        AlertAnswerer answer;
        bool saved = false;
        // Without CAP_DAC_OVERRIDE the permission bits hold for root too. Without CAP_CHOWN it
        // can't give a new file to the other user, and without CAP_FOWNER it can't change the mode
        // of a file it does not own. The result is passed out through the captured variable.
        WithoutCapabilities({CAP_CHOWN, CAP_FOWNER, CAP_DAC_OVERRIDE},
                            [&] { saved = doc_->saveTo(target, true, false); });
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(StatusOf(target).st_ino, inode);
        EXPECT_EQ(StatusOf(target).st_uid, kOtherUser);
        EXPECT_EQ(StatusOf(target).st_mode & 07777, c.mode);
        EXPECT_EQ(ReadFile(target), c.saved ? QByteArray("new contents") : QByteArray("previous"));
        QStringList names = {QStringLiteral("Home.HMpennyroll")};
        if (c.saved && c.backups) {
            EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("Home~.HMpennyroll"))), QByteArray("previous"));
            names.append(QStringLiteral("Home~.HMpennyroll"));
        }
        // The names are compared in order, with the dot sorting before the tilde, and hidden files
        // are listed, so a temporary file left behind would make the lists differ.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        if (c.saved) {
            EXPECT_TRUE(answer.alerts().isEmpty()) << answer.alerts().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(answer.alerts().size(), 1);
            EXPECT_THAT(answer.alerts().front().toStdString(), HasSubstr("belongs to another user"));
        }
    }
}

}  // namespace testing_support
