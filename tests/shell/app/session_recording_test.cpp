// The session (the open files, front window first, and their tab groups) is
// kept in the settings file as windows open, close, come forward, get a file
// or join a group, so that a process killed at any moment reopens what was
// open; a quit that can't ask (a signal) keeps it too, keeps the unsaved
// changes for the next launch, names their documents in the log, and asks
// nothing.
#include "shell/app/document_app_delegate.h"

#include "foundation/files/file_locator.h"
#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_tabbing.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/services/alert_controller.h"
#include "shell/windows/application_windows.h"
#include "tests/shell/app/document_app_test_support.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>
#include <vector>

namespace testing_support {
namespace {

const QString kReopenKey = QString::fromLatin1(NoteAppDelegate::kReopenKey);

// The file names of the reopen list as another process reads it from the file.
QStringList StoredReopenList() {
    KLUserDefaults reread(KLUserDefaults::standard().domain());
    QStringList names;
    for (const QString& archive : reread.stringList(kReopenKey)) {
        std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithArchive(archive);
        names << (locator ? lastPathComponent(locator->path()) : QStringLiteral("?"));
    }
    return names;
}

// The file names of each stored tab group, in tab order.
QList<QStringList> StoredGroups() {
    KLUserDefaults reread(KLUserDefaults::standard().domain());
    QList<QStringList> groups;
    for (const QVariant& value : reread.array(QLatin1String(kWindowTabsKey))) {
        QStringList names;
        for (const QString& path : value.toMap().value(QStringLiteral("paths")).toStringList()) {
            names << lastPathComponent(path);
        }
        groups << names;
    }
    return groups;
}

QStringList& LoggedLines() {
    static QStringList lines;
    return lines;
}

void KeepLogLine(const QString& message) {
    LoggedLines().append(message);
}

class SessionTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = QFileInfo(dir_.path()).canonicalFilePath();
        KLUserDefaults::standard().remove(kReopenKey);
        KLUserDefaults::standard().remove(QLatin1String(kWindowTabsKey));
        KLUserDefaults::standard().sync();
        delegate_ = std::make_unique<NoteAppDelegate>();
        LoggedLines().clear();
        previousSink_ = SetLogSink(KeepLogLine);
    }

    void TearDown() override {
        SetLogSink(previousSink_);
        CloseAllWindows();
        delegate_.reset();
        // A later launch must find no copy of these changes.
        QDir(KLRecoveryCopies::defaultFolder()).removeRecursively();
    }

    QString note(const QString& name) const {
        const QString path = folder_ + QLatin1Char('/') + name;
        WriteFileBytes(path, "text");
        return path;
    }

    // The launch's untitled window goes once the first file has opened:
    // closing the last window would quit.
    void launch() {
        Launch(*delegate_);
        launchUntitled_ = OpenNotes().value(0);
    }

    NoteWindowController* open(const QString& name) {
        const QString path = note(name);
        EXPECT_TRUE(delegate_->openFile(path, true));
        NoteWindowController* opened = NoteOfFile(path);
        EXPECT_TRUE(opened);
        if (launchUntitled_) {
            launchUntitled_->closeWindow();
            ProcessDeletions();
        }
        if (opened) {
            EXPECT_TRUE(BecomesEqual([] { return QApplication::activeWindow(); },
                                     static_cast<QWidget*>(opened->window())));
        }
        return opened;
    }

    NoteWindowController* noteNamed(const QString& name) const { return NoteOfFile(folder_ + u'/' + name); }

    QTemporaryDir dir_;
    QString folder_;
    std::unique_ptr<NoteAppDelegate> delegate_;
    LogSink previousSink_ = nullptr;
    QPointer<NoteWindowController> launchUntitled_;
};

// What is done to the windows of a running application, one step at a time.
struct Step {
    enum Kind { Open, Forward, Close, OpenUntitledAndSaveAs, TabInto };
    Kind kind;
    const char* name;
    const char* host = "";  // TabInto: the window whose group it joins
};

