// The store of recovery copies: copies written privately and safely, read
// back with what they belong to, replaced in place, removed, and those that
// can't be read moved aside whole, never deleted; the info file's reading
// takes only what it wrote.
#include "shell/documents/recovery_copies.h"

#include "tests/shell/app/document_app_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The permission bits alone, without the file type. A path that can't be looked up gives 0, which
// equals neither 0700 nor 0600, so a missing file fails the check instead of passing it.
unsigned Mode(const QString& path) {
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// A writer the store calls with the path to fill. It holds its own copy of the bytes, so it may
// outlive the argument, and it reports success only if the file took every byte. It leaves the
// error untouched.
KLRecoveryCopies::ContentsWriter Writing(const QByteArray& bytes) {
    return [bytes](const QString& path, KLError*) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
}

// What a copy belongs to, with fixed values so that two calls with the same path compare equal. An
// empty path stands for an untitled document. The contents name is left out here: the store fills
// it in from the identifier and the extension.
RecoveryInfo InfoOf(const QString& filePath) {
    RecoveryInfo info;
    info.filePath = filePath;
    info.name = QStringLiteral("a.register");
    // The 120 milliseconds are there so that reading back shows whether fractions of a second
    // survive the text form.
    info.written = QDateTime(QDate(2026, 12, 25), QTime(17, 45, 3, 120), Qt::UTC);
    // The last number is above 9007199254740992 (2 to the power 53), past which a double can't
    // hold every whole number. Comparing it after reading back shows that no digits were rounded
    // off.
    info.base = FileStamp{64768, 1234567, 6147, 1798220970279052734};
    return info;
}

// Gives each test a temporary home of its own, which goes with the test. Tests that count files go
// through namesIn, and those that must see the lock files too list the folder directly.
class RecoveryCopiesTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    // Two levels below the temporary home, and not made by the fixture: the store has to make it
    // itself.
    QString folder() const { return home_.filePath(QStringLiteral("state/Recovery")); }
    // Every file, hidden ones too, but the copies' lock files, which stay
    // as long as their copies.
    QStringList namesIn(const QString& path) const {
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        // A lock file is named with a dot, the identifier and .lock, so 6 characters are not the
        // identifier's: with one of 32 characters the name has 38, and mid(1, 32) gives it back. A
        // hidden .lock file whose middle is no identifier stays in the list, and so would still
        // upset the counts.
        names.removeIf([](const QString& name) {
            return name.startsWith(u'.') && name.endsWith(QStringLiteral(".lock")) &&
                   KLRecoveryCopies::isIdentifier(name.mid(1, name.size() - 6));
        });
        return names;
    }

    QTemporaryDir home_;
};

TEST_F(RecoveryCopiesTest, AWrittenCopyReadsBackPrivateWithWhatItBelongsTo) {
    KLRecoveryCopies store(folder());
    const QString identifier = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(KLRecoveryCopies::isIdentifier(identifier));
    KLError error;
    ASSERT_TRUE(store.write(identifier, QStringLiteral("register"),
                            InfoOf(QStringLiteral("/home/u/a.register")), Writing("<changed/>"), &error))
        << error.description.toStdString();

    // The folder was made by the write, so its mode is the store's doing and not the test's.
    EXPECT_EQ(Mode(folder()), 0700u);
    const KLRecoveryCopies::Listing listing = store.list();
    ASSERT_EQ(listing.copies.size(), 1);
    EXPECT_TRUE(listing.setAside.isEmpty());
    const RecoveryCopy& copy = listing.copies[0];
    EXPECT_EQ(copy.identifier, identifier);
    EXPECT_EQ(copy.contentsPath, folder() + u'/' + identifier + QStringLiteral(".register"));
    EXPECT_EQ(ReadFileBytes(copy.contentsPath), QByteArray("<changed/>"));
    EXPECT_EQ(Mode(copy.contentsPath), 0600u);
    EXPECT_EQ(Mode(folder() + u'/' + identifier + QStringLiteral(".recovery")), 0600u);
    RecoveryInfo expected = InfoOf(QStringLiteral("/home/u/a.register"));
    // InfoOf leaves this empty. The store sets it to the name of the contents file within the
    // folder, without a path.
    expected.contentsName = identifier + QStringLiteral(".register");
    // Compares the whole info at once, so a field lost or changed on the way through the file
    // shows up here.
    EXPECT_EQ(copy.info, expected);
    // Nothing of the writing is left beside them.
    EXPECT_EQ(namesIn(folder()).size(), 2) << namesIn(folder()).join(u' ').toStdString();
}

