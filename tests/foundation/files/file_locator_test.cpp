/*
 * Checks KLFileLocator in three ways: the text and binary archives it writes and reads back, the
 * method names and cloud services it knows, and how it finds a file again on disk. The archive
 * tests build their locators with LocatorWith, so the files they name need not exist. The
 * FileLocatorFiles tests instead create, rename and delete real files in a temporary folder,
 * because the constructor and verify() look at the disk. Two tests also write to the user
 * defaults, one in a domain of its own and one in the standard defaults, where the names of the
 * cloud clients are looked up.
 */
#include "foundation/files/file_locator.h"
#include "foundation/files/file_helpers.h"
#include "foundation/strings/percent_escaping.h"
#include "platform/base/linux_paths.h"
#include "platform/settings/user_defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

QString Home() {
    return HomeFolderPath();
}

// Makes the parent folders first, since QFile::open creates a file but never a folder. The file
// stays empty. A failed ASSERT_TRUE returns from this helper alone, so the calling test runs on.
void MakeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A locator whose fields are set directly, without asking the file system.
std::unique_ptr<KLFileLocator> LocatorWith(const QString& path, LocatorMethod method,
                                           const QByteArray& bookmark, bool sandboxed) {
    // An archive has six fields divided by five dots. This one names a method and leaves the other
    // five empty, which is enough to parse, and the setters below then fill in the values under
    // test.
    std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithArchive(QStringLiteral("_nil_....."));
    locator->setPath(path);
    locator->setMethod(method);
    locator->setBookmark(bookmark);
    locator->setSandboxed(sandboxed);
    return locator;
}

QByteArray SomeBytes(int count) {
    QByteArray bytes;
    // The cast keeps the low eight bits, giving 11, 48, 85, 122, 159 and so on. As 37 is odd, the
    // sequence repeats only after 256 bytes, so a lost or swapped byte shows in a comparison.
    // Counts above 145 also contain a zero byte (145 * 37 + 11 = 21 * 256), which would expose
    // code that treats a bookmark as a C string.
    for (int i = 0; i < count; ++i) {
        bytes.append(char(i * 37 + 11));
    }
    return bytes;
}

TEST(FileLocatorText, ALocalFileWithoutBookmarkHasTheShortForm) {
    // The constructor takes a bookmark from a file that exists, so this test relies on there being
    // no Documents/a.txt in the home folder.
    const KLFileLocator locator(Home() + QStringLiteral("/Documents/a.txt"));
    EXPECT_TRUE(locator.bookmark().isEmpty());
    // The home folder is shortened to a tilde and the slashes become %2F. The dot of "a.txt" has
    // to become %2E, because a plain dot would start a new field and the text would be refused for
    // having seven.
    EXPECT_EQ(locator.archive(false), QStringLiteral("_local_.~%2FDocuments%2Fa%2Etxt...."));

    const std::unique_ptr<KLFileLocator> read = KLFileLocator::createWithArchive(locator.archive(false));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->method(), LocatorMethod::Local);
    EXPECT_EQ(read->path(), Home() + QStringLiteral("/Documents/a.txt"));
    EXPECT_TRUE(read->bookmark().isEmpty());
    EXPECT_FALSE(read->isSandboxed());
}

TEST(FileLocatorText, RefusedTexts) {
    const char* refused[] = {
        "_local_.~%2Fa...",    // five fields
        "_local_.~%2Fa.....",  // seven fields
        "_other_.~%2Fa....",   // unknown method
        "local_.~%2Fa.....",   // not beginning with "-" or "_"
        "_a.b",                // too short
        "",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(KLFileLocator::createWithArchive(QString::fromLatin1(text))) << text;
    }
}

