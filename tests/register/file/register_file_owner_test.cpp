#include "register/model/register_document.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

using testing_support::kOtherGroup;
using testing_support::kOtherUser;
using testing_support::StatusOf;

void GiveToOther(const QString& path, gid_t group, mode_t mode) {
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUser, group), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

size_t RowsIn(const QString& path) {
    PRDocument document;
    return document.loadNativeFile(path) ? size_t(document.checkingAccount().transactions().size()) : 0;
}

// A file the program replaces, made first as another user's: `make` writes
// the old file, `replace` writes the new one over it, `isNew` tells the new
// contents.
struct ReplacedFile {
    const char* what;
    const char* name;
    std::function<bool(PRDocument&, const QString& folder, const QString& path)> make;
    std::function<bool(PRDocument&, const QString& folder, const QString& path)> replace;
    std::function<bool(const QString& path)> isNew;
};

std::vector<ReplacedFile> ReplacedFiles() {
    return {
        {"a register saved again", "Home.HMpennyroll",
         [](PRDocument& document, const QString&, const QString& path) {
             return document.saveTo(path, false, false);
         },
         [](PRDocument& document, const QString&, const QString&) {
             document.checkingAccount().transactions().append(MakeRow(700, 20240302, "Refund"));
             return document.save();
         },
         [](const QString& path) { return RowsIn(path) == 2; }},
        {"an archive over an old one", "Home 2020.HMpennyroll",
         [](PRDocument&, const QString&, const QString& path) {
             PRDocument old;
             return old.saveTo(path, false, true);
         },
         [](PRDocument& document, const QString&, const QString& path) {
             document.checkingAccount().transactions().append(MakeRow(-300, 20200105, "Old"));
             return document.archiveToFile(path, 2020);
         },
         [](const QString& path) { return RowsIn(path) == 1; }},
        {"an export over an old one", "Untitled Checking.txt",
         [](PRDocument&, const QString&, const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("old export\n") > 0;
         },
         [](PRDocument& document, const QString& folder, const QString&) {
             return document.exportToFolder(folder);
         },
         [](const QString& path) { return Read(path).contains("Acme"); }},
    };
}

// Run as root with a user's file (sudo), every file the program replaces
// keeps its owner, group and mode; the contents are the new ones.
TEST(RegisterFileOwner, AFileRootReplacesKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    AlertRecorder alerts;
    for (const ReplacedFile& file : ReplacedFiles()) {
        for (const mode_t mode : {0600, 0640, 0644}) {
            SCOPED_TRACE(std::string(file.what) + " of mode " + std::to_string(mode));
            QTemporaryDir folder;
            const QString path = folder.filePath(QString::fromLatin1(file.name));
            PRDocument document;
            document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
            ASSERT_TRUE(file.make(document, folder.path(), path));
            GiveToOther(path, kOtherGroup, mode);
            const ino_t old = StatusOf(path).st_ino;
            ASSERT_TRUE(file.replace(document, folder.path(), path));
            const struct stat after = StatusOf(path);
            EXPECT_EQ(after.st_uid, kOtherUser);
            EXPECT_EQ(after.st_gid, kOtherGroup);
            EXPECT_EQ(after.st_mode & 07777, mode);
            EXPECT_NE(after.st_ino, old) << "a new file took the old one's place";
            EXPECT_TRUE(file.isNew(path));
        }
    }
    // The backup is the old version itself.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Home.HMpennyroll"));
    PRDocument document;
    document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
    ASSERT_TRUE(document.saveTo(path, false, false));
    GiveToOther(path, kOtherGroup, 0600);
    ASSERT_TRUE(document.save());
    const struct stat backup = StatusOf(folder.filePath(QStringLiteral("Home~.HMpennyroll")));
    EXPECT_EQ(backup.st_uid, kOtherUser);
    EXPECT_EQ(backup.st_gid, kOtherGroup);
    EXPECT_EQ(backup.st_mode & 07777, 0600u);
    EXPECT_TRUE(alerts.alerts.empty());
}

// A user allowed to write another's file by its group can't give a new file
// that owner: the new contents are written into the old file, after a backup
// copy of it, so that the file never changes hands.
TEST(RegisterFileOwner, AnotherUsersFileAUserMayWriteIsWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    AlertRecorder alerts;
    for (const ReplacedFile& file : ReplacedFiles()) {
        SCOPED_TRACE(file.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(file.name));
        PRDocument document;
        document.checkingAccount().setTransactions({MakeRow(-500, 20240301, "Acme")});
        ASSERT_TRUE(file.make(document, folder.path(), path));
        const QByteArray old = Read(path);
        // The user's own group, so that the group's rights let them write it.
        GiveToOther(path, getegid(), 0660);
        const ino_t inode = StatusOf(path).st_ino;
        testing_support::WithoutCapabilities({CAP_CHOWN, CAP_FOWNER, CAP_DAC_OVERRIDE}, [&] {
            EXPECT_TRUE(file.replace(document, folder.path(), path));
        });
        const struct stat after = StatusOf(path);
        EXPECT_EQ(after.st_ino, inode);
        EXPECT_EQ(after.st_uid, kOtherUser);
        EXPECT_EQ(after.st_gid, getegid());
        EXPECT_EQ(after.st_mode & 07777, 0660u);
        EXPECT_TRUE(file.isNew(path));
        const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_FALSE(names.join(u' ').contains(u".tmp")) << names.join(u' ').toStdString();
        const QString backupPath = folder.filePath(QStringLiteral("Home~.HMpennyroll"));
        if (QString::fromLatin1(file.name) == QStringLiteral("Home.HMpennyroll")) {
            // A copy: the old file itself now holds the new contents.
            EXPECT_EQ(Read(backupPath), old);
            EXPECT_NE(StatusOf(backupPath).st_ino, inode);
            EXPECT_EQ(StatusOf(backupPath).st_gid, getegid());
            EXPECT_EQ(StatusOf(backupPath).st_mode & 07777, 0660u);
        }
    }
    EXPECT_TRUE(alerts.alerts.empty());
}

}  // namespace