// Writes three times under one identifier: two that succeed and must leave one copy, then one
// whose writer fails. The second contents must outlast the third try, or a full disk would cost
// the user the copy already kept.
TEST_F(RecoveryCopiesTest, ASecondWriteReplacesTheCopyAndAFailedOneLeavesItAsItWas) {
    KLRecoveryCopies store(folder());
    const QString identifier = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(store.write(identifier, QStringLiteral("register"), InfoOf({}), Writing("first"), nullptr));
    ASSERT_TRUE(store.write(identifier, QStringLiteral("register"), InfoOf({}), Writing("second"), nullptr));
    ASSERT_EQ(store.list().copies.size(), 1);
    EXPECT_EQ(ReadFileBytes(store.list().copies[0].contentsPath), QByteArray("second"));

    KLError error;
    // This writer fails before it puts down a single byte, and reports the error itself as a real
    // one would.
    EXPECT_FALSE(store.write(
        identifier, QStringLiteral("register"), InfoOf({}),
        [](const QString&, KLError* e) {
            *e = KLError::fromErrno(ENOSPC);
            return false;
        },
        &error));
    ASSERT_EQ(store.list().copies.size(), 1);
    EXPECT_EQ(ReadFileBytes(store.list().copies[0].contentsPath), QByteArray("second"));
    // The contents and the info. A file left half made by the failed write would be a third.
    EXPECT_EQ(namesIn(folder()).size(), 2);
}

// A copy the disk can't take leaves nothing, not even its lock file, which
// no copy would ever remove.
TEST_F(RecoveryCopiesTest, AFirstWriteThatFailsLeavesNothingInTheFolder) {
    KLRecoveryCopies store(folder());
    const auto full = [](const QString&, KLError* e) {
        *e = KLError::fromErrno(ENOSPC);
        return false;
    };
    KLError error;
    EXPECT_FALSE(
        store.write(KLRecoveryCopies::newIdentifier(), QStringLiteral("register"), InfoOf({}), full, &error));
    // Listed directly, because namesIn would hide a lock file left behind.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        << QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u' ').toStdString();
    EXPECT_TRUE(store.list().copies.isEmpty());
}

// A note of changes that could not be kept, on a disk that can't take even
// the note: the write says so and leaves no empty note that the next launch
// would set aside as unreadable.
TEST_F(RecoveryCopiesTest, ANoteTheDiskCantTakeFailsAndLeavesNothingInTheFolder) {
    KLRecoveryCopies store(folder());
    RecoveryInfo info = InfoOf(QStringLiteral("/home/u/a.register"));
    // The reason alone has 23 characters, so the note can't fit within the 16 that the limit below
    // allows.
    info.unkept = QStringLiteral("No space left on device");
    KLError error;
    // Kept outside the block so that the limit is lifted before the checks run: a failing check
    // may have to write its report to a file, which the limit would cut short too.
    bool written = false;
    {
        const testing_support::FileSizeLimit full(16);
        // With no writer given, the note is the info file alone, so it is the info file's own
        // writing that meets the limit.
        written = store.write(KLRecoveryCopies::newIdentifier(), QString(), info, nullptr, &error);
    }
    EXPECT_FALSE(written);
    // The system reports a file grown past the process's limit as EFBIG, not ENOSPC. Finding that
    // code shows the error of the failed write reached the caller.
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        << QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u' ').toStdString();
}

TEST_F(RecoveryCopiesTest, RemoveTakesBothFilesOfTheCopyOnly) {
    KLRecoveryCopies store(folder());
    const QString gone = KLRecoveryCopies::newIdentifier();
    const QString kept = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(store.write(gone, QStringLiteral("register"), InfoOf({}), Writing("a"), nullptr));
    ASSERT_TRUE(store.write(kept, QStringLiteral("register"), InfoOf({}), Writing("b"), nullptr));
    store.remove(gone);
    const KLRecoveryCopies::Listing listing = store.list();
    ASSERT_EQ(listing.copies.size(), 1);
    EXPECT_EQ(listing.copies[0].identifier, kept);
    // Together with the identifier above, this shows that the two files left are those of the copy
    // that was kept: its contents and its info.
    EXPECT_EQ(namesIn(folder()).size(), 2);
}

// One way to spoil a copy after it was written properly. The damage works on the files directly,
// behind the store's back.
struct DamageCase {
    const char* name;
    // Given the folder and the identifier of a sound copy.
    std::function<void(const QString& folder, const QString& identifier)> damage;
};

