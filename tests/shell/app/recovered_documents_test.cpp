// The launch after a signal ended the program: each recovery copy opens in
// the window of its file when the file is as it was when the changes began,
// whether the session reopens it or not; untitled changes, those to a file
// changed since and older copies of a file open untitled; a copy that can't
// be read is set aside and the file opens as saved. All is told in one
// alert, and nothing is written to a file. Save, Revert to Saved and Don't
// Save remove the copy; Save a Copy and Cancel keep it.
#include "shell/app/recovered_documents.h"

#include "foundation/files/file_locator.h"
#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "platform/files/private_folder.h"
#include "platform/settings/user_defaults.h"
#include "shell/windows/application_windows.h"
#include "tests/shell/app/document_app_test_support.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

// One copy: the note it belongs to ("" for an untitled one), its text, and
// how it was left.
struct StoredCopy {
    // Also decides the stored name: "" becomes an empty path in notePath(), and store() then calls
    // the copy "Untitled".
    const char* note;
    const char* text;
    bool fileChangedSince = false;
    bool damaged = false;
    int secondsAgo = 60;
    bool fileGoneSince = false;
};

// One window after the launch: its file ("" for untitled), text and dirty
// state.
struct Shown {
    QString note;
    QString text;
    // True when the document is dirty and the window is marked as modified; shown() joins the two,
    // so a window that has one mark without the other fails a case that expects changes.
    bool dirty;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by the argument's type and prints a failed comparison with it, for example
// {a.note, changed a, changed}.
void PrintTo(const Shown& s, std::ostream* out) {
    *out << "{" << s.note.toStdString() << ", " << s.text.toStdString() << (s.dirty ? ", changed}" : "}");
}

struct LaunchCase {
    const char* name;
    QStringList session;
    std::vector<StoredCopy> copies;
    std::vector<Shown> shown;
    // What the one alert says, in parts.
    QStringList told;
    qsizetype copiesLeft;
    // Counts files, not copies: an unreadable copy is an info file and a contents file, so one
    // gives 2.
    qsizetype setAside = 0;
    // What it must not say.
    QStringList untold = {};
};

void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.name;
}

// Gives each test a folder for notes, an empty recovery folder and a fresh delegate. The recovery
// folder and the user defaults are not part of the temporary folder and outlive a test, which is
// why both are cleaned up by hand.
class RecoveryTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Links in the temporary folder's path are resolved once here, because NoteOfFile() and
        // the checks compare paths as text.
        folder_ = QFileInfo(dir_.path()).canonicalFilePath();
        QDir(store_.folder()).removeRecursively();
        delegate_ = std::make_unique<NoteAppDelegate>();
    }

    void TearDown() override {
        // The windows close while their delegate still exists, and the copies are removed after
        // that, once no note is open that could belong to them.
        CloseAllWindows();
        delegate_.reset();
        QDir(store_.folder()).removeRecursively();
        KLUserDefaults::standard().remove(QLatin1String(NoteAppDelegate::kReopenKey));
    }

    QString notePath(const QString& name) const { return name.isEmpty() ? QString() : folder_ + u'/' + name; }

    // Writes a recovery copy as a running program would leave it. The order matters: the stamp is
    // taken from the file as saved, the copy is written, and then the file may be changed or
    // removed. For a.note holding "saved", a later "theirs, saved meanwhile" makes the stored
    // stamp differ from the file's.
    void store(const StoredCopy& copy) {
        const QString file = notePath(QString::fromUtf8(copy.note));
        RecoveryInfo info;
        info.filePath = file;
        info.name = file.isEmpty() ? QStringLiteral("Untitled") : lastPathComponent(file);
        info.written = QDateTime::currentDateTimeUtc().addSecs(-copy.secondsAgo);
        info.base = StampOfFile(file);
        // "damaged" is the prefix NoteText() refuses, so reading this copy gives the reason "It is
        // damaged."
        const QByteArray text = copy.damaged ? QByteArray("damaged") : QByteArray(copy.text);
        ASSERT_TRUE(store_.write(
            KLRecoveryCopies::newIdentifier(), QStringLiteral("note"), info,
            [&text](const QString& path, KLError*) {
                WriteFileBytes(path, text);
                return true;
            },
            nullptr));
        if (copy.fileChangedSince) {
            WriteFileBytes(file, "theirs, saved meanwhile");
        }
        if (copy.fileGoneSince) {
            QFile::remove(file);
        }
    }

    // Describes the open notes, sorted by file name and then text, because the order in which the
    // launch opens windows is not part of what is tested.
    std::vector<Shown> shown() const {
        std::vector<Shown> windows;
        for (NoteWindowController* note : OpenNotes()) {
            windows.push_back({lastPathComponent(note->filePath()), note->editor()->toPlainText(),
                               note->doc()->isDirty() && note->window()->isWindowModified()});
        }
        std::sort(windows.begin(), windows.end(), [](const Shown& a, const Shown& b) {
            return std::tie(a.note, a.text) < std::tie(b.note, b.text);
        });
        return windows;
    }

    QTemporaryDir dir_;
    QString folder_;
    KLRecoveryCopies store_;
    std::unique_ptr<NoteAppDelegate> delegate_;
};

