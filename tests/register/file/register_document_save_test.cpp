/*
 * Saves registers into temporary folders and checks what is left on disk: the contents, the backup
 * and the permission bits. One test gives the document a controller with an undo manager, saves,
 * changes a row and saves again, then loads both versions into fresh documents. The other repeats
 * save, re-save, archive and export under four umasks and compares the modes afterwards.
 */
#include "register/model/register_document.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/undo_manager.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

// A register window reduced to what saving touches: its undo list.
class UndoKeepingController : public KLDocumentWC, public KLUndoDelegate {
  public:
    explicit UndoKeepingController(std::unique_ptr<PRDocument> document) : KLDocumentWC(std::move(document)) {
        undo_.setDelegate(this);
        undo_.setBufferSize(8);
    }
    KLUndoManager* undoManager() const override { return &undo_; }

    // Accepts and replays nothing: the test asks the manager only whether an undo is available, so
    // the stubs just have to succeed.
    bool setUndoAction(int32_t, int32_t, void*, uint64_t) override { return true; }
    bool undoOrRedo(int32_t*, int32_t, void*, bool) override { return true; }
    QString undoActionName(int32_t, const void*) override { return QStringLiteral("Change"); }

  private:
    // Mutable because the const undoManager() hands out a non-const pointer to it.
    mutable KLUndoManager undo_;
};

TEST(RegisterDocumentSave, ASafeSaveWritesTheFileKeepsABackupAndEndsTheUndoHistory) {
    AlertRecorder alerts;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Home.HMpennyroll"));
    auto owned = std::make_unique<PRDocument>();
    // Taken before the move below, which leaves owned empty.
    PRDocument* document = owned.get();
    UndoKeepingController controller(std::move(owned));
    document->setWindowController(&controller);
    document->checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});

    ASSERT_TRUE(document->saveTo(path, false, false));
    ASSERT_TRUE(controller.undoManager()->setUndoAction(0, 0));
    EXPECT_TRUE(controller.undoManager()->isUndoAvailable());
    // Makes the two versions tell apart: the saved file must hold two rows, the backup the one row
    // of the first save.
    document->checkingAccount().transactions().append(MakeRow(700, 20240302, "Refund", kTypeDeposit));
    ASSERT_TRUE(document->save());
    EXPECT_FALSE(controller.undoManager()->isUndoAvailable());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Home~.HMpennyroll"))));
    EXPECT_EQ(document->filePath(), path);
    EXPECT_TRUE(alerts.alerts.empty());

    PRDocument reread;
    ASSERT_TRUE(reread.loadNativeFile(path));
    EXPECT_EQ(reread.checkingAccount().transactions().size(), 2);
    PRDocument backup;
    ASSERT_TRUE(backup.loadNativeFile(folder.filePath(QStringLiteral("Home~.HMpennyroll"))));
    EXPECT_EQ(backup.checkingAccount().transactions().size(), 1);

    // Without backups the old version goes.
    registerSettings().makeBackup = false;
    QFile::remove(folder.filePath(QStringLiteral("Home~.HMpennyroll")));
    ASSERT_TRUE(document->save());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Home.HMpennyroll")});
    // Detaches while both objects are whole; the document was handed to the controller and goes
    // down with it.
    document->setWindowController(nullptr);
}

// Keeps the permission, set-id and sticky bits. A failed stat gives 07777, which matches no
// expected mode, so a missing file fails the comparison.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

// What the help tells of the permissions of the files a register makes: a
// new register, and an archive, is the user's alone whatever the umask; a
// register saved again keeps its permissions, its backup the old version's;
// an export follows the umask.
TEST(RegisterDocumentSave, TheFilesItMakesHaveThePermissionsTheHelpTellsOf) {
    AlertRecorder alerts;
    for (const mode_t mask : {022, 002, 077, 0}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Home.HMpennyroll"));
        PRDocument document;
        document.checkingAccount().setTransactions({MakeRow(-500, 20200301, "Acme")});
        // The umask belongs to the whole process, so results are collected in bools and asserted
        // after it is restored; an ASSERT in between would return with the mask still changed.
        const mode_t previousMask = umask(mask);
        const bool saved = document.saveTo(path, false, false);
        const mode_t created = ModeOf(path);
        // 0640 differs from a new file's 0600 and from 0644, so the re-save has to carry it over.
        // Under 077 it also shows that the umask does not strip the group bit.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const bool savedAgain = document.save();
        const bool archived =
            document.archiveToFile(folder.filePath(QStringLiteral("Home 2020.HMpennyroll")), 2020);
        document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
        const bool exported = document.exportToFolder(folder.path());
        umask(previousMask);
        ASSERT_TRUE(saved && savedAgain && archived && exported);
        EXPECT_EQ(created, 0600u);
        EXPECT_EQ(ModeOf(path), 0640u);
        EXPECT_EQ(ModeOf(folder.filePath(QStringLiteral("Home~.HMpennyroll"))), 0640u);
        EXPECT_EQ(ModeOf(folder.filePath(QStringLiteral("Home 2020.HMpennyroll"))), 0600u);
        // With 022 this is 0644, with 002 0664, with 077 0600 and with 0 0666.
        EXPECT_EQ(ModeOf(folder.filePath(QStringLiteral("Home Checking.txt"))), 0666u & ~mask);
    }
    EXPECT_TRUE(alerts.alerts.empty());
}

}  // namespace
