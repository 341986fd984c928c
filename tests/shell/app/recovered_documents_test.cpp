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
#include "platform/settings/user_defaults.h"
#include "shell/windows/application_windows.h"
#include "tests/shell/app/document_app_test_support.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/event_waits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

namespace testing_support {
namespace {

// One copy: the note it belongs to ("" for an untitled one), its text, and
// how it was left.
struct StoredCopy {
    const char* note;
    const char* text;
    bool fileChangedSince = false;
    bool damaged = false;
    int secondsAgo = 60;
};

// One window after the launch: its file ("" for untitled), text and dirty
// state.
struct Shown {
    QString note;
    QString text;
    bool dirty;
    bool operator==(const Shown&) const = default;
};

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
    qsizetype setAside = 0;
};

void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.name;
}

class RecoveryTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = QFileInfo(dir_.path()).canonicalFilePath();
        QDir(store_.folder()).removeRecursively();
        delegate_ = std::make_unique<NoteAppDelegate>();
    }

    void TearDown() override {
        CloseAllWindows();
        delegate_.reset();
        QDir(store_.folder()).removeRecursively();
        KLUserDefaults::standard().remove(QLatin1String(NoteAppDelegate::kReopenKey));
    }

    QString notePath(const QString& name) const { return name.isEmpty() ? QString() : folder_ + u'/' + name; }

    void store(const StoredCopy& copy) {
        const QString file = notePath(QString::fromUtf8(copy.note));
        RecoveryInfo info;
        info.filePath = file;
        info.name = file.isEmpty() ? QStringLiteral("Untitled") : lastPathComponent(file);
        info.written = QDateTime::currentDateTimeUtc().addSecs(-copy.secondsAgo);
        info.base = StampOfFile(file);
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
    }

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
    EXPECT_EQ(store_.list().copies.size(), c.copiesLeft)
        << "a copy stays until its changes are saved or dropped";
    EXPECT_EQ(QDir(store_.setAsideFolder()).entryList(QDir::Files).size(), c.setAside);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(ReadFileBytes(notePath(name)), bytes) << name.toStdString() << " was written";
    }
}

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
     {"in an untitled window of their own", "the file changed on disk after the changes began"},
     1},
    {"two copies of one file",
     {"a.note"},
     {{"a.note", "older", false, false, 300}, {"a.note", "newer", false, false, 60}},
     {{"", "older", true}, {"a.note", "newer", true}},
     {"\"a.note\""},
     2},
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
        AlertAnswerer answerer;
        Launch(*delegate_, {notePath(QStringLiteral("a.note"))});
        ASSERT_TRUE(Eventually([&] { return !answerer.alerts().isEmpty(); }, 10000));
    }
    NoteWindowController* note = NoteOfFile(notePath(QStringLiteral("a.note")));
    ASSERT_TRUE(note);
    ASSERT_EQ(note->editor()->toPlainText(), QStringLiteral("changed a"));

    c.act(*note);

    EXPECT_EQ(ReadFileBytes(notePath(QStringLiteral("a.note"))), c.fileAfter);
    EXPECT_EQ(store_.list().copies.size(), c.copyKept ? 1 : 0);
}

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
                    EXPECT_FALSE(note.windowShouldClose(nullptr));
                    ASSERT_TRUE(ClickAlertButton(AttachedSheet(note.window()), QStringLiteral("Don't Save")));
                },
                "saved", false},
        EndCase{"Save a Copy",
                [](NoteWindowController& note) {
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

}  // namespace
}  // namespace testing_support