// GoogleTest finds this function by the type of its argument and uses it to name the case in its
// reports, where it would otherwise print the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

// RecoveryCopiesTest is already a test class, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class DamagedCopiesTest : public RecoveryCopiesTest, public testing::WithParamInterface<DamageCase> {};

// Writes two copies, damages one and lists the store. The sound copy must still be offered, and
// whatever the damage left of the other must be found in the folder for what is set aside, under
// the same names. With broken JSON, for example, four files stand before: two stay and two move.
TEST_P(DamagedCopiesTest, AreSetAsideWholeAndNamedNeverDeleted) {
    KLRecoveryCopies store(folder());
    const QString identifier = KLRecoveryCopies::newIdentifier();
    const QString sound = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(store.write(identifier, QStringLiteral("register"), InfoOf({}), Writing("damaged"), nullptr));
    ASSERT_TRUE(store.write(sound, QStringLiteral("register"), InfoOf({}), Writing("sound"), nullptr));
    GetParam().damage(folder(), identifier);
    // Taken after the damage, so a file the damage itself deleted is not expected to turn up
    // again.
    const QStringList before = namesIn(folder());

    const KLRecoveryCopies::Listing listing = store.list();

    ASSERT_EQ(listing.copies.size(), 1);
    EXPECT_EQ(listing.copies[0].identifier, sound);
    // A copy that can't be read, or a file of another name (told apart).
    QStringList aside = listing.setAside;
    // setAside holds full paths, while strays holds bare names beside the folder they went to.
    // They are joined here so that both kinds can be checked alike.
    for (const QString& stray : listing.strays) {
        aside.append(listing.straysFolder + u'/' + stray);
    }
    // One entry for the damaged copy even where two files of it were moved.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(store.setAsideFolder() + u'/')) << aside[0].toStdString();
    EXPECT_TRUE(QFile::exists(aside[0])) << aside[0].toStdString();
    // Every file of the damaged copy went aside, the sound one's stayed.
    QStringList after = namesIn(folder()) + namesIn(store.setAsideFolder());
    // Two lists joined are not in order as a whole, and the folder's order by name need not be
    // that of QStringList. Both sides are sorted by the same rule before they are compared.
    after.sort();
    QStringList expected = before;
    expected.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(namesIn(folder()).size(), 2);
    EXPECT_EQ(store.list().copies.size(), 1) << "a second listing finds the same";
}

// The cases cover an info file cut off in the middle, either of the two files missing, an info
// that reads well but points to another identifier's contents, and a file whose name has no
// identifier in it. After the last damage nothing named .recovery or .register is left of that
// copy, so the file is told of as a stray.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedCopiesTest,
    testing::Values(DamageCase{"the info is not JSON",
                               [](const QString& folder, const QString& id) {
                                   WriteFileBytes(folder + u'/' + id + QStringLiteral(".recovery"),
                                                  "{\"format\": 1, ");
                               }},
                    DamageCase{"the info is gone",
                               [](const QString& folder, const QString& id) {
                                   QFile::remove(folder + u'/' + id + QStringLiteral(".recovery"));
                               }},
                    DamageCase{"the contents are gone",
                               [](const QString& folder, const QString& id) {
                                   QFile::remove(folder + u'/' + id + QStringLiteral(".register"));
                               }},
                    DamageCase{"the info names another copy's contents",
                               [](const QString& folder, const QString& id) {
                                   // This info is well formed by itself. What is wrong is that its
                                   // contents name carries a new identifier, not the one the info
                                   // file is named after.
                                   RecoveryInfo info = InfoOf({});
                                   info.contentsName =
                                       KLRecoveryCopies::newIdentifier() + QStringLiteral(".register");
                                   WriteFileBytes(folder + u'/' + id + QStringLiteral(".recovery"),
                                                  EncodeRecoveryInfo(info));
                               }},
                    DamageCase{"a file of another name", [](const QString& folder, const QString& id) {
                                   QFile::remove(folder + u'/' + id + QStringLiteral(".recovery"));
                                   QFile::rename(folder + u'/' + id + QStringLiteral(".register"),
                                                 folder + QStringLiteral("/notes.txt"));
                               }}));

// The text of an info file as it could stand on disk, and whether it must be read.
struct InfoCase {
    const char* name;
    QByteArray text;
    bool read;
};