class RecoveredLaunchTest : public RecoveryTest, public testing::WithParamInterface<LaunchCase> {};

TEST_P(RecoveredLaunchTest, OpensEachCopyWhereItBelongsAndTellsItOnce) {
    const LaunchCase& c = GetParam();
    for (const char* name : {"a.note", "b.note"}) {
        WriteFileBytes(notePath(QString::fromLatin1(name)), "saved");
    }
    QStringList archives;
    for (const QString& name : c.session) {
        archives << KLFileLocator(notePath(name)).archive(false);
    }
    KLUserDefaults::standard().setValue(QLatin1String(NoteAppDelegate::kReopenKey), archives);
    for (const StoredCopy& copy : c.copies) {
        store(copy);
    }
    // Taken after store(), which may itself rewrite or remove a file; what differs later was done
    // by the launch. In the changed-on-disk case the bytes to keep are "theirs, saved meanwhile".
    std::map<QString, QByteArray> files;
    for (const char* name : {"a.note", "b.note"}) {
        files[QString::fromLatin1(name)] = ReadFileBytes(notePath(QString::fromLatin1(name)));
    }
    AlertAnswerer answerer;

    Launch(*delegate_);

    std::vector<Shown> expected = c.shown;
    std::sort(expected.begin(), expected.end(), [](const Shown& a, const Shown& b) {
        return std::tie(a.note, a.text) < std::tie(b.note, b.text);
    });
    EXPECT_EQ(shown(), expected);
    ASSERT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000)) << "nothing was told";
    ASSERT_EQ(answerer.alerts().size(), 1);
    for (const QString& part : c.told) {
        EXPECT_TRUE(answerer.alerts()[0].contains(part)) << answerer.alerts()[0].toStdString();
    }
    for (const QString& part : c.untold) {
        EXPECT_FALSE(answerer.alerts()[0].contains(part)) << answerer.alerts()[0].toStdString();
    }
    EXPECT_EQ(store_.list().copies.size(), c.copiesLeft)
        << "a copy stays until its changes are saved or dropped";
    EXPECT_EQ(QDir(store_.setAsideFolder()).entryList(QDir::Files).size(), c.setAside);
    for (const auto& [name, bytes] : files) {
        if (QFile::exists(notePath(name))) {
            EXPECT_EQ(ReadFileBytes(notePath(name)), bytes) << name.toStdString() << " was written";
        }
    }
}

// The values follow the fields by position, so a later field needs the ones before it: `false,
// false, 60, true` spells out three defaults to reach fileGoneSince. With two copies of a.note,
// the one from 60 seconds ago opens in the file's window and the one from 300 seconds ago
// untitled, and both stay, giving 2. The damaged copy leaves 0 copies and 2 files set aside, and
// a.note opens as saved.
const LaunchCase kLaunchCases[] = {
    {"a file the session reopens",
     {"a.note", "b.note"},
     {{"a.note", "changed a"}},
     {{"a.note", "changed a", true}, {"b.note", "saved", false}},
     {"Unsaved changes were recovered.", "The changes to \"a.note\" that were not saved", "open again"},
     1},
    {"a file the session does not reopen",
     {},
     {{"b.note", "changed b"}},
     {{"b.note", "changed b", true}},
     {"The changes to \"b.note\""},
     1},
    {"an untitled document and a file",
     {"a.note"},
     {{"", "new note"}, {"a.note", "changed a"}},
     {{"", "new note", true}, {"a.note", "changed a", true}},
     {"The changes to \"a.note\" and \"Untitled\""},
     2},
    {"a file changed on disk since",
     {"a.note"},
     {{"a.note", "changed a", true}},
     {{"", "changed a", true}, {"a.note", "theirs, saved meanwhile", false}},
     {"in an untitled window of their own", "the file changed on disk after the changes began",
      "closing without saving drops them"},
     1,
     0,
     {"Revert to Saved"}},
    {"a file moved or deleted since",
     {"a.note"},
     {{"a.note", "changed a", false, false, 60, true}},
     {{"", "changed a", true}},
     {"in an untitled window of their own", "the file is no longer at", "a.note\"; it was moved or deleted",
      "Save keeps the changes; closing without saving drops them."},
     1,
     0,
     {"changed on disk", "Revert to Saved"}},
    {"an untitled document only",
     {},
     {{"", "new note"}},
     {{"", "new note", true}},
     {"Save keeps the changes; closing without saving drops them."},
     1,
     0,
     {"Revert to Saved"}},
    {"two copies of one file",
     {"a.note"},
     {{"a.note", "older", false, false, 300}, {"a.note", "newer", false, false, 60}},
     {{"", "older", true}, {"a.note", "newer", true}},
     {"\"a.note\"", "newer changes to the same file are open in its window",
      "closing without saving drops them, and so does Revert to Saved in the window of a file"},
     2,
     0,
     {"changed on disk"}},
    {"a copy that can't be read",
     {"a.note"},
     {{"a.note", "", false, true}},
     {{"a.note", "saved", false}},
     {"Unsaved changes can't be recovered.", "can't be read (It is damaged.)"},
     0,
     2},
};

