/*
 * Exercises the round trip from a path to bookmark bytes and back, against real files in a
 * temporary folder. Each test takes a bookmark, in some cases changes the folder or the bytes
 * afterwards, and then checks the resolved path, its stale mark or the reported error. The
 * bookmark has to be taken before the rename or removal, since a missing path yields empty data.
 */
#include "platform/files/file_bookmark.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class FileBookmarkTest : public testing::Test {
  protected:
    // The file stays empty and is closed when the local QFile goes out of scope, so callers can
    // rename or remove it at once.
    QString makeFile(const QString& name) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // GoogleTest builds a new fixture for each test, so "a.txt" never collides between tests, and
    // the folder is deleted with the fixture.
    QTemporaryDir folder_;
};

TEST_F(FileBookmarkTest, AFileInPlaceResolvesToItsPath) {
    const QString path = makeFile(QStringLiteral("a.txt"));
    const std::optional<ResolvedBookmark> resolved = ResolveFileBookmark(CreateFileBookmark(path));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, path);
    EXPECT_FALSE(resolved->stale);
}

TEST_F(FileBookmarkTest, AFileRenamedInItsFolderIsFoundAndTheDataIsStale) {
    const QString path = makeFile(QStringLiteral("a.txt"));
    // A second file in the folder means the renamed one has to be told apart from a neighbour.
    makeFile(QStringLiteral("other.txt"));
    const QByteArray bookmark = CreateFileBookmark(path);
    const QString renamed = folder_.filePath(QStringLiteral("renamé.txt"));
    ASSERT_TRUE(QFile::rename(path, renamed));

    const std::optional<ResolvedBookmark> resolved = ResolveFileBookmark(bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, renamed);
    EXPECT_TRUE(resolved->stale);
}

TEST_F(FileBookmarkTest, AFileReplacedAtItsPathResolvesThereAsStale) {
    const QString path = makeFile(QStringLiteral("a.txt"));
    const QByteArray bookmark = CreateFileBookmark(path);
    // Made while the original still exists, so the file system cannot give both the same inode
    // number; removing first could let it be reused.
    const QString saved = makeFile(QStringLiteral("saving.tmp"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(saved, path));

    const std::optional<ResolvedBookmark> resolved = ResolveFileBookmark(bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, path);
    EXPECT_TRUE(resolved->stale);
}

TEST_F(FileBookmarkTest, ADeletedFileIsNotFound) {
    const QString path = makeFile(QStringLiteral("a.txt"));
    const QByteArray bookmark = CreateFileBookmark(path);
    ASSERT_TRUE(QFile::remove(path));
    KLError error;
    EXPECT_FALSE(ResolveFileBookmark(bookmark, &error));
    EXPECT_EQ(error.code, 4);
    EXPECT_TRUE(error.description.contains(path));
}

TEST_F(FileBookmarkTest, DamagedDataIsRefused) {
    const QByteArray good = CreateFileBookmark(makeFile(QStringLiteral("a.txt")));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    QByteArray wrongVersion = good;
    // This counts as damage only while a fresh bookmark holds something other than 2 in this byte.
    wrongVersion[4] = 2;
    const QByteArray damaged[] = {QByteArray(), good.left(31), good.left(good.size() - 1),
                                  good + "x",   wrongMagic,    wrongVersion};
    for (const QByteArray& data : damaged) {
        KLError error;
        EXPECT_FALSE(ResolveFileBookmark(data, &error)) << data.toHex().constData();
        EXPECT_EQ(error.code, 259);
    }
}

TEST_F(FileBookmarkTest, NothingAtThePathGivesNoData) {
    EXPECT_TRUE(CreateFileBookmark(folder_.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(CreateFileBookmark(QString()).isEmpty());
}

TEST_F(FileBookmarkTest, AFolderHasABookmarkToo) {
    const std::optional<ResolvedBookmark> resolved = ResolveFileBookmark(CreateFileBookmark(folder_.path()));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, folder_.path());
}

}  // namespace
