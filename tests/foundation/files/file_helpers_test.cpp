/*
 * Exercises the file helpers: unique name proposals, user folder lookup, item removal, deep
 * copying of lists and the application name. Name tests mostly replace the existence check with a
 * set of taken names, while the others work on real files, in temporary folders or under the
 * current home. The user folder tests delete and recreate real folders there, so they need a home
 * that can be thrown away.
 */
#include "foundation/files/file_helpers.h"

#include "platform/base/linux_paths.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs UniqueName against an imaginary folder and returns just the file name it settled on. The
// existence callback compares the last path component with the taken set, so nothing is read from
// disk. It holds the set by reference, which is fine because the record does not outlive this
// call.
QString ProposedName(const QString& base, const QString& extension, const QSet<QString>& taken = {}) {
    UniqueNameRecord record;
    record.folderPath = QStringLiteral("/folder");
    record.itemExists = [&taken](const QString& path) { return taken.contains(QFileInfo(path).fileName()); };
    UniqueName(base, extension, &record);
    EXPECT_TRUE(record.path.startsWith(QStringLiteral("/folder/")));
    return QFileInfo(record.path).fileName();
}

TEST(UniqueNameTest, CleansTheNameAndKeepsTheExtension) {
    // The dot in "plan 1.2" shows how the extension matters: with "txt" the result is "plan
    // 12.txt", without one the dot stays. "Report.pdf" keeps its dot before "zip", and the given
    // case of "ZIP" is preserved. A base of only "/:" has nothing left after cleaning and becomes
    // "untitled", just like an empty one.
    const struct {
        const char* base;
        const char* extension;
        const char* name;
    } cases[] = {
        {"a/b:c", "txt", "abc.txt"},
        {"", "txt", "untitled.txt"},
        {"", "", "untitled"},
        {"/:", "png", "untitled.png"},
        {"plan 1.2", "txt", "plan 12.txt"},
        {"plan 1.2", "", "plan 1.2"},
        {"Report.pdf", "zip", "Report.pdf.zip"},
        {"Report.pdf", "ZIP", "Report.pdf.ZIP"},
        {"Report", "zip", "Report.zip"},
        {"Pennyroll Help", "HMpenna", "Pennyroll Help.HMpenna"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProposedName(QString::fromUtf8(c.base), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.name))
            << c.base << " " << c.extension;
    }
}

TEST(UniqueNameTest, NumbersTakenNamesThenFallsBackToAGuid) {
    EXPECT_EQ(ProposedName(QStringLiteral("x"), QStringLiteral("txt"),
                           {QStringLiteral("x.txt"), QStringLiteral("x-1.txt")}),
              QStringLiteral("x-2.txt"));
    // With a double extension the number goes before the first part, giving "Report-1.pdf.zip" and
    // not "Report.pdf-1.zip".
    EXPECT_EQ(
        ProposedName(QStringLiteral("Report.pdf"), QStringLiteral("zip"), {QStringLiteral("Report.pdf.zip")}),
        QStringLiteral("Report-1.pdf.zip"));
    EXPECT_EQ(ProposedName(QStringLiteral("x"), QString(), {QStringLiteral("x")}), QStringLiteral("x-1"));

    // Takes the plain name and the numbers 1 to 99, which leaves no numbered name to propose.
    QSet<QString> all = {QStringLiteral("x.txt")};
    for (int k = 1; k <= 99; ++k) {
        all.insert(QStringLiteral("x-%1.txt").arg(k));
    }
    const QString guidName = ProposedName(QStringLiteral("x"), QStringLiteral("txt"), all);
    // 36 characters of GUID text without braces, plus 4 for ".txt". The first hyphen follows eight
    // hex digits, hence index 8.
    EXPECT_EQ(guidName.size(), 36 + 4);
    EXPECT_TRUE(guidName.endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(guidName[8], QLatin1Char('-'));
}

TEST(UniqueNameTest, TheFileSystemDecidesByDefaultAndDanglingLinksCount) {
    QTemporaryDir folder;
    QFile(folder.filePath(QStringLiteral("a.png"))).open(QIODevice::WriteOnly);
    // The link's target does not exist, so a check that follows links would report a-1.png as
    // free. Expecting a-2.png proves the link itself counts as taken.
    ASSERT_EQ(symlink("/nonexistent/target",
                      QFile::encodeName(folder.filePath(QStringLiteral("a-1.png"))).constData()),
              0);
    // itemExists is left unset here, which makes UniqueName ask the file system.
    UniqueNameRecord record;
    record.folderPath = folder.path();
    UniqueName(QStringLiteral("a"), QStringLiteral("png"), &record);
    EXPECT_EQ(record.path, folder.filePath(QStringLiteral("a-2.png")));
}

TEST(UserFolders, ApplicationSupportAndDownloadsAreMadeWhenMissing) {
    const QString support = linux_paths::ApplicationSupportFolder();
    // Starts from a missing folder, so the lookup itself has to create it.
    QDir(support).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(support));
    EXPECT_EQ(PathForUserFolder(kApplicationSupportFolder), support);
    EXPECT_TRUE(QFileInfo(support).isDir());
    const QString downloads = PathForUserFolder(kDownloadsFolder);
    EXPECT_EQ(downloads, linux_paths::DownloadsFolder());
    EXPECT_TRUE(QFileInfo(downloads).isDir());
    // A number that matches no known folder gives an empty path.
    EXPECT_TRUE(PathForUserFolder(7).isEmpty());
}