struct SessionCase {
    const char* name;
    std::vector<Step> steps;
    // The session another process would find, front first.
    QStringList reopened;
    QList<QStringList> groups;
};

void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << c.name;
}

const SessionCase kSessionCases[] = {
    {"windows opened, the last in front",
     {{Step::Open, "a.note"}, {Step::Open, "b.note"}},
     {"b.note", "a.note"},
     {{"a.note"}, {"b.note"}}},
    {"an older window brought forward",
     {{Step::Open, "a.note"}, {Step::Open, "b.note"}, {Step::Forward, "a.note"}},
     {"a.note", "b.note"},
     {{"b.note"}, {"a.note"}}},
    {"a window closed",
     {{Step::Open, "a.note"}, {Step::Open, "b.note"}, {Step::Open, "c.note"}, {Step::Close, "b.note"}},
     {"c.note", "a.note"},
     {{"a.note"}, {"c.note"}}},
    {"an untitled window saved under a name",
     {{Step::Open, "a.note"}, {Step::OpenUntitledAndSaveAs, "named.note"}},
     {"named.note", "a.note"},
     {{"a.note"}, {"named.note"}}},
    {"two windows made tabs of one group",
     {{Step::Open, "a.note"},
      {Step::Open, "b.note"},
      {Step::Open, "c.note"},
      {Step::TabInto, "c.note", "a.note"}},
     {"c.note", "b.note", "a.note"},
     {{"a.note", "c.note"}, {"b.note"}}},
};

class SessionRecordingTest : public SessionTest, public testing::WithParamInterface<SessionCase> {};