INSTANTIATE_TEST_SUITE_P(Launches, RecoveredLaunchTest, testing::ValuesIn(kLaunchCases));

// What becomes of recovered changes to a.note ("changed a" over "saved").
struct EndCase {
    const char* name;
    // Acts on the window with the recovered changes. An assertion that fails in here returns from
    // the lambda, and the checks of the file and the copy still run.
    std::function<void(NoteWindowController& note)> act;
    QByteArray fileAfter;
    bool copyKept;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class RecoveredEndTest : public RecoveryTest, public testing::WithParamInterface<EndCase> {};

TEST_P(RecoveredEndTest, SavingOrDroppingTheChangesRemovesTheirCopy) {
    const EndCase& c = GetParam();
    WriteFileBytes(notePath(QStringLiteral("a.note")), "saved");
    store({"a.note", "changed a"});
    {
        // Its scope ends before `act` runs, so the save question that a case brings up is left for
        // the case to answer.
        AlertAnswerer answerer;
        Launch(*delegate_, {notePath(QStringLiteral("a.note"))});
        ASSERT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000));
    }
    NoteWindowController* note = NoteOfFile(notePath(QStringLiteral("a.note")));
    ASSERT_TRUE(note);
    ASSERT_EQ(note->editor()->toPlainText(), QStringLiteral("changed a"));

    c.act(*note);

    // From here on `note` is not used: an answer of Don't Save may have closed its window.
    EXPECT_EQ(ReadFileBytes(notePath(QStringLiteral("a.note"))), c.fileAfter);
    EXPECT_EQ(store_.list().copies.size(), c.copyKept ? 1 : 0);
}

// Three ways of finishing with the changes and two that leave them pending. Save writes "changed
// a" to the file; Revert to Saved and Don't Save leave "saved" there, and all three remove the
// copy. After Save a Copy or Cancel the file still holds "saved", and the recovery copy has to
// stay, since the changes have not reached the file.
INSTANTIATE_TEST_SUITE_P(
    Ends, RecoveredEndTest,
    testing::Values(
        EndCase{"Save", [](NoteWindowController& note) { ASSERT_TRUE(note.doc()->save()); }, "changed a",
                false},
        EndCase{"Revert to Saved",
                [](NoteWindowController& note) {
                    ASSERT_TRUE(note.doc()->revert());
                    EXPECT_EQ(note.editor()->toPlainText(), QStringLiteral("saved"));
                    EXPECT_FALSE(note.doc()->isDirty());
                },
                "saved", false},
        EndCase{"Don't Save",
                [](NoteWindowController& note) {
                    // The refusal is not the user's: the window stays until the attached sheet is
                    // answered, and the button then decides.
                    EXPECT_FALSE(note.windowShouldClose(nullptr));
                    ASSERT_TRUE(ClickAlertButton(AttachedSheet(note.window()), QStringLiteral("Don't Save")));
                },
                "saved", false},
        EndCase{"Save a Copy",
                [](NoteWindowController& note) {
                    // Writes to a.note.copy beside the file; the note itself stays dirty, which is
                    // why its recovery copy is kept.
                    ASSERT_TRUE(note.doc()->saveTo(note.filePath() + QStringLiteral(".copy"), false, true));
                    EXPECT_TRUE(note.doc()->isDirty());
                },
                "saved", true},
        EndCase{"Cancel in the save question",
                [](NoteWindowController& note) {
                    EXPECT_FALSE(note.windowShouldClose(nullptr));
                    ASSERT_TRUE(ClickAlertButton(AttachedSheet(note.window()), QStringLiteral("Cancel")));
                },
                "saved", true}));

// The state of a file, without following a link: what shows that nothing
// outside the recovery folder was moved or changed.
struct ItemState {
    QByteArray bytes;
    // The whole st_mode, file type included, so a file replaced by a link of the same name shows
    // as a change.
    unsigned mode;
    uid_t owner;
    bool operator==(const ItemState&) const = default;
};

void PrintTo(const ItemState& s, std::ostream* out) {
    *out << "{" << s.bytes.toStdString() << ", " << std::oct << s.mode << std::dec << ", uid " << s.owner
         << "}";
}

