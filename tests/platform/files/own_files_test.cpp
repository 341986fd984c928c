// What the program makes in another user's home, run as root there (sudo -E,
// a root shell), is that user's: the folders with those above them, the
// settings, a file saved anew; outside that home, or in root's own, it stays
// root's. Folders are made with the mode asked, and what is there already is
// left as it is.
#include "platform/files/own_files.h"

#include "platform/base/linux_paths.h"
#include "platform/files/replacement_file.h"
#include "platform/settings/settings_file.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::kOtherGroup;
using testing_support::kOtherUser;
using testing_support::OtherUsersHome;

struct stat LinkStatusOf(const QString& path) {
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

void SaveAnew(const QString& path) {
    KLError error;
    ASSERT_TRUE(ReplaceFileBytes(path, "new\n", &error)) << error.failureReason.toStdString();
}

void MakeUsersFolder(const QString& path) {
    ASSERT_EQ(mkdir(QFile::encodeName(path).constData(), 0755), 0);
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup), 0);
}

struct MakerCase {
    const char* name;
    // Makes something in the home (the environment's) through the program's
    // own steps; answers every file and folder it made.
    std::function<QStringList(const QString& home)> make;
};

void PrintTo(const MakerCase& c, std::ostream* out) {
    *out << c.name;
}

class RootInAnotherUsersHomeTest : public testing::TestWithParam<MakerCase> {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root may give a file another user";
        }
        ASSERT_TRUE(home_.isValid());
    }

    OtherUsersHome home_;
};

TEST_P(RootInAnotherUsersHomeTest, WhatItMakesIsTheHomeOwnersToReadWriteAndRemove) {
    const QStringList made = GetParam().make(home_.path());
    ASSERT_FALSE(made.isEmpty());
    for (const QString& path : made) {
        const struct stat status = LinkStatusOf(path);
        EXPECT_EQ(status.st_uid, kOtherUser) << path.toStdString();
        EXPECT_EQ(status.st_gid, kOtherGroup) << path.toStdString();
        EXPECT_NE(status.st_mode & S_IWUSR, 0u) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Makers, RootInAnotherUsersHomeTest,
    testing::Values(
        MakerCase{
            "SettingsSavedFirst",
            [](const QString& home) {
                const QString path =
                    linux_paths::ConfigFolder() + QStringLiteral("/com.harrowmint.made-by-root.conf");
                const std::shared_ptr<SettingsFile> settings = SettingsFile::shared(path);
                settings->setValue(QStringLiteral("key"), QStringLiteral("value"));
                KLError error;
                EXPECT_TRUE(settings->save(&error)) << error.failureReason.toStdString();
                return QStringList{home + QStringLiteral("/.config"), linux_paths::ConfigFolder(), path};
            }},
        MakerCase{"ARegisterSavedAnewInTheHome",
                  [](const QString& home) {
                      SaveAnew(home + QStringLiteral("/A.HMpennyroll"));
                      return QStringList{home + QStringLiteral("/A.HMpennyroll")};
                  }},
        MakerCase{"APrintSavedAnewInAFolderOfTheirs",
                  [](const QString& home) {
                      MakeUsersFolder(home + QStringLiteral("/Documents"));
                      SaveAnew(home + QStringLiteral("/Documents/A.pdf"));
                      return QStringList{home + QStringLiteral("/Documents/A.pdf")};
                  }},
        MakerCase{"FoldersWithThoseAboveThem",
                  [](const QString& home) {
                      const QString path = home + QStringLiteral("/.local/share/Harrowmint");
                      QString failure;
                      EXPECT_TRUE(MakeOwnFolders(path, OwnerOfOwnFiles(path), 0755, &failure))
                          << failure.toStdString();
                      return QStringList{home + QStringLiteral("/.local"),
                                         home + QStringLiteral("/.local/share"), path};
                  }},
        MakerCase{"AFileOfTheirOwn",
                  [](const QString& home) {
                      const QString path = home + QStringLiteral("/own.log");
                      const int descriptor = OpenOwnFile(path, OwnerOfOwnFiles(home), O_WRONLY, 0600);
                      EXPECT_GE(descriptor, 0);
                      close(descriptor);
                      return QStringList{path};
                  }}),
    [](const testing::TestParamInfo<MakerCase>& info) { return std::string(info.param.name); });

// A file root saves anew outside the home, or in a home of root's own, is
// root's as ever.
TEST(OwnFiles, RootsNewFilesElsewhereStayRoots) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root makes files for another user";
    }
    const OtherUsersHome home;
    ASSERT_TRUE(home.isValid());
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("A.pdf"));
    SaveAnew(outside);
    EXPECT_EQ(LinkStatusOf(outside).st_uid, 0u);
    EXPECT_EQ(OwnerOfNewFile(outside), (OwnFilesOwner{0, getegid()}));

    ASSERT_EQ(chown(QFile::encodeName(home.path()).constData(), 0, 0), 0);
    const QString inRootsHome = home.filePath(QStringLiteral("A.pdf"));
    SaveAnew(inRootsHome);
    EXPECT_EQ(LinkStatusOf(inRootsHome).st_uid, 0u);
}