// As sudo -E runs it: root with another user's home, whose folders are
// theirs, as if they had made them.
TEST(UserFolders, ARootRunInAnotherUsersHomeMakesThemTheirs) {
    // Changing a folder's owner to another user needs root, so an ordinary run skips the test.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a folder another user";
    }
    const testing_support::OtherUsersHome home;
    ASSERT_TRUE(home.isValid());
    const QString support = PathForUserFolder(kApplicationSupportFolder);
    const QString downloads = PathForUserFolder(kDownloadsFolder);
    ASSERT_EQ(support, home.filePath(QStringLiteral(".local/share")));
    ASSERT_EQ(downloads, linux_paths::DownloadsFolder());
    // The list includes .local, the parent of the support folder: parents made along the way must
    // get the other user's ownership too, not just the last folder.
    for (const QString& made : {home.filePath(QStringLiteral(".local")), support, downloads}) {
        const struct stat status = testing_support::StatusOf(made);
        EXPECT_EQ(status.st_uid, testing_support::kOtherUser) << made.toStdString();
        EXPECT_EQ(status.st_gid, testing_support::kOtherGroup) << made.toStdString();
    }
}

TEST(UserFolders, TheTrashIsNeverMade) {
    const QString trash = linux_paths::TrashFilesFolder();
    QDir(trash).removeRecursively();
    // A missing trash gives an empty path and stays missing, unlike the two folders above; once it
    // exists, its path is returned.
    EXPECT_TRUE(PathForUserFolder(kTrashFolder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(trash));
    ASSERT_TRUE(QDir().mkpath(trash));
    EXPECT_EQ(PathForUserFolder(kTrashFolder), trash);
}

TEST(UserFolders, HomeFolderIsTheUsersHome) {
    EXPECT_EQ(HomeFolderPath(), QDir::homePath());
    EXPECT_FALSE(HomeFolderPath().endsWith(QLatin1Char('/')));
}

TEST(RemoveItem, RemovesFilesFoldersAndLinksButNotWhatLinksPointAt) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("file"));
    const QString tree = folder.filePath(QStringLiteral("tree"));
    const QString link = folder.filePath(QStringLiteral("link"));
    QFile(file).open(QIODevice::WriteOnly);
    QDir().mkpath(tree + QStringLiteral("/sub"));
    QFile(tree + QStringLiteral("/sub/inner")).open(QIODevice::WriteOnly);
    ASSERT_EQ(symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);

    // The link goes first, while its target still exists, so the next check can show that removal
    // did not follow it.
    EXPECT_TRUE(removeItemAtPath(link));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(removeItemAtPath(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(removeItemAtPath(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    // The file is already gone, so a second removal reports false, as does an empty path.
    EXPECT_FALSE(removeItemAtPath(file));
    EXPECT_FALSE(removeItemAtPath(QString()));
}

// Element whose copy() can be made to fail: it returns null when copyable is false.
struct Copyable {
    int value;
    bool copyable;
    std::unique_ptr<Copyable> copy() const { return copyable ? std::make_unique<Copyable>(*this) : nullptr; }
};

TEST(DeepCopy, CopiesEveryElementOrNothing) {
    const QList<std::shared_ptr<Copyable>> good = {std::make_shared<Copyable>(Copyable{1, true}),
                                                   std::make_shared<Copyable>(Copyable{2, true})};
    const std::optional<QList<std::shared_ptr<Copyable>>> copies = deepCopy(good);
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 2);
    // Different addresses show that the elements were copied, not just the shared pointers to
    // them.
    EXPECT_NE((*copies)[0].get(), good[0].get());
    EXPECT_EQ((*copies)[1]->value, 2);

    // The first two elements copy well and the third refuses, so the whole result is empty, with
    // no partial list.
    QList<std::shared_ptr<Copyable>> bad = good;
    bad.append(std::make_shared<Copyable>(Copyable{3, false}));
    EXPECT_FALSE(deepCopy(bad));
    // An empty list is a success: the optional holds a list with no elements, which callers can
    // tell apart from a failed copy.
    const std::optional<QList<std::shared_ptr<Copyable>>> empty =
        deepCopy(QList<std::shared_ptr<Copyable>>());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(AppName, IsTheBundleName) {
    EXPECT_EQ(appName(), QStringLiteral("Pennyroll"));
}

}  // namespace