// Looks one level deep: a folder inside is recorded by mode and owner, not by what it holds.
std::map<QString, ItemState> StatesIn(const QString& folder) {
    std::map<QString, ItemState> states;
    const QDir dir(folder);
    // Hidden and System bring in dot files, pipes and broken links, which AllEntries alone leaves
    // out.
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat status = {};
        // lstat describes a link itself. If the call fails, the zeroed struct records mode 0.
        lstat(QFile::encodeName(dir.filePath(name)).constData(), &status);
        // The type is tested first because opening a pipe for reading waits for a writer.
        states[name] = {S_ISREG(status.st_mode) ? ReadFileBytes(dir.filePath(name)) : QByteArray(),
                        unsigned(status.st_mode), status.st_uid};
    }
    return states;
}

// A copy as another program, or another user, would leave it: its files
// written straight into the folder (the contents a link where one is
// given); their names.
QStringList PlantCopy(const QString& folder, const QString& notePath, const QByteArray& text,
                      const QString& contentsLink = {}) {
    const QString identifier = KLRecoveryCopies::newIdentifier();
    RecoveryInfo info;
    info.filePath = notePath;
    info.name = lastPathComponent(notePath);
    info.contentsName = identifier + QStringLiteral(".note");
    info.written = QDateTime::currentDateTimeUtc();
    info.base = StampOfFile(notePath);
    const QString infoName = identifier + QStringLiteral(".recovery");
    WriteFileBytes(folder + u'/' + infoName, EncodeRecoveryInfo(info));
    if (contentsLink.isEmpty()) {
        WriteFileBytes(folder + u'/' + info.contentsName, text);
    } else {
        EXPECT_TRUE(QFile::link(contentsLink, folder + u'/' + info.contentsName));
    }
    return {infoName, info.contentsName};
}

// The notes' folder, beside the one outside the recovery folder.
QString NotesBeside(const QString& outside) {
    return QFileInfo(outside).path();
}

// Needs root. lchown changes the owner of a link itself, not of what it points to. A failed
// assertion ends this helper, and the caller goes on.
void GiveToOtherUser(const QString& path, unsigned mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    ASSERT_EQ(lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup), 0);
}

// Removes the recovery folder and the fresh ones beside it, links as links.
void RemoveRecoveryFolders() {
    for (const QString& folder : PrivateFolderCandidates(KLRecoveryCopies::defaultFolder())) {
        // Taken as a folder, a link would have the files of its target removed; QFile::remove
        // takes away the link alone.
        if (QFileInfo(folder).isSymLink()) {
            QFile::remove(folder);
        } else {
            QDir(folder).removeRecursively();
        }
    }
}

// A state of the recovery folder and what the launch should make of it. folderUsed decides whether
// the copy of a.note's changes must appear: it is false where the folder is a link, belongs to
// another user or is open to others, and true where the folder is fine and something inside it is
// not.
struct FolderStateCase {
    const char* name;
    // Given the recovery folder, which holds the user's copy of a.note's
    // changes, and a folder outside it: makes the state to launch on.
    std::function<void(const QString& recovery, const QString& outside)> make;
    bool needsRoot = false;
    // The folder itself is the user's alone: it is used, and its real copy
    // offered.
    bool folderUsed = true;
    // What the first launch tells, in parts.
    QStringList told = {};
};

void PrintTo(const FolderStateCase& c, std::ostream* out) {
    *out << c.name;
}

// A launch with the recovery folders as a test leaves them, told once.
class RecoveryFolderTest : public RecoveryTest {
  protected:
    void SetUp() override {
        RecoveryTest::SetUp();
        RemoveRecoveryFolders();
    }
    void TearDown() override {
        RecoveryTest::TearDown();
        RemoveRecoveryFolders();
    }

    // Launches, waits for the one notice and answers it.
    QString launchAndTell(const QStringList& paths = {}) {
        AlertAnswerer answerer;
        Launch(*delegate_, paths);
        // EXPECT, not ASSERT: an ASSERT can't be used in a function that returns a value. With no
        // alert the test is marked failed and the result is an empty string.
        EXPECT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000)) << "nothing was told";
        return answerer.alerts().join(u'\n');
    }

    // Stands for the program's next start. Copies and settings already stored stay. The new
    // delegate is built before the assignment destroys the old one.
    void relaunch() {
        CloseAllWindows();
        delegate_ = std::make_unique<NoteAppDelegate>();
    }

    bool anyWindowShows(const QString& text) const {
        const std::vector<Shown> windows = shown();
        return std::any_of(windows.begin(), windows.end(), [&](const Shown& s) { return s.text == text; });
    }
};

class FolderStateTest : public RecoveryFolderTest, public testing::WithParamInterface<FolderStateCase> {};