// A file root writes for another user, in a folder of theirs (the
// settings, a recovery copy), through a link they put at its name: to a file
// of root's, or to where none is yet. Nothing is written through it, and
// the refusal says why; their own runs follow it as ever.
struct LinkedNameCase {
    const char* name;
    bool targetExists;
    // Writes the file at the path as the program does; its error.
    std::function<KLError(const QString& path)> write;
};

void PrintTo(const LinkedNameCase& c, std::ostream* out) {
    *out << c.name;
}

KLError SaveSettingsAt(const QString& path) {
    const std::shared_ptr<SettingsFile> settings = SettingsFile::shared(path);
    settings->setValue(QStringLiteral("key"), QStringLiteral("value"));
    KLError error;
    EXPECT_FALSE(settings->save(&error));
    return error;
}

KLError WriteForTheUserAt(const QString& path) {
    ReplaceOptions options;
    options.newFileOwner = OwnFilesOwner{kOtherUser, kOtherGroup};
    KLError error;
    EXPECT_FALSE(ReplaceFileBytes(path, "new\n", &error, options));
    return error;
}

class RootWritingThroughAUsersLinkTest : public testing::TestWithParam<LinkedNameCase> {};

TEST_P(RootWritingThroughAUsersLinkTest, IsRefusedAndTheTargetLeftAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root writes files for another user";
    }
    const OtherUsersHome home;
    const QTemporaryDir outside;
    ASSERT_TRUE(home.isValid() && outside.isValid());
    const QString target = outside.filePath(QStringLiteral("roots-file"));
    testing_support::MakeRootsFile(target, GetParam().targetExists);
    const QString folder = home.filePath(QStringLiteral("folder"));
    MakeUsersFolder(folder);
    const QString path = folder + QStringLiteral("/com.harrowmint.linked.conf");
    ASSERT_TRUE(QFile::link(target, path));

    const KLError error = GetParam().write(path);
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("symbolic link")))
        << error.failureReason.toStdString();
    testing_support::ExpectRootsFileLeftAlone(target, GetParam().targetExists);
    EXPECT_TRUE(S_ISLNK(LinkStatusOf(path).st_mode)) << "the link stays";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, RootWritingThroughAUsersLinkTest,
    testing::Values(LinkedNameCase{"SettingsToAFileOfRoots", true, SaveSettingsAt},
                    LinkedNameCase{"SettingsToWhereNoneIsYet", false, SaveSettingsAt},
                    LinkedNameCase{"AFileOfTheirsToAFileOfRoots", true, WriteForTheUserAt},
                    LinkedNameCase{"AFileOfTheirsToWhereNoneIsYet", false, WriteForTheUserAt}),
    [](const testing::TestParamInfo<LinkedNameCase>& info) { return std::string(info.param.name); });

// The settings folder a link in the user's home to a folder elsewhere: one
// of root's is not written in (nothing is made there, the refusal says why);
// one of the user's own, or one inside the home, is.
struct LinkedFolderCase {
    const char* name;
    // Where the link leads, made by `make` under the home or beside it.
    std::function<QString(const QString& home, const QString& outside)> make;
    bool written;
};

void PrintTo(const LinkedFolderCase& c, std::ostream* out) {
    *out << c.name;
}

class RootWritingInALinkedFolderTest : public testing::TestWithParam<LinkedFolderCase> {};