void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class InfoReadingTest : public testing::TestWithParam<InfoCase> {};

TEST_P(InfoReadingTest, TakesOnlyWhatItWrites) {
    const InfoCase& c = GetParam();
    const std::optional<RecoveryInfo> info = DecodeRecoveryInfo(c.text);
    EXPECT_EQ(info.has_value(), c.read);
    if (info) {
        // A text that was read is written out and read again. The two readings are compared and
        // not the texts, since the order of the fields and the spaces may differ from those typed
        // here.
        EXPECT_EQ(DecodeRecoveryInfo(EncodeRecoveryInfo(*info)), info);
    }
}

// Parts of a valid info shared by the cases below. A case that tests one of these fields spells
// out its whole text instead.
constexpr char kContents[] = "\"contents\": \"0123456789abcdef0123456789abcdef.register\"";
constexpr char kWritten[] = "\"written\": \"2026-12-25T17:45:03.120Z\"";

// Puts the given fields at the end of an otherwise complete info. With "file": "" the result holds
// format 1, the name a, the contents, the time and then the empty file, so a refusal can be put
// down to the fields given.
QByteArray Info(const char* fields) {
    return QByteArray("{\"format\": 1, \"name\": \"a\", ") + kContents + ", " + kWritten + ", " + fields +
           "}";
}

// The rules these texts pin down: the file is empty or an absolute path; a stamp has all four
// numbers, written as strings of digits, not negative and within 64 bits (99999999999999999999 is
// above 18446744073709551615); the contents name stays inside the folder; the format is 1; and the
// time is there. Empty contents are accepted only beside a text in leftOut or unkept, since the
// info would otherwise tell of nothing. Both of those must be strings.
INSTANTIATE_TEST_SUITE_P(
    Texts, InfoReadingTest,
    testing::Values(
        InfoCase{"an untitled document's", Info("\"file\": \"\""), true},
        InfoCase{"a file's with its stamp",
                 Info("\"file\": \"/h/a.register\", \"base\": {\"device\": \"1\", \"inode\": \"2\", "
                      "\"size\": \"3\", "
                      "\"modified\": \"18446744073709551\"}"),
                 true},
        InfoCase{"a relative file", Info("\"file\": \"a.register\""), false},
        InfoCase{"a stamp cut short", Info("\"file\": \"/h/a\", \"base\": {\"device\": \"1\"}"), false},
        InfoCase{"a negative size",
                 Info("\"file\": \"/h/a\", \"base\": {\"device\": \"1\", \"inode\": \"2\", \"size\": \"-3\", "
                      "\"modified\": \"4\"}"),
                 false},
        InfoCase{"a size past 64 bits",
                 Info("\"file\": \"/h/a\", \"base\": {\"device\": \"1\", \"inode\": \"2\", \"size\": "
                      "\"99999999999999999999\", \"modified\": \"4\"}"),
                 false},
        InfoCase{"contents in another folder",
                 "{\"format\": 1, \"name\": \"a\", \"file\": \"\", \"contents\": \"../x.register\", " +
                     QByteArray(kWritten) + "}",
                 false},
        InfoCase{"a later format",
                 "{\"format\": 2, \"name\": \"a\", \"file\": \"\", " + QByteArray(kContents) + ", " +
                     kWritten + "}",
                 false},
        InfoCase{"no time", "{\"format\": 1, \"name\": \"a\", \"file\": \"\", " + QByteArray(kContents) + "}",
                 false},
        InfoCase{"a list", "[1, 2]", false}, InfoCase{"nothing", "", false},
        InfoCase{"with what was left out",
                 Info("\"file\": \"\", \"leftOut\": \"\\\"zz\\\" in the Date column\""), true},
        InfoCase{
            "only what was left out",
            "{\"format\": 1, \"name\": \"a\", \"file\": \"/h/a\", \"contents\": \"\", \"leftOut\": \"zz\", " +
                QByteArray(kWritten) + "}",
            true},
        InfoCase{"no contents and nothing left out",
                 "{\"format\": 1, \"name\": \"a\", \"file\": \"/h/a\", \"contents\": \"\", " +
                     QByteArray(kWritten) + "}",
                 false},
        InfoCase{"left out not a text", Info("\"file\": \"\", \"leftOut\": 3"), false},
        InfoCase{"only why the changes could not be kept",
                 "{\"format\": 1, \"name\": \"a\", \"file\": \"/h/a\", \"contents\": \"\", \"unkept\": "
                 "\"No space left on device.\", " +
                     QByteArray(kWritten) + "}",
                 true},
        InfoCase{"why not kept not a text", Info("\"file\": \"\", \"unkept\": [1]"), false}));