// Launches twice on the same folder state. The first launch must leave alone what is outside,
// offer the user's copy if the folder is used, and tell what it found; then changes to b.note are
// kept through a signal, and the second launch must bring them back without repeating the news.
TEST_P(FolderStateTest, TheLaunchGoesOnOffersTheUsersOwnCopiesOnlyAndTellsItOnce) {
    const FolderStateCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    const QString a = notePath(QStringLiteral("a.note"));
    const QString b = notePath(QStringLiteral("b.note"));
    WriteFileBytes(a, "saved");
    WriteFileBytes(b, "saved");
    // Stored while the folder is still the user's own; `make` then spoils the folder or adds to
    // it.
    store({"a.note", "changed a"});
    const QString outside = folder_ + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteFileBytes(outside + QStringLiteral("/kept.txt"), "not a copy");
    // A copy that would open in b.note's window if the launch followed a link to this folder.
    PlantCopy(outside, b, "planted");
    c.make(store_.folder(), outside);
    // Read after `make`, so that nothing the case itself prepares can show up as a change.
    const std::map<QString, ItemState> outsideBefore = StatesIn(outside);
    struct stat folderBefore = {};
    lstat(QFile::encodeName(store_.folder()).constData(), &folderBefore);

    const QString first = launchAndTell();

    EXPECT_EQ(anyWindowShows(QStringLiteral("changed a")), c.folderUsed) << first.toStdString();
    EXPECT_FALSE(anyWindowShows(QStringLiteral("planted"))) << "another's copy was offered";
    for (const QString& part : c.told) {
        EXPECT_TRUE(first.contains(part)) << first.toStdString();
    }
    EXPECT_EQ(StatesIn(outside), outsideBefore) << "something outside the folder moved or changed";
    // The changes of a later signal are kept, and come back.
    ASSERT_TRUE(delegate_->openFile(b, true));
    NoteWindowController* note = NoteOfFile(b);
    ASSERT_TRUE(note);
    // The cursor stands at the start of the loaded text, so "saved" becomes "changed saved".
    QTest::keyClicks(note->editor(), "changed ");
    delegate_->terminateWithoutAsking(QStringLiteral("SIGTERM"));
    relaunch();

    const QString second = launchAndTell();

    EXPECT_TRUE(anyWindowShows(QStringLiteral("changed saved"))) << second.toStdString();
    // The first launch's recovered changes were neither saved nor dropped, so they must be offered
    // again.
    EXPECT_EQ(anyWindowShows(QStringLiteral("changed a")), c.folderUsed);
    EXPECT_FALSE(anyWindowShows(QStringLiteral("planted")));
    // What the first launch reported must not come again. "Recovery 3" would mean that the second
    // launch passed over the fresh folder chosen by the first and took another.
    for (const char* news : {"not used", "can't be read", "not kept", "Recovery 3", "not recovery copies"}) {
        EXPECT_FALSE(second.contains(QString::fromLatin1(news))) << "said again: " << second.toStdString();
    }
    EXPECT_EQ(StatesIn(outside), outsideBefore);
    struct stat folderAfter = {};
    lstat(QFile::encodeName(store_.folder()).constData(), &folderAfter);
    EXPECT_EQ(folderAfter.st_mode, folderBefore.st_mode) << "the folder's mode was changed";
    EXPECT_EQ(folderAfter.st_uid, folderBefore.st_uid);
}

// The quotation mark closes the folder name in the notice. Defined above the table because objects
// in one source file are initialised in order, and the table copies it.
const QString kFreshFolder = QStringLiteral("Recovery 2\" from now on");

const FolderStateCase kFolderStates[] = {
    {"a link to a folder holding a file",
     [](const QString& recovery, const QString& outside) {
         // The folder has to go, with the user's copy in it, before a link can take its name.
         QDir(recovery).removeRecursively();
         ASSERT_TRUE(QFile::link(outside, recovery));
     },
     false,
     false,
     {"is not used for unsaved changes", "it is a link", kFreshFolder}},
    {"a folder of another user that anyone may write",
     [](const QString& recovery, const QString& outside) {
         QDir(recovery).removeRecursively();
         ASSERT_TRUE(QDir().mkpath(recovery));
         PlantCopy(recovery, NotesBeside(outside) + QStringLiteral("/b.note"), "planted");
         GiveToOtherUser(recovery, 0777);
     },
     true,
     false,
     {"it belongs to", "not used", kFreshFolder}},
    {"a private folder of another user",
     [](const QString& recovery, const QString&) { GiveToOtherUser(recovery, 0700); },
     true,
     false,
     {"it belongs to", kFreshFolder}},
    {"a folder others may open",
     [](const QString& recovery, const QString&) {
         // The folder still belongs to the user; the read and search bits for others are enough to
         // have it refused, with the user's own copy inside.
         ASSERT_EQ(chmod(QFile::encodeName(recovery).constData(), 0755), 0);
     },
     false,
     false,
     {"others may open it (mode 0755)", kFreshFolder}},
    {"a copy of another user",
     [](const QString& recovery, const QString& outside) {
         for (const QString& name :
              PlantCopy(recovery, NotesBeside(outside) + QStringLiteral("/b.note"), "planted")) {
             // Mode 0644 lets everyone read the files, so the refusal comes from their owner, not
             // from a failed open.
             GiveToOtherUser(recovery + u'/' + name, 0644);
         }
     },
     true,
     true,
     {"can't be read as a recovery copy"}},
    {"a copy that is a link",
     [](const QString& recovery, const QString& outside) {
         PlantCopy(recovery, NotesBeside(outside) + QStringLiteral("/b.note"), {},
                   outside + QStringLiteral("/kept.txt"));
     },
     false,
     true,
     {"can't be read as a recovery copy"}},
    {"a pipe as an info file",
     [](const QString& recovery, const QString&) {
         const QString pipe =
             recovery + u'/' + KLRecoveryCopies::newIdentifier() + QStringLiteral(".recovery");
         // Opening a pipe to read would wait for a writer that never comes, so the launch has to
         // recognise it without hanging.
         ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
     },
     false,
     true,
     {"can't be read as a recovery copy"}},
    {"stray names",
     [](const QString& recovery, const QString&) {
         // Two names hold wildcard characters and would match as patterns if used as name filters.
         // "Unreadable" takes the name of the set-aside folder, which is why the notice tells of
         // "Unreadable 2". The notice lists them by character code: * (42), U (85), [ (91), n
         // (110).
         for (const char* name : {"*.x", "[ab].y", "notes", "Unreadable"}) {
             WriteFileBytes(recovery + u'/' + QString::fromLatin1(name), "stray");
         }
     },
     false,
     true,
     {"\"*.x\", \"Unreadable\", \"[ab].y\" and \"notes\" in the recovery folder are not recovery copies; "
      "they are "
      "kept in \"",
      "Recovery/Unreadable 2\"."}},
};

