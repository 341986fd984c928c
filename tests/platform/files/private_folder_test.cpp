// Folders of the user's alone: a folder at the path is used only when it is a
// real folder of the user's that no one else may enter, and is never changed
// otherwise; a fresh one beside it is made instead, with the folders above
// it, all private and, for root in another user's home, that user's.
#include "platform/files/private_folder.h"

#include "tests/support/other_user.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::kOtherGroup;
using testing_support::kOtherUser;

// The effective user id is what Linux puts on the files this process makes, so a folder that
// MakeFolder makes already belongs to this owner and needs no chown.
OwnFilesOwner Me() {
    return {geteuid(), getegid()};
}

// Uses lstat, so a link is described itself and not what it leads to. The call's result is not
// checked: if nothing is at the path, the zeroed struct comes back, its mode 0 being neither a
// folder nor 0700.
struct stat LinkStatusOf(const QString& path) {
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// The mode is set by a separate chmod because mkpath's own is subject to the umask. An existing
// folder is accepted and only gets the new mode. A failed ASSERT here returns from this helper
// alone, so the calling test still runs on.
void MakeFolder(const QString& path, unsigned mode) {
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

struct FolderCase {
    const char* name;
    // Makes what is at the path, given a folder outside holding a file.
    std::function<void(const QString& path, const QString& outside)> make;
    // Part of why it is not used; empty: it is used.
    const char* fault;
    // Set for the cases that chown to another user, which takes root; for an ordinary user the
    // test skips them before anything is made.
    bool needsRoot = false;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class PrivateFolderTest : public testing::TestWithParam<FolderCase> {
  protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so no case works with
    // paths under a folder that could not be made.
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    QString path(const QString& name) const { return root_.filePath(name); }

    QTemporaryDir root_;
};

// Builds the case's item at "Recovery", records its state, then asks both OpenPrivateFolder and
// ChoosePrivateFolder about it. The two must agree: what the first opens the second chooses, and
// what the first refuses the second passes over and leaves as it was.
TEST_P(PrivateFolderTest, IsUsedOnlyWhenTheUsersAloneAndNeverChangedOtherwise) {
    const FolderCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    const QString outside = path(QStringLiteral("outside"));
    MakeFolder(outside, 0755);
    QFile kept(outside + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString recovery = path(QStringLiteral("Recovery"));
    c.make(recovery, outside);
    // Taken after the case has made its item and before either function runs, so a difference
    // found later comes from the functions under test.
    const struct stat before = LinkStatusOf(recovery);
    const QStringList outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString fault;
    const bool used = OpenPrivateFolder(recovery, Me(), &fault).isOpen();
    const PrivateFolderChoice choice = ChoosePrivateFolder(recovery, Me(), true);

    const QString expectedFault = QString::fromLatin1(c.fault);
    EXPECT_EQ(used, expectedFault.isEmpty());
    // An empty text is contained in any string, so for the folder that is used this check holds
    // whatever the fault says, and the one above decides.
    EXPECT_TRUE(fault.contains(expectedFault)) << fault.toStdString();
    // The fresh folder stands beside the refused one with " 2" added, so "Recovery" gives
    // "Recovery 2".
    EXPECT_EQ(choice.path, used ? recovery : recovery + QStringLiteral(" 2"));
    EXPECT_EQ(choice.made, !used);
    EXPECT_EQ(choice.passedOver.size(), used ? 0 : 1);
    const struct stat after = LinkStatusOf(recovery);
    // Catches a folder being tightened instead of passed over: the one made with 0755 must still
    // have 0755 here, not 0700.
    EXPECT_EQ(after.st_mode, before.st_mode) << "the folder's mode was changed";
    EXPECT_EQ(after.st_uid, before.st_uid);
    // For the link cases, a folder made through the link would show up here as a new name in the
    // folder outside.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    if (!used) {
        const struct stat fresh = LinkStatusOf(choice.path);
        EXPECT_TRUE(S_ISDIR(fresh.st_mode));
        // The mask drops the file type: a folder's 040700 & 0777 leaves 0700.
        EXPECT_EQ(fresh.st_mode & 0777, 0700u);
        EXPECT_EQ(fresh.st_uid, geteuid());
        // The refused item at the path itself must not be listed, so the fresh folder is the sole
        // entry.
        EXPECT_EQ(SoundPrivateFolders(recovery, Me()), QStringList{choice.path});
        // The fresh folder must be found again by the next choice; otherwise repeated runs would
        // leave one more folder beside it each time.
        EXPECT_FALSE(ChoosePrivateFolder(recovery, Me(), true).made) << "a second choice makes another";
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, PrivateFolderTest,
    testing::Values(
        FolderCase{"private and the user's", [](const QString& p, const QString&) { MakeFolder(p, 0700); },
                   ""},
        FolderCase{"a link to a folder",
                   [](const QString& p, const QString& outside) { ASSERT_TRUE(QFile::link(outside, p)); },
                   "it is a link"},
        FolderCase{"a link to a private folder of the user's",
                   [](const QString& p, const QString& outside) {
                       // The link's target would pass if it were asked about directly, so only the
                       // link itself can be the reason for refusal. The folder is made before the
                       // test lists the one outside, so it is in both listings.
                       MakeFolder(outside + QStringLiteral("/private"), 0700);
                       ASSERT_TRUE(QFile::link(outside + QStringLiteral("/private"), p));
                   },
                   "it is a link"},
        FolderCase{"a file",
                   [](const QString& p, const QString&) { ASSERT_TRUE(QFile(p).open(QIODevice::WriteOnly)); },
                   "it is not a folder"},
        FolderCase{"open to others", [](const QString& p, const QString&) { MakeFolder(p, 0755); },
                   "others may open it (mode 0755)"},
        FolderCase{"closed to its owner", [](const QString& p, const QString&) { MakeFolder(p, 0500); },
                   "its mode is 0500"},
        FolderCase{"another user's, open to all",
                   [](const QString& p, const QString&) {
                       // Mode 0777 would be a fault of its own, but the reason must still name the
                       // owner.
                       MakeFolder(p, 0777);
                       ASSERT_EQ(chown(QFile::encodeName(p).constData(), kOtherUser, kOtherGroup), 0);
                   },
                   "it belongs to", true},
        FolderCase{"another user's, private",
                   [](const QString& p, const QString&) {
                       // Root can open this folder in spite of its mode and the mode is the right
                       // one, so ownership alone must refuse it.
                       MakeFolder(p, 0700);
                       ASSERT_EQ(chown(QFile::encodeName(p).constData(), kOtherUser, kOtherGroup), 0);
                   },
                   "it belongs to", true}));

// A folder another user closed (as a root run of an older version left one)
// is told as theirs, not only as one that can't be opened.
TEST(PrivateFolder, AFolderThisUserCantOpenIsToldAsWhoseItIs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a folder another user";
    }
    QTemporaryDir root;
    const QString recovery = root.filePath(QStringLiteral("Recovery"));
    MakeFolder(recovery, 0700);
    ASSERT_EQ(chown(QFile::encodeName(recovery).constData(), kOtherUser, kOtherGroup), 0);
    QString fault;
    // Starts as true, so the check below also fails if the lambda never ran.
    bool used = true;
    // With these two capabilities root passes over permission bits. Without them the other user's
    // 0700 folder can't be opened even by user 0, which is the position of an ordinary user.
    testing_support::WithoutCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH},
                                         [&] { used = OpenPrivateFolder(recovery, Me(), &fault).isOpen(); });
    EXPECT_FALSE(used);
    EXPECT_EQ(fault,
              QStringLiteral("it belongs to %1, not to %2").arg(UserName(kOtherUser), UserName(geteuid())));
}

TEST(PrivateFolder, IsMadeWithTheFoldersAboveItAllPrivate) {
    QTemporaryDir root;
    // Neither "state" nor "Harrowmint" is there yet, so one call has to make three folders.
    const QString path = root.filePath(QStringLiteral("state/Harrowmint/Recovery"));
    QString failure;
    EXPECT_TRUE(MakePrivateFolder(path, Me(), &failure).isOpen()) << failure.toStdString();
    for (const QString& made :
         {root.filePath(QStringLiteral("state")), root.filePath(QStringLiteral("state/Harrowmint")), path}) {
        // With a common umask of 022, a plain mkdir with mode 0777 would leave the upper folders
        // at 0755; they must be as closed as the last one.
        EXPECT_EQ(LinkStatusOf(made).st_mode & 0777, 0700u) << made.toStdString();
    }
}

// Root with another user's home: the owner of the nearest folder there on
// the way to the state folder, and what it makes is theirs.
TEST(PrivateFolder, ARootRunInAnotherUsersHomeMakesFoldersTheHomesOwnerHas) {
    if (geteuid() != 0) {
        // For a user other than root the answer is the user's own ids, even where neither path
        // exists.
        EXPECT_EQ(OwnerOfOwnFiles(QStringLiteral("/nowhere/state"), QStringLiteral("/nowhere")), Me());
        GTEST_SKIP() << "only root may give a file another user";
    }
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    MakeFolder(home, 0755);
    ASSERT_EQ(chown(QFile::encodeName(home).constData(), kOtherUser, kOtherGroup), 0);
    const QString state = home + QStringLiteral("/.local/state");
    EXPECT_EQ(OwnerOfOwnFiles(state, home), (OwnFilesOwner{kOtherUser, kOtherGroup}));
    EXPECT_EQ(OwnerOfOwnFiles(root.filePath(QStringLiteral("elsewhere/state")), home),
              (OwnFilesOwner{kOtherUser, kOtherGroup}))
        << "a state folder outside the home: the home's owner";
    // Given a third owner, so that an answer taken from ".local" can be told from one taken from
    // the home above it.
    MakeFolder(home + QStringLiteral("/.local"), 0700);
    ASSERT_EQ(chown(QFile::encodeName(home + QStringLiteral("/.local")).constData(), kOtherUser + 1,
                    kOtherGroup + 1),
              0);
    EXPECT_EQ(OwnerOfOwnFiles(state, home), (OwnFilesOwner{kOtherUser + 1, kOtherGroup + 1}))
        << "the nearest folder that is there";
    ASSERT_EQ(chown(QFile::encodeName(home + QStringLiteral("/.local")).constData(), kOtherUser, kOtherGroup),
              0);
    // Made by root and not given away, so the nearest folder is now root's. The answer must come
    // from ".local" above it.
    MakeFolder(state, 0755);
    EXPECT_EQ(OwnerOfOwnFiles(state, home), (OwnFilesOwner{kOtherUser, kOtherGroup}))
        << "a folder of root's there, left by an earlier step of the run, is passed";
    // Taken away so that MakePrivateFolder makes "state" itself; the one made above is root's with
    // mode 0755 and would fail the checks in the loop.
    ASSERT_TRUE(QDir(state).removeRecursively());

    const OwnFilesOwner owner = OwnerOfOwnFiles(state, home);
    const QString recovery = state + QStringLiteral("/Harrowmint/Recovery");
    QString failure;
    EXPECT_TRUE(MakePrivateFolder(recovery, owner, &failure).isOpen()) << failure.toStdString();
    for (const QString& made : {state, state + QStringLiteral("/Harrowmint"), recovery}) {
        const struct stat status = LinkStatusOf(made);
        EXPECT_EQ(status.st_uid, kOtherUser) << made.toStdString();
        EXPECT_EQ(status.st_gid, kOtherGroup) << made.toStdString();
        EXPECT_EQ(status.st_mode & 0777, 0700u) << made.toStdString();
    }
    EXPECT_TRUE(OpenPrivateFolder(recovery, owner, &failure).isOpen()) << "the user's own, for the user";
    // The process is root in both calls and could open the folder either way, so the different
    // answers come from the owner passed in.
    EXPECT_FALSE(OpenPrivateFolder(recovery, Me(), &failure).isOpen()) << "not root's";
}

}  // namespace