// A stamp taken twice with no write between must be equal, or an untouched file would look
// changed. A path with no file gives no stamp at all.
TEST(FileStamp, ChangesWhenTheFileIsWrittenAgainAndIsNothingWithoutOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a"));
    EXPECT_FALSE(StampOfFile(path));
    WriteFileBytes(path, "one");
    const std::optional<FileStamp> first = StampOfFile(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(StampOfFile(path), first);
    // The size goes from 3 bytes to 12, so the stamps differ even if both writes fall within one
    // tick of the file system's clock.
    WriteFileBytes(path, "two and more");
    EXPECT_NE(StampOfFile(path), first);
}

// Writes the same left-out text once with changed contents and once with none. Both must be listed
// as copies and not set aside, although the second has no contents file to point to.
TEST_F(RecoveryCopiesTest, WhatWasLeftOutIsKeptWithTheChangesOrAlone) {
    KLRecoveryCopies store(folder());
    RecoveryInfo withChanges = InfoOf(QStringLiteral("/home/u/a.register"));
    withChanges.leftOut = QStringLiteral("\"zz\" in the Date column (Invalid date)");
    RecoveryInfo alone = withChanges;
    alone.filePath = QStringLiteral("/home/u/b.register");
    const QString changed = KLRecoveryCopies::newIdentifier();
    const QString unchanged = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(
        store.write(changed, QStringLiteral("register"), withChanges, Writing("<changed/>"), nullptr));
    // No writer, yet accepted, because leftOut is set. The extension goes unused here, as no
    // contents file is made.
    ASSERT_TRUE(store.write(unchanged, QStringLiteral("register"), alone, nullptr, nullptr));
    KLError error;
    // Neither a writer nor anything in leftOut or unkept: there is nothing to keep, so the store
    // must refuse.
    EXPECT_FALSE(store.write(KLRecoveryCopies::newIdentifier(), QStringLiteral("register"), InfoOf({}),
                             nullptr, &error))
        << "a copy of nothing";

    const KLRecoveryCopies::Listing listing = store.list();

    ASSERT_EQ(listing.copies.size(), 2);
    EXPECT_TRUE(listing.setAside.isEmpty());
    for (const RecoveryCopy& copy : listing.copies) {
        EXPECT_EQ(copy.info.leftOut, withChanges.leftOut);
        // Both sides are true or false: the path is empty for the copy without contents and filled
        // in for the other.
        EXPECT_EQ(copy.contentsPath.isEmpty(), copy.identifier == unchanged);
    }
    // Two info files and one contents file. The refused write added none.
    EXPECT_EQ(namesIn(folder()).size(), 3);
}

// Copies written before copies had locks (no lock file) are offered as
// any other, and held from then on.
TEST_F(RecoveryCopiesTest, ACopyWithoutALockFileIsOfferedAndHeldFromThen) {
    KLRecoveryCopies store(folder());
    const QString identifier = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(store.write(identifier, QStringLiteral("register"), InfoOf({}), Writing("older"), nullptr));
    // The store gives up its hold before the lock file is deleted, so that the folder looks like
    // one written without locks.
    store.release(identifier);
    const QString lock = folder() + QStringLiteral("/.") + identifier + QStringLiteral(".lock");
    ASSERT_TRUE(QFile::remove(lock));

    const KLRecoveryCopies::Listing listing = store.list();

    ASSERT_EQ(listing.copies.size(), 1);
    EXPECT_EQ(listing.copies[0].identifier, identifier);
    EXPECT_TRUE(listing.setAside.isEmpty());
    // Listing the copy made its lock file anew, under the same name.
    EXPECT_TRUE(QFile::exists(lock));
    store.remove(identifier);
    // Removing the copy must take the new lock file too. The folder is listed directly, since
    // namesIn would pass over it.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the lock file stayed";
}

// Contents under the name of the info file or a name with a dot, say, go
// under a plain one: the changes are kept whatever the document's file is
// called.
TEST_F(RecoveryCopiesTest, ContentsOfAnyExtensionAreKept) {
    KLRecoveryCopies store(folder());
    // With recovery the contents would land on the copy's own info file, tar.gz has a dot inside,
    // the empty one gives no extension at all, and the last is an ordinary one with capitals.
    for (const char* extension : {"recovery", "tar.gz", "", "HMpennyroll"}) {
        SCOPED_TRACE(extension);
        const QString identifier = KLRecoveryCopies::newIdentifier();
        KLError error;
        ASSERT_TRUE(
            store.write(identifier, QString::fromLatin1(extension), InfoOf({}), Writing("kept"), &error))
            << error.failureReason.toStdString();
        // Held in a variable because the iterator below points into it: two separate calls to list
        // would give the search a begin and an end of different lists.
        const QList<RecoveryCopy> copies = store.list().copies;
        const auto it = std::find_if(copies.begin(), copies.end(),
                                     [&](const RecoveryCopy& copy) { return copy.identifier == identifier; });
        ASSERT_NE(it, copies.end());
        // The path is taken from the listing and not built from the extension, as the store may
        // have chosen another one.
        EXPECT_EQ(ReadFileBytes(it->contentsPath), QByteArray("kept"));
        store.remove(identifier);
    }
    // This holds only if remove found the contents under whatever name they were stored.
    EXPECT_TRUE(namesIn(folder()).isEmpty());
}

// A folder that is not the user's alone is never written, read, emptied or
// changed: the store refuses it.
TEST_F(RecoveryCopiesTest, AFolderNotTheUsersAloneIsNeverUsed) {
    KLRecoveryCopies store(folder());
    const QString identifier = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(store.write(identifier, QStringLiteral("register"), InfoOf({}), Writing("mine"), nullptr));
    store.release(identifier);
    const QString moved = home_.filePath(QStringLiteral("elsewhere"));
    // The folder is moved away and a link to it put in its place. Its mode, its owner and the copy
    // inside are as the store left them, so the link is the one thing it can object to.
    ASSERT_TRUE(QFile::rename(folder(), moved));
    ASSERT_TRUE(QFile::link(moved, folder()));
    const QStringList before = namesIn(moved);

    KLError error;
    EXPECT_FALSE(store.write(KLRecoveryCopies::newIdentifier(), QStringLiteral("register"), InfoOf({}),
                             Writing("new"), &error));
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("it is a link")))
        << error.failureReason.toStdString();
    EXPECT_TRUE(store.list().copies.isEmpty());
    // Neither call reports a result, so the checks below look for traces in the folder behind the
    // link. Following it would take the copy out of there.
    store.remove(identifier);
    store.setAside(identifier);

    EXPECT_EQ(namesIn(moved), before);
    EXPECT_EQ(Mode(moved), 0700u);
    // namesIn lists files and not folders, so a folder made for the copies set aside has to be
    // looked for by name.
    EXPECT_FALSE(QFile::exists(moved + QStringLiteral("/Unreadable")));
}