TEST(FileLocatorText, DashedMethodNamesAreAccepted) {
    const std::unique_ptr<KLFileLocator> locator =
        KLFileLocator::createWithArchive(QStringLiteral("-local-.%2Ftmp%2Fx...."));
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->method(), LocatorMethod::Local);
    EXPECT_EQ(locator->path(), QStringLiteral("/tmp/x"));
    EXPECT_EQ(KLFileLocator::methodFromName(QStringLiteral("-1drive-")), LocatorMethod::OneDrive);
    // The marks at both ends have to be of the same kind: a name that opens with an underscore and
    // closes with a dash is unknown. A null name is answered the same way.
    EXPECT_EQ(KLFileLocator::methodFromName(QStringLiteral("_1drive-")), LocatorMethod::Unknown);
    EXPECT_EQ(KLFileLocator::methodFromName(QString()), LocatorMethod::Unknown);
}

TEST(FileLocatorText, PathsBeyondAsciiAreEscapedAsUtf8AndReadBack) {
    // The last character lies beyond U+FFFF, so QString holds it as two UTF-16 units. They must be
    // joined before encoding, which gives the four bytes F0 9F 98 80; escaping each unit by itself
    // would give text that is not valid UTF-8.
    const QString path = QStringLiteral("/srv/Caf\u00E9 \u20AC/\U0001F600.HMpennyroll");
    const std::unique_ptr<KLFileLocator> locator = LocatorWith(path, LocatorMethod::Local, {}, false);
    const QString text = locator->archive(false);
    EXPECT_EQ(text,
              QStringLiteral("_local_.%2Fsrv%2FCaf%C3%A9%20%E2%82%AC%2F%F0%9F%98%80%2EHMpennyroll...."));
    const std::unique_ptr<KLFileLocator> read = KLFileLocator::createWithArchive(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path(), path);
}

TEST(FileLocatorText, EveryFormWeWriteReadsBackToTheSameText) {
    // Several paths contain characters that the text form itself uses: dots, percent signs, a line
    // feed, and tildes that do not stand for the home folder. The empty path has to come back
    // empty rather than make the archive unreadable.
    const QString paths[] = {
        Home() + QStringLiteral("/Documents/Checking 2024.HMpennyroll"),
        Home(),
        Home() + QStringLiteral("b/neighbour.HMpennyroll"),  // a neighbour whose name starts like ours
        QStringLiteral("/media/usb/100% done.v2/~file~"),
        QStringLiteral(
            "/tmp/line\nbreak/caf\u00E9/\u0645\u0631\u062D\u0628\u0627/\U0001F469\u200D\U0001F4BB"),
        QStringLiteral("/Volumes/Data/x"),
        QString(),
    };
    // The sizes lie around the Base64 line length of 76 characters. 57 bytes give exactly 76
    // characters, one full line, while 58 give 80 and so start a second line. One byte needs
    // padding, and 300 bytes give 400 characters on six lines.
    const QByteArray bookmarks[] = {QByteArray(), SomeBytes(1), SomeBytes(57), SomeBytes(58), SomeBytes(300)};
    for (const QString& path : paths) {
        for (const QByteArray& bookmark : bookmarks) {
            for (const bool sandboxed : {false, true}) {
                for (const bool escapeReturns : {false, true}) {
                    const std::unique_ptr<KLFileLocator> locator =
                        LocatorWith(path, LocatorMethod::Dropbox, bookmark, sandboxed);
                    const QString text = locator->archive(escapeReturns);
                    const std::unique_ptr<KLFileLocator> read = KLFileLocator::createWithArchive(text);
                    ASSERT_TRUE(read) << text.toStdString();
                    EXPECT_EQ(read->path(), path) << text.toStdString();
                    // None of the paths has a Dropbox folder in it, so the method can only have
                    // come from the first field and not from the path.
                    EXPECT_EQ(read->method(), LocatorMethod::Dropbox);
                    EXPECT_EQ(read->bookmark(), bookmark) << text.toStdString();
                    EXPECT_EQ(read->isSandboxed(), sandboxed) << text.toStdString();
                    // Writing the locator again must give the identical text, so archives can be
                    // compared as strings.
                    EXPECT_EQ(read->archive(escapeReturns), text);
                }
            }
        }
    }
}