INSTANTIATE_TEST_SUITE_P(States, FolderStateTest, testing::ValuesIn(kFolderStates));

struct FullFolderCase {
    const char* name;
    int strays;
    // Info files that are pipes: copies that can't be read.
    int unreadable;
    // The first line of the notice. One unreadable copy is enough for the title about unsaved
    // changes; strays alone get the milder one.
    const char* title;
    QStringList told;
};

void PrintTo(const FullFolderCase& c, std::ostream* out) {
    *out << c.name;
}

class FullFolderTest : public RecoveryFolderTest, public testing::WithParamInterface<FullFolderCase> {};

// A recovery folder filled by something else: the notice names a few of its
// files and counts the rest, in a few lines a screen holds, and says what
// they are, never that unsaved changes were lost where none were.
TEST_P(FullFolderTest, TheNoticeNamesAFewAndCountsTheRest) {
    const FullFolderCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(store_.folder()));
    // mkpath leaves the mode to the umask, and a folder that others may open is not used, so the
    // strays would never be looked at.
    ASSERT_EQ(chmod(QFile::encodeName(store_.folder()).constData(), 0700), 0);
    for (int i = 0; i < c.strays; ++i) {
        // Five digits with leading zeros make the sorted order the numeric one, so the names told
        // are 00000 to 00004.
        WriteFileBytes(store_.folder() + QStringLiteral("/stray %1").arg(i, 5, 10, QLatin1Char('0')), "");
    }
    for (int i = 0; i < c.unreadable; ++i) {
        const QString pipe =
            store_.folder() + u'/' + KLRecoveryCopies::newIdentifier() + QStringLiteral(".recovery");
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    }

    const QString told = launchAndTell();

    EXPECT_TRUE(told.startsWith(QLatin1String(c.title) + u'\n')) << told.toStdString();
    for (const QString& part : c.told) {
        EXPECT_TRUE(told.contains(part)) << told.toStdString();
    }
    EXPECT_LT(told.size(), 800) << told.toStdString();
    // The System flag is needed for the pipes to be counted. With 12 strays and 2 pipes the folder
    // must hold 14.
    EXPECT_EQ(QDir(store_.folder() + QStringLiteral("/Unreadable"))
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              c.strays + c.unreadable)
        << "not everything was set aside";
}

// The numbers in the texts follow from five names being told: 3,000 strays leave 2,995 others and
// 12 leave 7. Unreadable files are counted without names, here 40.
INSTANTIATE_TEST_SUITE_P(
    Fillings, FullFolderTest,
    testing::Values(
        FullFolderCase{"OneStray",
                       1,
                       0,
                       "Files that are not recovery copies were set aside.",
                       {"\"stray 00000\" in the recovery folder is not a recovery copy; it is kept in \"",
                        "Recovery/Unreadable\"."}},
        FullFolderCase{
            "ThousandsOfStrays",
            3000,
            0,
            "Files that are not recovery copies were set aside.",
            {"\"stray 00000\", \"stray 00001\", \"stray 00002\", \"stray 00003\", \"stray 00004\" and 2,995 "
             "others in the recovery folder are not recovery copies; they are kept in \""}},
        FullFolderCase{
            "ManyCopiesThatCantBeRead",
            0,
            40,
            "Unsaved changes can't be recovered.",
            {"40 files of the recovery folder can't be read as recovery copies; they are kept in \"",
             "Recovery/Unreadable\"."}},
        FullFolderCase{"Both",
                       12,
                       2,
                       "Unsaved changes can't be recovered.",
                       {"A file of the recovery folder can't be read as a recovery copy",
                        "and 7 others in the recovery folder are not recovery copies"}}),
    [](const testing::TestParamInfo<FullFolderCase>& info) { return std::string(info.param.name); });