// Root with another user's home: the copies and the folders made for them
// are that user's, to read and remove.
TEST_F(RecoveryCopiesTest, ARootRunLeavesTheCopiesToTheHomesOwner) {
    // The system lets only a privileged process give files to another user, so elsewhere the test
    // could not even set the scene.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    const OwnFilesOwner user{testing_support::kOtherUser, testing_support::kOtherGroup};
    KLRecoveryCopies store(folder(), user);
    const QString identifier = KLRecoveryCopies::newIdentifier();
    // Written twice, because the files that replace the first ones must be handed over to the user
    // as well.
    for (const char* contents : {"first", "second"}) {
        KLError error;
        ASSERT_TRUE(
            store.write(identifier, QStringLiteral("register"), InfoOf({}), Writing(contents), &error))
            << error.failureReason.toStdString();
    }

    QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    // The contents, the info and the lock file, which is counted here because it must belong to
    // the user too.
    ASSERT_EQ(names.size(), 3) << names.join(u' ').toStdString();
    // An empty name makes the path below that of the folder itself, so the folder goes through the
    // same checks, with 0700 in place of 0600.
    names.append(QString());
    for (const QString& name : names) {
        const struct stat status = testing_support::StatusOf(folder() + u'/' + name);
        EXPECT_EQ(status.st_uid, user.user) << name.toStdString();
        EXPECT_EQ(status.st_gid, user.group) << name.toStdString();
        EXPECT_EQ(status.st_mode & 0777, name.isEmpty() ? 0700u : 0600u) << name.toStdString();
    }
    // Handing the files to another user must not keep the store, still running as root, from
    // reading them back.
    ASSERT_EQ(store.list().copies.size(), 1);
    EXPECT_EQ(ReadFileBytes(store.list().copies[0].contentsPath), QByteArray("second"));
}

}  // namespace