TEST(FileLocatorText, Base64LinesAreRawOrEscapedLineFeeds) {
    const QByteArray bookmark = SomeBytes(120);  // 160 Base64 characters: three lines
    const std::unique_ptr<KLFileLocator> locator =
        LocatorWith(QStringLiteral("/x"), LocatorMethod::Local, bookmark, false);
    // Sections count from zero, so section 5 is the sixth field, the bookmark. The path "/x" is
    // escaped and adds no dots that would shift the count.
    const QString raw = locator->archive(false).section(QLatin1Char('.'), 5);
    const QString escaped = locator->archive(true).section(QLatin1Char('.'), 5);
    EXPECT_FALSE(escaped.contains(QLatin1Char('\n')));
    EXPECT_EQ(decode(escaped), decode(raw));
    // decode() gives no value for a broken escape. The empty string used in that case splits into
    // one line, so the size check below stops the test before lines[1] and lines[2] are read.
    const QStringList lines = decode(raw).value_or(QString()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 76);
    EXPECT_EQ(lines[2].size(), 8);
    EXPECT_EQ((lines[0] + lines[1] + lines[2]).toLatin1(), bookmark.toBase64());
    for (const QString& text : {locator->archive(false), locator->archive(true)}) {
        const std::unique_ptr<KLFileLocator> read = KLFileLocator::createWithArchive(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->bookmark(), bookmark);
    }
}

TEST(FileLocatorText, FieldsThatDoNotDecodeLeaveThemEmpty) {
    // Each text has one damaged field: "%ZZ" is not hexadecimal, C3 followed by 28 is not valid
    // UTF-8, and "Q%2" ends in the middle of an escape. The damage empties that field alone; the
    // locator is still created and its other fields are read, as with "QUJD", which is Base64 for
    // "ABC".
    const QString texts[] = {QStringLiteral("_local_.%ZZ....QUJD"), QStringLiteral("_local_.%C3%28....QUJD"),
                             QStringLiteral("_local_.%2Fa....Q%2")};
    const std::unique_ptr<KLFileLocator> badPath = KLFileLocator::createWithArchive(texts[0]);
    ASSERT_TRUE(badPath);
    EXPECT_TRUE(badPath->path().isEmpty());
    EXPECT_EQ(badPath->bookmark(), QByteArray("ABC"));
    const std::unique_ptr<KLFileLocator> badUtf8 = KLFileLocator::createWithArchive(texts[1]);
    ASSERT_TRUE(badUtf8);
    EXPECT_TRUE(badUtf8->path().isEmpty());
    const std::unique_ptr<KLFileLocator> badBookmark = KLFileLocator::createWithArchive(texts[2]);
    ASSERT_TRUE(badBookmark);
    EXPECT_EQ(badBookmark->path(), QStringLiteral("/a"));
    EXPECT_TRUE(badBookmark->bookmark().isEmpty());
}

TEST(FileLocatorText, TheReopenListSurvivesTheUserDefaults) {
    QStringList list;
    for (const bool sandboxed : {false, true}) {
        // 200 bytes give 268 Base64 characters, which is four lines, and the path has a letter
        // beyond ASCII, so the stored strings are harder to keep than plain one-line text.
        list.append(LocatorWith(Home() + QStringLiteral("/Registers/Ann\u00E9e.HMpennyroll"),
                                LocatorMethod::Local, SomeBytes(200), sandboxed)
                        ->archive(false));
    }
    const QString domain = QStringLiteral("com.harrowmint.locator-test");
    {
        // The inner block ends the life of the writing object once sync() has succeeded, so the
        // list is read back below through a second object.
        KLUserDefaults defaults(domain);
        defaults.setValue(QStringLiteral("hmpennyroll.openFiles"), list);
        ASSERT_TRUE(defaults.sync());
    }
    KLUserDefaults reread(domain);
    const QVariantList stored = reread.array(QStringLiteral("hmpennyroll.openFiles"));
    ASSERT_EQ(stored.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The stored string is compared before it is parsed, which tells a change made by the
        // defaults apart from one made by the parser.
        EXPECT_EQ(stored[i].toString(), list[i]);
        const std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithObject(stored[i]);
        ASSERT_TRUE(locator);
        EXPECT_EQ(locator->archive(false), list[i]);
    }
}

