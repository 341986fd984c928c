/*
 * Checks how the target of a link becomes a URL and what following it does. LinkTargetUrl is
 * tested alone with made-up home folders, FollowHyperLink with the real one. Catchers for the
 * https and file schemes collect the addresses that would be opened, and the beep count tells
 * refused targets from accepted ones.
 */
#include "text/view/follow_link.h"
#include "foundation/files/file_helpers.h"
#include "platform/base/system_beep.h"
#include "tests/support/url_catcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testing_support::UrlCatcher;

// The home folder is a plain path and the target is percent-encoded, so only the target may be
// decoded. The # in "/home/x#1" must not start a fragment and the % in "/home/100%" must stay,
// while "My%20Notes.txt" becomes "My Notes.txt".
TEST(FollowLink, HomeRelativeTargetsNameFilesInAnyHomeFolder) {
    const struct {
        const char* home;
        const char* target;
        const char* path;
    } cases[] = {
        {"/home/ann lee", "file:~/Notes/todo.txt", "/home/ann lee/Notes/todo.txt"},
        {"/home/x#1", "file:~/a.txt", "/home/x#1/a.txt"},
        {"/home/100%", "file:~/My%20Notes.txt", "/home/100%/My Notes.txt"},
        {"/home/bo", "file:~/r%C3%A9sum%C3%A9.pdf", "/home/bo/r\xC3\xA9sum\xC3\xA9.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const QUrl url = LinkTargetUrl(QString::fromLatin1(c.target), QString::fromUtf8(c.home));
        ASSERT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), QString::fromUtf8(c.path));
    }
    // An address that is not home-relative ignores the home folder. toString() shows the space in
    // readable form.
    EXPECT_EQ(LinkTargetUrl(QStringLiteral("https://example.com/a b"), QStringLiteral("/h")).toString(),
              QStringLiteral("https://example.com/a b"));
}

TEST(FollowLink, BadAndMissingTargetsBeepAndAnswerNo) {
    UrlCatcher web(QStringLiteral("https"));
    UrlCatcher files(QStringLiteral("file"));
    // Covers empty and blank targets, text without a scheme, an unclosed host bracket, a relative
    // file address and files that do not exist.
    for (const char* target : {"", "   ", "plain words", "docs/readme.txt", "http://[::1",
                               "file:relative/a.txt", "file:///no/such/file.txt", "file:~/missing.txt"}) {
        SCOPED_TRACE(target);
        for (bool openFiles : {false, true}) {
            const uint64_t beeps = SystemBeepCount();
            EXPECT_FALSE(FollowHyperLink(QString::fromLatin1(target), openFiles));
            EXPECT_EQ(SystemBeepCount(), beeps + 1);
        }
    }
    // Checked once after all sixteen calls, eight targets with both settings of openFiles.
    EXPECT_TRUE(web.urls.isEmpty());
    EXPECT_TRUE(files.urls.isEmpty());
}

TEST(FollowLink, WebAddressesGoToTheBrowserAndFilesAreRevealedOrOpened) {
    UrlCatcher web(QStringLiteral("https"));
    UrlCatcher files(QStringLiteral("file"));
    const uint64_t beeps = SystemBeepCount();
    // openFiles matters for files only, so a web address is passed on either way, with its query
    // and fragment intact.
    for (bool openFiles : {false, true}) {
        EXPECT_TRUE(FollowHyperLink(QStringLiteral("https://example.com/page?x=1#part"), openFiles));
    }
    ASSERT_EQ(web.urls.size(), 2);
    EXPECT_EQ(web.urls[0], QUrl(QStringLiteral("https://example.com/page?x=1#part")));

    const QString path = QDir(HomeFolderPath()).filePath(QStringLiteral("notes file.txt"));
    QFile file(path);
    // The file must exist, because a missing one is refused with a beep. The space in its name
    // makes the encoded target below differ from the path.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Revealed: without a file manager on the session bus its folder opens.
    EXPECT_TRUE(FollowHyperLink(QStringLiteral("file:~/notes%20file.txt"), false));
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_NE(files.urls[0], QUrl::fromLocalFile(path));
    EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(HomeFolderPath()));
    // Opened.
    EXPECT_TRUE(FollowHyperLink(QUrl::fromLocalFile(path).toString(), true));
    ASSERT_EQ(files.urls.size(), 2);
    EXPECT_EQ(files.urls[1], QUrl::fromLocalFile(path));
    // None of the four successful calls may beep.
    EXPECT_EQ(SystemBeepCount(), beeps);
}