// A copy is matched to its file by the file itself: a folder reached
// through a link (a Documents folder that is one) is the same folder.
TEST_F(RecoveryTest, ChangesToAFileReachedThroughALinkOpenInItsWindow) {
    const QString real = folder_ + QStringLiteral("/real");
    const QString link = folder_ + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    // Both directions are tried, since a match by text would fail in each: the copy says
    // Documents/a.note while the session opens real/a.note, and then the other way round.
    for (const bool copySpeltThroughLink : {true, false}) {
        SCOPED_TRACE(copySpeltThroughLink ? "the copy names the link" : "the session names the link");
        const QString copyPath = (copySpeltThroughLink ? link : real) + QStringLiteral("/a.note");
        const QString opened = (copySpeltThroughLink ? real : link) + QStringLiteral("/a.note");
        WriteFileBytes(real + QStringLiteral("/a.note"), "saved");
        RecoveryInfo info;
        info.filePath = copyPath;
        info.name = QStringLiteral("a.note");
        info.written = QDateTime::currentDateTimeUtc();
        info.base = StampOfFile(copyPath);
        ASSERT_TRUE(store_.write(
            KLRecoveryCopies::newIdentifier(), QStringLiteral("note"), info,
            [](const QString& path, KLError*) {
                WriteFileBytes(path, "changed a");
                return true;
            },
            nullptr));
        KLUserDefaults::standard().setValue(QLatin1String(NoteAppDelegate::kReopenKey),
                                            QStringList{KLFileLocator(opened).archive(false)});
        AlertAnswerer answerer;

        Launch(*delegate_);

        ASSERT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000));
        // Two windows would mean that the file opened as saved and the changes apart from it.
        ASSERT_EQ(OpenNotes().size(), 1) << answerer.alerts()[0].toStdString();
        EXPECT_EQ(OpenNotes()[0]->editor()->toPlainText(), QStringLiteral("changed a"));
        EXPECT_FALSE(OpenNotes()[0]->filePath().isEmpty()) << "the changes opened untitled";
        EXPECT_TRUE(answerer.alerts()[0].contains(QStringLiteral("are open again")))
            << answerer.alerts()[0].toStdString();
        EXPECT_FALSE(answerer.alerts()[0].contains(QStringLiteral("changed on disk")));
        // Clears this pass's copy, so that the second pass does not find two.
        OpenNotes()[0]->doc()->dropRecoveryCopy();
        CloseAllWindows();
        delegate_ = std::make_unique<NoteAppDelegate>();
    }
}

// A window answered Don't Save while the quit asks about another: a signal
// then ends the quit, and the dropped changes are not kept.
TEST_F(RecoveryTest, ChangesAnsweredDontSaveAreNotKeptWhenASignalEndsTheQuit) {
    Launch(*delegate_);
    QList<NoteWindowController*> notes;
    for (const char* name : {"a.note", "b.note"}) {
        const QString path = notePath(QString::fromLatin1(name));
        WriteFileBytes(path, "saved");
        ASSERT_TRUE(delegate_->openFile(path, true));
        notes.append(NoteOfFile(path));
        ASSERT_TRUE(notes.last());
        QTest::keyClicks(notes.last()->editor(), "changed ");
    }
    delegate_->terminate();
    // Finds the window whose save question is open. The test does not rely on which window the
    // quit asks about first.
    const auto asked = [&]() -> NoteWindowController* {
        for (NoteWindowController* note : notes) {
            if (AttachedSheet(note->window())) {
                return note;
            }
        }
        return nullptr;
    };
    NoteWindowController* dropped = asked();
    ASSERT_TRUE(dropped) << "no save question";
    ASSERT_TRUE(ClickAlertButton(AttachedSheet(dropped->window()), QStringLiteral("Don't Save")));
    // The second question comes after the first sheet has closed, hence the wait for a sheet on
    // another window.
    ASSERT_TRUE(Eventually([&] { return asked() && asked() != dropped; })) << "no second question";
    const QString keptPath = asked()->filePath();

    // The second question is still unanswered here, so its changes are the ones to be kept.
    delegate_->terminateWithoutAsking(QStringLiteral("SIGTERM"));

    const QList<RecoveryCopy> copies = store_.list().copies;
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].info.filePath, keptPath) << "the changes answered Don't Save were kept";
}

QStringList& LoggedLines() {
    static QStringList lines;
    return lines;
}

void KeepLogLine(const QString& message) {
    LoggedLines().append(message);
}