TEST(FileLocatorText, OnlyStringsAreReadAsLocators) {
    EXPECT_FALSE(KLFileLocator::createWithObject(QVariant(5)));
    // QVariant could convert this byte array to a string, and its text is a valid archive. It is
    // refused because the type held by the variant counts, not what it can be converted to.
    EXPECT_FALSE(KLFileLocator::createWithObject(QVariant(QByteArray("_local_.%2Fa...."))));
    EXPECT_FALSE(KLFileLocator::createWithObject(QVariant()));
    EXPECT_TRUE(KLFileLocator::createWithObject(QVariant(QStringLiteral("_local_.%2Fa...."))));
}

TEST(FileLocatorMethods, MethodFromPathTakesTheLastServiceFolder) {
    // A service is recognised by a whole path component, ignoring case, so "Dropboxes" does not
    // count as Dropbox. Where two services are nested, as in Dropbox/OneDrive, the last one wins.
    // The final component counts too, as "WUALA" shows, and a path without a service folder is
    // Local.
    const struct {
        const char* path;
        LocatorMethod method;
    } cases[] = {
        {"/Users/x/Dropbox/Taxes/file", LocatorMethod::Dropbox},
        {"/Users/x/dropbox/Taxes/file", LocatorMethod::Dropbox},
        {"/home/x/Google Drive/a", LocatorMethod::GoogleDrive},
        {"/home/x/Dropbox/OneDrive/a", LocatorMethod::OneDrive},
        {"/home/x/WUALA", LocatorMethod::Wuala},
        {"/home/x/Dropboxes/a", LocatorMethod::Local},
        {"/home/x/Documents/a", LocatorMethod::Local},
        {"", LocatorMethod::Local},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KLFileLocator::methodFromPath(QString::fromUtf8(c.path)), c.method) << c.path;
        EXPECT_EQ(KLFileLocator::isPathCloudBased(QString::fromUtf8(c.path)),
                  KLFileLocator::isMethodCloudBased(c.method));
    }
}

TEST(FileLocatorMethods, NamesAndServices) {
    EXPECT_EQ(KLFileLocator::methodName(LocatorMethod::Nil), QStringLiteral("_nil_"));
    EXPECT_EQ(KLFileLocator::methodName(LocatorMethod::OneDrive), QStringLiteral("_1drive_"));
    EXPECT_TRUE(KLFileLocator::methodName(LocatorMethod::Unknown).isEmpty());
    // A code outside the known ones gives an empty name, so methodName() has to check the range
    // before it looks anything up.
    EXPECT_TRUE(KLFileLocator::methodName(static_cast<LocatorMethod>(200)).isEmpty());
    EXPECT_TRUE(KLFileLocator::methodDisplayName(LocatorMethod::Cloud).isNull());
    EXPECT_EQ(KLFileLocator::methodDisplayName(LocatorMethod::GoogleDrive), QStringLiteral("Google Drive"));
    for (int code = 0; code <= 8; ++code) {
        const auto method = static_cast<LocatorMethod>(code);
        // The cloud test depends on the numeric codes: 4 to 7 are cloud services. Renumbering the
        // enum would also change the binary archive, which stores the method in its second byte.
        EXPECT_EQ(KLFileLocator::isMethodCloudBased(method), code >= 4 && code <= 7) << code;
        if (code < 8) {
            EXPECT_EQ(KLFileLocator::methodFromName(KLFileLocator::methodName(method)), method);
        }
    }
}