TEST_P(SessionRecordingTest, TheFileHoldsWhatIsOpenWithoutAQuit) {
    launch();
    for (const Step& step : GetParam().steps) {
        const QString name = QString::fromLatin1(step.name);
        switch (step.kind) {
            case Step::Open:
                open(name);
                break;
            case Step::Forward:
                window_tabbing::makeKeyAndOrderFront(noteNamed(name)->window());
                break;
            case Step::Close:
                noteNamed(name)->window()->close();
                ProcessDeletions();
                break;
            case Step::OpenUntitledAndSaveAs: {
                ASSERT_TRUE(delegate_->applicationOpenUntitledFile());
                NoteWindowController* untitled = OpenNotes().last();
                ASSERT_TRUE(untitled->filePath().isEmpty());
                ASSERT_TRUE(untitled->doc()->saveTo(folder_ + u'/' + name, false, false));
                break;
            }
            case Step::TabInto:
                window_tabbing::addTabbedWindow(noteNamed(QString::fromLatin1(step.host))->window(),
                                                noteNamed(name)->window(), window_tabbing::Placement::Above);
                break;
        }
    }

    EXPECT_TRUE(BecomesEqual(StoredReopenList, GetParam().reopened));
    EXPECT_TRUE(BecomesEqual(StoredGroups, GetParam().groups));
    EXPECT_EQ(delegate_->terminations, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, SessionRecordingTest, testing::ValuesIn(kSessionCases));

TEST_F(SessionTest, AFinishedLaunchKeepsTheFilesItOpened) {
    const QString kept = note("kept.note");
    const QString gone = note("gone.note");
    KLUserDefaults::standard().setValue(
        kReopenKey, QStringList({KLFileLocator(kept).archive(false), KLFileLocator(gone).archive(false)}));
    KLUserDefaults::standard().sync();
    QFile::remove(gone);

    Launch(*delegate_);

    EXPECT_EQ(StoredReopenList(), QStringList({"kept.note"}));
}

// A quit that can't ask.

struct ForcedQuitCase {
    const char* name;
    std::vector<int> changed;
    // A quit walk has asked its first question when the signal comes.
    bool walkAsking;
};

void PrintTo(const ForcedQuitCase& c, std::ostream* out) {
    *out << c.name;
}

const ForcedQuitCase kForcedQuitCases[] = {
    {"nothing changed", {}, false},
    {"the middle window changed", {1}, false},
    {"two windows changed", {0, 2}, false},
    {"during a quit's save question", {0, 2}, true},
};

class ForcedQuitTest : public SessionTest, public testing::WithParamInterface<ForcedQuitCase> {};

TEST_P(ForcedQuitTest, KeepsTheSessionNamesTheLostChangesAndAsksNothing) {
    const ForcedQuitCase& c = GetParam();
    launch();
    const QStringList names{"a.note", "b.note", "c.note"};
    QList<NoteWindowController*> notes;
    for (const QString& name : names) {
        notes << open(name);
    }
    for (int index : c.changed) {
        QTest::keyClicks(notes[index]->editor(), "changed ");
    }
    if (c.walkAsking) {
        delegate_->terminate();
        ASSERT_TRUE(AttachedSheet(notes[2]->window()));
    }
    delegate_->hooks.clear();
    LoggedLines().clear();

    delegate_->terminateWithoutAsking(QStringLiteral("SIGTERM"));

    EXPECT_EQ(delegate_->terminations, 1);
    EXPECT_FALSE(delegate_->hooks.contains("normalize")) << "ending an edit may ask";
    EXPECT_TRUE(delegate_->hooks.contains("prepareToQuit"));
    EXPECT_EQ(StoredReopenList(), QStringList({"c.note", "b.note", "a.note"}));
    // Nothing closed, nothing asked beyond what was up, nothing saved.
    EXPECT_EQ(OpenNotes().size(), names.size());
    EXPECT_EQ(AttachedSheet(notes[2]->window()) != nullptr, c.walkAsking);
    QStringList expectedLog;
    for (int index : c.changed) {
        expectedLog
            << QStringLiteral(
                   "Quit on SIGTERM without asking: the changes to \"%1\" were not saved; they are kept "
                   "for the next launch in \"%2\".")
                   .arg(notes[index]->filePath(), KLRecoveryCopies::defaultFolder());
    }
    if (c.changed.empty()) {
        expectedLog << QStringLiteral("Quit on SIGTERM without asking; no document had unsaved changes.");
    }
    EXPECT_EQ(LoggedLines(), expectedLog);
    for (const QString& name : names) {
        EXPECT_EQ(ReadFileBytes(folder_ + u'/' + name), QByteArray("text")) << name.toStdString();
    }
    QStringList kept;
    for (const RecoveryCopy& copy : KLRecoveryCopies().list().copies) {
        EXPECT_EQ(ReadFileBytes(copy.contentsPath), QByteArray("changed text"));
        kept << lastPathComponent(copy.info.filePath);
    }
    QStringList changedNames;
    for (int index : c.changed) {
        changedNames << names[index];
    }
    kept.sort();
    EXPECT_EQ(kept, changedNames) << "the changes are kept for the next launch";

    // A second signal, or a late recording, changes nothing more.
    delegate_->terminateWithoutAsking(QStringLiteral("SIGINT"));
    notes[1]->closeWindow();
    ProcessDeletions();
    EXPECT_EQ(delegate_->terminations, 1);
    EXPECT_EQ(StoredReopenList(), QStringList({"c.note", "b.note", "a.note"}));
}

INSTANTIATE_TEST_SUITE_P(Windows, ForcedQuitTest, testing::ValuesIn(kForcedQuitCases));

TEST_F(SessionTest, AQuitThatCannotAskWhileLaunchingKeepsTheLastSession) {
    const QString last = note("last.note");
    KLUserDefaults::standard().setValue(kReopenKey, QStringList({KLFileLocator(last).archive(false)}));
    KLUserDefaults::standard().sync();
    delegate_->applicationWillFinishLaunching();

    delegate_->terminateWithoutAsking(QStringLiteral("SIGHUP"));

    EXPECT_EQ(delegate_->terminations, 1);
    EXPECT_FALSE(delegate_->hooks.contains("prepareToQuit")) << "the preferences were never loaded";
    EXPECT_EQ(StoredReopenList(), QStringList({"last.note"}));
    EXPECT_EQ(LoggedLines(),
              QStringList({"Quit on SIGHUP without asking; no document had unsaved changes."}));
}

}  // namespace
}  // namespace testing_support