TEST_P(RootWritingInALinkedFolderTest, WritesOnlyInAFolderOfTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root writes files for another user";
    }
    const OtherUsersHome home;
    const QTemporaryDir outside;
    ASSERT_TRUE(home.isValid() && outside.isValid());
    const QString target = GetParam().make(home.path(), outside.path());
    ASSERT_FALSE(target.isEmpty());
    MakeUsersFolder(home.filePath(QStringLiteral(".config")));
    ASSERT_TRUE(QFile::link(target, linux_paths::ConfigFolder()));
    const QString path = linux_paths::ConfigFolder() + QStringLiteral("/com.harrowmint.linked.conf");
    const std::shared_ptr<SettingsFile> settings = SettingsFile::shared(path);
    settings->setValue(QStringLiteral("key"), QStringLiteral("value"));
    KLError error;
    const bool saved = settings->save(&error);

    EXPECT_EQ(saved, GetParam().written) << error.failureReason.toStdString();
    EXPECT_EQ(QFileInfo::exists(target + QStringLiteral("/com.harrowmint.linked.conf")), GetParam().written);
    if (!GetParam().written) {
        EXPECT_TRUE(error.failureReason.contains(QStringLiteral("outside")))
            << error.failureReason.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RootWritingInALinkedFolderTest,
    testing::Values(LinkedFolderCase{"OfRootsOutsideTheHome",
                                     [](const QString&, const QString& outside) { return outside; }, false},
                    LinkedFolderCase{"OfTheirsOutsideTheHome",
                                     [](const QString&, const QString& outside) {
                                         const QString folder = outside + QStringLiteral("/theirs");
                                         MakeUsersFolder(folder);
                                         return folder;
                                     },
                                     true},
                    LinkedFolderCase{"InsideTheHome",
                                     [](const QString& home, const QString&) {
                                         const QString folder = home + QStringLiteral("/dotfiles");
                                         MakeUsersFolder(folder);
                                         return folder;
                                     },
                                     true}),
    [](const testing::TestParamInfo<LinkedFolderCase>& info) { return std::string(info.param.name); });

// A folder made for the user below a link of theirs that leads out of the
// home to a folder of root's: not made, with why.
TEST(OwnFiles, NoFolderIsMadeForTheUserWhereALinkLeadsOutOfTheHome) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root makes folders for another user";
    }
    const OtherUsersHome home;
    const QTemporaryDir outside;
    ASSERT_TRUE(home.isValid() && outside.isValid());
    const QString linked = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QFile::link(outside.path(), linked));
    const QString path = linked + QStringLiteral("/Pennyroll/Archives");
    QString failure;
    EXPECT_FALSE(MakeOwnFolders(path, OwnerOfOwnFiles(path), 0755, &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("outside"))) << failure.toStdString();
    EXPECT_TRUE(QDir(outside.path()).isEmpty()) << "nothing made where the link leads";
}

// A file this user writes for itself follows the link it finds, as ever.
TEST(OwnFiles, AFileWrittenForThisUserFollowsALinkAtItsName) {
    const QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("target.conf"));
    const QString path = root.filePath(QStringLiteral("linked.conf"));
    ASSERT_TRUE(QFile::link(target, path));
    ReplaceOptions options;
    options.newFileOwner = OwnFilesOwner{geteuid(), getegid()};
    KLError error;
    ASSERT_TRUE(ReplaceFileBytes(path, "new\n", &error, options)) << error.failureReason.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "new\n");
    EXPECT_TRUE(S_ISLNK(LinkStatusOf(path).st_mode));
}

// What is already at the path is left as it is; a file there stops the
// folder with the reason.
TEST(OwnFiles, FoldersAreMadeWithTheModeAskedAndWhatIsThereIsLeft) {
    QTemporaryDir root;
    const OwnFilesOwner me{geteuid(), getegid()};
    const QString path = root.filePath(QStringLiteral("a/b/c"));
    QString failure;
    ASSERT_TRUE(MakeOwnFolders(path, me, 0750, &failure)) << failure.toStdString();
    for (const QString& made :
         {root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("a/b")), path}) {
        EXPECT_EQ(LinkStatusOf(made).st_mode & 0777, 0750u) << made.toStdString();
    }
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0711), 0);
    EXPECT_TRUE(MakeOwnFolders(path, me, 0700, &failure));
    EXPECT_EQ(LinkStatusOf(path).st_mode & 0777, 0711u) << "a folder there is left as it is";

    const QString file = root.filePath(QStringLiteral("a/file"));
    const int descriptor = OpenOwnFile(file, me, O_WRONLY, 0600);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    EXPECT_FALSE(MakeOwnFolders(file + QStringLiteral("/d"), me, 0700, &failure));
    EXPECT_FALSE(MakeOwnFolders(file, me, 0700, &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("something else is there"))) << failure.toStdString();
}

}  // namespace