TEST(FileLocatorMethods, ServicesRunWhenTheirClientRuns) {
    // The test names its own program as the Dropbox client, which makes it a client that is
    // certain to be running. The OneDrive client gets a name that no process should have. Both
    // settings must be in place before the locators are asked.
    const QString self = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();
    KLUserDefaults::standard().setValue(QStringLiteral("kl.cloudClient.dropbox"), self);
    KLUserDefaults::standard().setValue(QStringLiteral("kl.cloudClient.1drive"),
                                        QStringLiteral("no-such-client"));
    const auto locatorFor = [](LocatorMethod method) {
        return LocatorWith(QStringLiteral("/x"), method, {}, false);
    };
    EXPECT_TRUE(locatorFor(LocatorMethod::Dropbox)->isServiceRunning());
    EXPECT_TRUE(locatorFor(LocatorMethod::Dropbox)->runService());
    EXPECT_FALSE(locatorFor(LocatorMethod::OneDrive)->isServiceRunning());
    EXPECT_FALSE(locatorFor(LocatorMethod::OneDrive)->runService());
    // Local and Alias need no client, so they count as running without a setting. Nil and Cloud,
    // in contrast, give false.
    EXPECT_TRUE(locatorFor(LocatorMethod::Local)->isServiceRunning());
    EXPECT_TRUE(locatorFor(LocatorMethod::Alias)->runService());
    EXPECT_FALSE(locatorFor(LocatorMethod::Nil)->isServiceRunning());
    EXPECT_FALSE(locatorFor(LocatorMethod::Cloud)->runService());
}

TEST(FileLocatorBinary, RoundTripsWithA64BitLength) {
    const QString path = QStringLiteral("/tmp/caf\u00E9.HMpennyroll");
    const std::unique_ptr<KLFileLocator> locator =
        LocatorWith(path, LocatorMethod::GoogleDrive, SomeBytes(40), true);
    // The header takes 16 bytes: a zero, the method, the sandbox flag, the path length in bytes 4
    // to 11 and zeros in bytes 12 to 15. The length counts UTF-8 bytes, not characters: this path
    // has 21 characters but 22 bytes, because its accented letter takes two. With the 40 bookmark
    // bytes the archive is 78 bytes long.
    const QByteArray data = locator->createBinaryArchive();
    const QByteArray utf8 = path.toUtf8();
    ASSERT_EQ(data.size(), 16 + utf8.size() + 40);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 5);
    EXPECT_EQ(data[2], 1);
    EXPECT_EQ(qFromLittleEndian<uint64_t>(data.constData() + 4), uint64_t(utf8.size()));
    EXPECT_EQ(data.mid(12, 4), QByteArray(4, '\0'));

    const std::unique_ptr<KLFileLocator> read = KLFileLocator::createWithBinaryArchive(data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path(), path);
    EXPECT_EQ(read->method(), LocatorMethod::GoogleDrive);
    EXPECT_EQ(read->bookmark(), SomeBytes(40));
    EXPECT_TRUE(read->isSandboxed());
    EXPECT_FALSE(read->isFolder());
}

TEST(FileLocatorBinary, RefusesBadHeadersAndLengths) {
    // The path "/a/b" has four bytes and there is no bookmark, so the good archive is 20 bytes
    // long. The copies share its data until they are first written to, when QByteArray detaches
    // them, so changing one leaves the others alone.
    const QByteArray good =
        LocatorWith(QStringLiteral("/a/b"), LocatorMethod::Local, {}, false)->createBinaryArchive();
    QByteArray notZero = good;
    notZero[0] = 1;
    QByteArray huge = good;
    // The length becomes 2^64 - 9. Adding the 16 header bytes to it wraps round to 7, which is
    // less than 20, so a check that compares that sum with the size would let it through. The
    // length has to be compared with the bytes left after the header.
    qToLittleEndian(~uint64_t(0) - 8, huge.data() + 4);
    QByteArray tooLong = good;
    qToLittleEndian(uint64_t(5), tooLong.data() + 4);
    // The length of 5 in tooLong asks for one byte more than follows the header. Cutting to 15
    // bytes leaves the header incomplete, and cutting to 19 leaves the path one byte short.
    for (const QByteArray& data : {notZero, huge, tooLong, good.left(15), good.left(19), QByteArray()}) {
        EXPECT_FALSE(KLFileLocator::createWithBinaryArchive(data)) << data.toHex().constData();
    }
    // A length of zero is allowed: an archive with an empty path is read, not refused.
    const std::unique_ptr<KLFileLocator> empty = KLFileLocator::createWithBinaryArchive(
        LocatorWith({}, LocatorMethod::Local, {}, false)->createBinaryArchive());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->path().isEmpty());
}