// A fresh launch once the windows are closed, and what it logged: a notice
// is logged as the launch decides to show it.
QString LoggedByARelaunch(std::unique_ptr<NoteAppDelegate>& delegate) {
    CloseAllWindows();
    delegate = std::make_unique<NoteAppDelegate>();
    const LogSink previous = SetLogSink(KeepLogLine);
    LoggedLines().clear();
    Launch(*delegate);
    SetLogSink(previous);
    return LoggedLines().join(u' ');
}

// The window of a note whose field being edited can't go in.
class NoteWithRefusedField : public NoteWindowController {
  public:
    QString commitEditingWithoutAsking() override {
        return QStringLiteral("\"zz\" in the Date column (Invalid date)");
    }
};

// What was being typed and could not go in at the signal is named at the
// next launch, also for a document without other changes; told once.
TEST_F(RecoveryTest, WhatWasLeftOutAtTheSignalIsToldAtTheNextLaunch) {
    for (const bool otherChanges : {true, false}) {
        SCOPED_TRACE(otherChanges ? "with other changes" : "without other changes");
        const QString a = notePath(QStringLiteral("a.note"));
        WriteFileBytes(a, "saved");
        Launch(*delegate_);
        // Made by hand, because the delegate's own open functions create a plain
        // NoteWindowController.
        auto* note = new NoteWithRefusedField;
        ASSERT_TRUE(note->doc()->loadNativeFile(a));
        note->window()->show();
        if (otherChanges) {
            QTest::keyClicks(note->editor(), "changed ");
        }
        delegate_->terminateWithoutAsking(QStringLiteral("SIGTERM"));
        CloseAllWindows();
        delegate_ = std::make_unique<NoteAppDelegate>();
        AlertAnswerer answerer;

        Launch(*delegate_);

        ASSERT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000));
        const QString told = answerer.alerts()[0];
        EXPECT_TRUE(told.contains(QStringLiteral(
            "What was being typed in \"a.note\" was not kept: \"zz\" in the Date column (Invalid date).")))
            << told.toStdString();
        EXPECT_EQ(told.startsWith(QStringLiteral("Unsaved changes were recovered.")), otherChanges)
            << told.toStdString();
        // The refused field leaves no copy behind: 1 is the typed "changed ", 0 is the pass
        // without it.
        EXPECT_EQ(store_.list().copies.size(), otherChanges ? 1 : 0) << "only the changes' copy stays";
        // With the copy gone, the relaunch below has nothing to recover, and the second pass
        // starts without one.
        for (NoteWindowController* open : OpenNotes()) {
            open->doc()->dropRecoveryCopy();
        }
        EXPECT_FALSE(LoggedByARelaunch(delegate_).contains(QStringLiteral("not kept"))) << "told again";
        CloseAllWindows();
        delegate_ = std::make_unique<NoteAppDelegate>();
    }
}

// A disk with room for a few bytes but not for the changes: the copy can't
// be written at the signal, and the next launch says the changes were lost
// and why, once, instead of opening the file as if nothing had happened.
TEST_F(RecoveryTest, ChangesTheDiskCouldNotTakeAtTheSignalAreToldAsLost) {
    const QString a = notePath(QStringLiteral("a.note"));
    WriteFileBytes(a, "saved");
    Launch(*delegate_);
    ASSERT_TRUE(delegate_->openFile(a, true));
    NoteWindowController* note = NoteOfFile(a);
    ASSERT_TRUE(note);
    // 262,144 characters of one byte each, four times the limit of 65,536 bytes set below: the
    // changes can't fit, while a short note about the loss can.
    note->editor()->insertPlainText(QString(256 * 1024, u'x'));
    ASSERT_TRUE(note->doc()->isDirty());
    {
        // The limit ends with this block, so the relaunch can write again.
        const FileSizeLimit full(64 * 1024);
        delegate_->terminateWithoutAsking(QStringLiteral("SIGTERM"));
    }
    CloseAllWindows();
    delegate_ = std::make_unique<NoteAppDelegate>();
    KLUserDefaults::standard().setValue(QLatin1String(NoteAppDelegate::kReopenKey),
                                        QStringList{KLFileLocator(a).archive(false)});
    AlertAnswerer answerer;

    Launch(*delegate_);

    ASSERT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000));
    const QString told = answerer.alerts()[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("Unsaved changes can't be recovered."))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("The changes to \"a.note\" that were not saved when ")))
        << told.toStdString();
    // EFBIG is the error for writing past a file size limit, so the reason told is the system's
    // own.
    EXPECT_TRUE(
        told.contains(QStringLiteral(" could not be kept: %1.").arg(QString::fromLocal8Bit(strerror(EFBIG)))))
        << told.toStdString();
    EXPECT_TRUE(store_.list().copies.isEmpty()) << "the note stays to be told again";
    EXPECT_EQ(ReadFileBytes(a), QByteArray("saved"));
    EXPECT_FALSE(LoggedByARelaunch(delegate_).contains(QStringLiteral("could not be kept"))) << "told again";
}

}  // namespace
}  // namespace testing_support
