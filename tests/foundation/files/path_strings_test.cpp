/*
 * Checks the path functions with tables of inputs and expected results. They work on the text of a
 * path, so the files named need not exist; only the home folder and the name of the root volume
 * come from the machine. Most cases are edge cases: dots at odd places, trailing slashes, the root
 * and empty strings.
 */
#include "foundation/files/path_strings.h"
#include "foundation/files/file_helpers.h"

#include <gtest/gtest.h>

#include <QStorageInfo>

namespace {

TEST(HomeAbbreviation, WritesTheHomeFolderAsATildeByText) {
    const QString home = HomeFolderPath();
    // The home folder can also be written through the root volume's name under /Volumes, and that
    // longer form is shortened to the same tilde.
    const QString volumeHome = QStringLiteral("/Volumes/") + QStorageInfo::root().displayName() + home;
    // The home folder by itself stays as it is, and it is replaced only at the start of a path,
    // not after "/srv". With a home of /home/x, the neighbour /home/xb/x becomes "~b/x", which
    // expands back correctly because both directions work on plain text.
    const struct {
        QString path;
        QString abbreviated;
    } cases[] = {
        {home + QStringLiteral("/Documents/a.txt"), QStringLiteral("~/Documents/a.txt")},
        {home, home},
        {home + QStringLiteral("b/x"), QStringLiteral("~b/x")},  // the test is on text
        {QStringLiteral("/srv") + home + QStringLiteral("/a"),
         QStringLiteral("/srv") + home + QStringLiteral("/a")},
        {volumeHome + QStringLiteral("/a"), QStringLiteral("~/a")},
        {QStringLiteral("/etc/hosts"), QStringLiteral("/etc/hosts")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(abbreviateHomeFolderPath(c.path), c.abbreviated) << c.path.toStdString();
        // The /Volumes form is left out here: it shortens to "~/a", which expands to the plain
        // home path and not to the text it came from.
        if (c.path.startsWith(home)) {
            EXPECT_EQ(expandHomeFolderPath(abbreviateHomeFolderPath(c.path)), c.path);
        }
    }
}

TEST(PathNames, ComponentsAndExtensions) {
    // The extension begins after the last dot of the last component. A dot that begins or ends the
    // name does not count, nor does one in a folder's name, and a trailing slash is ignored.
    const struct {
        const char* path;
        const char* last;
        const char* extension;
        const char* minusExtension;
    } cases[] = {
        {"/a/b.txt", "b.txt", "txt", "b"},
        {"/a/b.tar.gz", "b.tar.gz", "gz", "b.tar"},
        {"/a/.bashrc", ".bashrc", "", ".bashrc"},
        {"/a.d/b", "b", "", "b"},
        {"/a/b.", "b.", "", "b."},
        {"/a/b.txt/", "b.txt", "txt", "b"},
        {"b.txt", "b.txt", "txt", "b"},
        {"/", "/", "", "/"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(lastPathComponent(path), QString::fromUtf8(c.last)) << c.path;
        EXPECT_EQ(pathExtension(path), QString::fromUtf8(c.extension)) << c.path;
        EXPECT_EQ(fileNameMinusExtension(path), QString::fromUtf8(c.minusExtension)) << c.path;
    }
    EXPECT_EQ(stringByDeletingLastPathComponent(QStringLiteral("/a/b")), QStringLiteral("/a"));
    EXPECT_EQ(stringByDeletingLastPathComponent(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_EQ(stringByDeletingLastPathComponent(QStringLiteral("a")), QString());
}

TEST(PathNames, AppendingAndReplacing) {
    EXPECT_EQ(stringByAppendingFile(QStringLiteral("/f"), QStringLiteral("Register~"),
                                    QStringLiteral("HMpennyroll")),
              QStringLiteral("/f/Register~.HMpennyroll"));
    // A null extension adds no dot, and a folder that already ends in a slash gets no second one.
    EXPECT_EQ(stringByAppendingFile(QStringLiteral("/f/"), QStringLiteral("Register~"), QString()),
              QStringLiteral("/f/Register~"));
    EXPECT_EQ(stringByAppendingFile(QStringLiteral("/"), QStringLiteral("x"), QStringLiteral("y")),
              QStringLiteral("/x.y"));
    EXPECT_EQ(stringByAppendingPathComponent(QString(), QStringLiteral("x")), QStringLiteral("x"));

    EXPECT_EQ(stringByReplacingExtension(QStringLiteral("/p/a.jpeg"), QStringLiteral("jpg")),
              QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(stringByReplacingExtension(QStringLiteral("/p/a.txt"), QString()), QStringLiteral("/p/a"));
    // The only dot belongs to the folder, so the extension is added to the name and "/p.d" stays
    // whole.
    EXPECT_EQ(stringByReplacingExtension(QStringLiteral("/p.d/a"), QStringLiteral("txt")),
              QStringLiteral("/p.d/a.txt"));
    EXPECT_EQ(stringByReplacingFile(QStringLiteral("/p/a.txt"), QStringLiteral("b"), QStringLiteral("png")),
              QStringLiteral("/p/b.png"));
    // Without a folder in the path, the result is the bare new name with no slash before it.
    EXPECT_EQ(stringByReplacingFile(QStringLiteral("a.txt"), QStringLiteral("b"), QString()),
              QStringLiteral("b"));
}

}  // namespace