TEST(FileLocatorQuestions, DisplayTextAndEquality) {
    // The "/Volumes/" prefix is dropped only when something follows it; by itself it is shown
    // whole, so the text is not left empty.
    const struct {
        const char* path;
        const char* display;
    } cases[] = {{"/Volumes/Data/x", "Data/x"}, {"/Volumes/", "/Volumes/"}, {"/home/x", "/home/x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LocatorWith(QString::fromUtf8(c.path), LocatorMethod::Local, {}, false)->displayText(),
                  QString::fromUtf8(c.display));
    }
    const std::unique_ptr<KLFileLocator> a =
        LocatorWith(QStringLiteral("/a"), LocatorMethod::Local, {}, false);
    const std::unique_ptr<KLFileLocator> sameElsewhere =
        LocatorWith(QStringLiteral("/a"), LocatorMethod::Dropbox, SomeBytes(3), true);
    // Equality looks at the path alone: these two differ in method, bookmark and sandbox flag and
    // are still equal. Case matters, and an empty path equals a null one.
    EXPECT_TRUE(*a == *sameElsewhere);
    EXPECT_FALSE(a->isEqualToPath(QStringLiteral("/A")));
    EXPECT_TRUE(LocatorWith({}, LocatorMethod::Local, {}, false)->isEqualToPath(QString()));
    const KLFileLocator copy = *sameElsewhere;
    EXPECT_EQ(copy.bookmark(), SomeBytes(3));
    EXPECT_TRUE(copy.isSandboxed());
    EXPECT_EQ(copy.method(), LocatorMethod::Dropbox);
}

class FileLocatorFiles : public testing::Test {
  protected:
    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    // GoogleTest builds a new fixture for each test, so each gets an empty folder of its own,
    // which is removed with its contents when the fixture is destroyed.
    QTemporaryDir folder_;
};

TEST_F(FileLocatorFiles, AFileAtItsPathVerifiesAndTellsFolders) {
    MakeFile(pathOf(QStringLiteral("a.txt")));
    KLFileLocator file(pathOf(QStringLiteral("a.txt")));
    EXPECT_FALSE(file.bookmark().isEmpty());
    // Starts as true so that the check below proves verify() writes false and does not merely
    // leave the variable alone.
    bool renewed = true;
    EXPECT_TRUE(file.verify(&renewed));
    EXPECT_FALSE(renewed);
    EXPECT_FALSE(file.isFolder());

    KLFileLocator folder(folder_.path());
    EXPECT_TRUE(folder.verify());
    EXPECT_TRUE(folder.isFolder());
}

TEST_F(FileLocatorFiles, ARenamedFileIsFoundThroughItsBookmark) {
    MakeFile(pathOf(QStringLiteral("Register.HMpennyroll")));
    // The locator must be made before the rename, while the file is still there to give a
    // bookmark. The archive then carries the old path together with that bookmark, as a list saved
    // earlier would.
    const KLFileLocator written(pathOf(QStringLiteral("Register.HMpennyroll")), LocatorMethod::Alias);
    std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithArchive(written.archive(false));
    ASSERT_TRUE(locator);
    ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("Register.HMpennyroll")),
                              pathOf(QStringLiteral("Renamed.HMpennyroll"))));

    bool renewed = false;
    KLError error;
    // Nothing is left at the stored path, so verify() finds the file through the bookmark. It then
    // updates the locator itself: the new path, the method Local in place of Alias, and a fresh
    // bookmark, which it reports through renewed.
    EXPECT_TRUE(locator->verify(&renewed, false, &error));
    EXPECT_TRUE(renewed);
    EXPECT_EQ(locator->path(), pathOf(QStringLiteral("Renamed.HMpennyroll")));
    EXPECT_EQ(locator->method(), LocatorMethod::Local);
    EXPECT_NE(locator->bookmark(), written.bookmark());

    // The renewed bookmark points at the new name: a second check finds nothing stale.
    locator->setPath(pathOf(QStringLiteral("gone")));
    EXPECT_TRUE(locator->verify(&renewed));
    EXPECT_FALSE(renewed);
    EXPECT_EQ(locator->path(), pathOf(QStringLiteral("Renamed.HMpennyroll")));
}

TEST_F(FileLocatorFiles, AMissingFileDoesNotVerify) {
    const QString path = pathOf(QStringLiteral("deleted.HMpennyroll"));
    MakeFile(path);
    KLFileLocator deleted(path);
    ASSERT_TRUE(QFile::remove(path));
    bool renewed = true;
    KLError error;
    // The locator has a bookmark, but the file it refers to is gone. The failure sets renewed to
    // false, fills in the error and leaves the path as it was, so a caller can still name the lost
    // file.
    EXPECT_FALSE(deleted.verify(&renewed, true, &error));
    EXPECT_FALSE(renewed);
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(deleted.path(), path);

    KLFileLocator neverThere(pathOf(QStringLiteral("never.HMpennyroll")));
    EXPECT_TRUE(neverThere.bookmark().isEmpty());
    EXPECT_FALSE(neverThere.verify());

    // The path of this archive cannot be decoded and its bookmark field is empty, so verify() has
    // nothing to search with and fails.
    const std::unique_ptr<KLFileLocator> noPath =
        KLFileLocator::createWithArchive(QStringLiteral("_local_.%ZZ...."));
    ASSERT_TRUE(noPath);
    EXPECT_FALSE(noPath->verify());
}

TEST_F(FileLocatorFiles, BookmarksAreRefreshedOnlyWhenTheFileGivesOne) {
    const QString path = pathOf(QStringLiteral("a.txt"));
    KLFileLocator locator(path);
    locator.setBookmark("old");
    // With no file at the path the call fails and keeps the old bookmark, which may still lead to
    // a file that has moved.
    EXPECT_FALSE(locator.setBookmarkFromPath());
    EXPECT_EQ(locator.bookmark(), QByteArray("old"));
    MakeFile(path);
    EXPECT_TRUE(locator.setBookmarkFromPath());
    EXPECT_NE(locator.bookmark(), QByteArray("old"));
}

TEST(FileLocatorTrash, OnlyPathsBelowTheTrashFolderAreInIt) {
    const QString trash = linux_paths::TrashFilesFolder();
    // A path is in the trash only if the folder's path is followed by a slash and more. A bare
    // prefix test would wrongly accept "-old" and "x", which merely continue the folder's name,
    // and the trash folder is not inside itself.
    const struct {
        QString path;
        bool inTrash;
    } cases[] = {
        {trash + QStringLiteral("/Register.HMpennyroll"), true},
        {trash + QStringLiteral("/folder/Register.HMpennyroll"), true},
        {trash + QStringLiteral("-old/Register.HMpennyroll"), false},
        {trash + QStringLiteral("x/Register.HMpennyroll"), false},
        {trash, false},
        {Home() + QStringLiteral("/Register.HMpennyroll"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocatorWith(c.path, LocatorMethod::Local, {}, false)->isInTrash(), c.inTrash)
            << c.path.toStdString();
    }
    // The folder does not exist even after the checks, so the answers came from the text of the
    // paths, and asking did not create it. This needs a home folder that has no trash yet.
    EXPECT_FALSE(QFileInfo::exists(trash));
}

}  // namespace
