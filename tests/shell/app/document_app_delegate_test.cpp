/*
 * Drives a document application's delegate through launching, opening, closing, quitting and
 * printing, and checks the windows, files and stored settings that result. The fixture gives each
 * test its own folder and a new delegate, whose list of hooks records the callbacks in the order
 * they came. Tests act as the user would, with typed keys, menu items and clicks on the buttons of
 * attached sheets. User defaults, recent documents, subsystem services and open windows are shared
 * by the whole process, so set-up and tear-down reset them between tests. Windows become active
 * only as events are handled, so tests wait for that before they rely on which window is in front.
 */
#include "shell/app/document_app_delegate.h"
#include "tests/support/event_waits.h"

#include "foundation/files/file_helpers.h"
#include "foundation/files/file_locator.h"
#include "platform/base/linux_paths.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/keys/menu_mnemonics.h"
#include "platform/lifecycle/open_request_server.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_order.h"
#include "platform/windows/window_tabbing.h"
#include "shell/app/document_application.h"
#include "shell/app/subsystem_services.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/recent_documents.h"
#include "shell/services/alert_controller.h"
#include "shell/windows/application_windows.h"
#include "tests/shell/app/document_app_test_support.h"
#include "tests/shell/documents/document_test_support.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ostream>
#include <vector>

namespace testing_support {
namespace {

// Null when the attached sheet is of another kind, such as a file or print dialog, so a test can
// tell a question from a panel.
KLAlertController* QuestionOn(QWidget* window) {
    return qobject_cast<KLAlertController*>(AttachedSheet(window));
}

// Looks through the windows of the whole application, not one document, which is how the quit
// tests show that only one question is up at a time.
int VisibleAlertCount() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<KLAlertController*>(window) && window->isVisible()) {
            ++count;
        }
    }
    return count;
}

// Searches breadth first: the items of a submenu go to the end of the list, so a shallower item is
// found before a deeper one with the same action. Gives null when the window has no menu bar or no
// item has the action. An item is found without its menu being open, and also when it is disabled.
QAction* MenuItem(QMainWindow* window, const QString& action) {
    QMenuBar* bar = menu_bar_factory::menuBarOf(window);
    if (!bar) {
        return nullptr;
    }
    QList<QAction*> pending = bar->actions();
    while (!pending.isEmpty()) {
        QAction* item = pending.takeFirst();
        if (menu_bar_factory::actionOf(item) == action) {
            return item;
        }
        if (item->menu()) {
            pending.append(item->menu()->actions());
        }
    }
    return nullptr;
}

// A failed wait is recorded as a failure but returns only from this helper; the calling test runs
// on.
void BringForward(QMainWindow* window) {
    window_tabbing::makeKeyAndOrderFront(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Types in front of what the note holds, so "changed " typed into a file of "text" gives "changed
// text", which the tests later look for on disk.
void Type(NoteWindowController* note, const QString& text) {
    note->editor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(note->editor(), text);
}

// Every test starts with no reopen list, no tab setting and no recent files, and with a delegate
// that has not launched yet. A test stores what it needs and then calls Launch or openNotes
// itself.
class DocumentAppTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Tests build paths from this folder and compare them as text with those the application
        // reports, so symbolic links in the temporary path are resolved first.
        folder_ = QFileInfo(dir_.path()).canonicalFilePath();
        // The defaults outlive a single test, and a list left by the last quit would open files in
        // the next launch.
        KLUserDefaults::standard().remove(QString::fromLatin1(NoteAppDelegate::kReopenKey));
        KLUserDefaults::standard().remove(QStringLiteral("hm.kl.windowTabs"));
        KLRecentDocuments::sharedInstance().clear();
        delegate_ = std::make_unique<NoteAppDelegate>();
    }

    void TearDown() override {
        CloseAllWindows();
        delegate_.reset();
        // Tests put closures here that capture the fixture; left in place, they would point to a
        // destroyed object when the next test launches.
        SubsystemServices() = {};
        // One test makes the temporary folder the current one. Leaving it here keeps the process
        // from standing in a folder that is about to be removed.
        QDir::setCurrent(QDir::homePath());
    }

    // Writes the file and gives its full path. The default content is the "text" that tests expect
    // back when nothing was saved.
    QString note(const QString& name, const QByteArray& text = "text") const {
        const QString path = folder_ + QLatin1Char('/') + name;
        WriteFileBytes(path, text);
        return path;
    }

    static QString archive(const QString& path) { return KLFileLocator(path).archive(false); }

    // Stores the list as an earlier session would have left it, so it must run before Launch.
    // Tests about missing files delete them afterwards, so that each archive is made while its
    // file exists.
    void storeReopenList(const QStringList& paths) const {
        QStringList archives;
        for (const QString& path : paths) {
            archives << archive(path);
        }
        KLUserDefaults::standard().setValue(QString::fromLatin1(NoteAppDelegate::kReopenKey), archives);
    }

    QStringList reopenList() const {
        return ReopenListNames(QString::fromLatin1(NoteAppDelegate::kReopenKey));
    }
    // Asks for the key itself, which tells a removed list from a stored empty one.
    bool hasReopenKey() const {
        return KLUserDefaults::standard().contains(QString::fromLatin1(NoteAppDelegate::kReopenKey));
    }

    // Matches by prefix: "openFile" gives only the files, while "open" gives files and untitled
    // windows together, so one comparison also shows that nothing else was opened.
    QStringList hooksNamed(const QString& prefix) const {
        QStringList named;
        for (const QString& hook : delegate_->hooks) {
            if (hook.startsWith(prefix)) {
                named << hook;
            }
        }
        return named;
    }

    // Launches with the files open instead of the untitled window, the
    // last one in front.
    QList<NoteWindowController*> openNotes(const QStringList& names) {
        Launch(*delegate_);
        // Taken before the files open, while the first window is still the untitled one; value(0)
        // gives null if the launch opened none.
        NoteWindowController* untitled = OpenNotes().value(0);
        QList<NoteWindowController*> notes;
        for (const QString& name : names) {
            const QString path = note(name);
            EXPECT_TRUE(delegate_->openFile(path, true));
            notes << NoteOfFile(path);
            // Lets the events of the new window run first, so that a late one does not change
            // which window is in front after the next step.
            QCoreApplication::processEvents();
            BringForward(notes.last()->window());
        }
        // Closed only after the files are open, since closing the last document window runs the
        // quit sequence.
        if (untitled) {
            untitled->closeWindow();
        }
        ProcessDeletions();
        // Drops the hooks of the launch and the opening, so a test sees only what its own steps
        // cause.
        delegate_->hooks.clear();
        return notes;
    }

    QTemporaryDir dir_;
    QString folder_;
    // Held by pointer so that a test can replace it and play the next launch of the program with
    // the same stored settings.
    std::unique_ptr<NoteAppDelegate> delegate_;
};

// Launching.

TEST_F(DocumentAppTest, LaunchCallsTheHooksInTheirOrder) {
    const QString reopened = note("reopened.note");
    const QString queued = note("queued.note");
    storeReopenList({reopened});
    SubsystemServices().setUpTextEngine = [this] {
        delegate_->hooks << "textEngine";
        return true;
    };
    SubsystemServices().startUpdateAutoCheck = [this] { delegate_->hooks << "updateCheck"; };
    SubsystemServices().startNewsAutoCheck = [this] { delegate_->hooks << "newsCheck"; };

    Launch(*delegate_, {queued});

    // The reopened file comes before the one asked for, and the services start their checks only
    // after both have opened. The reopen key is asked for twice: once to read the old list and
    // once to store the new one.
    EXPECT_EQ(delegate_->hooks,
              QStringList({"preliminaryInit", "shouldOpenAfterLaunch:queued.note", "reopenFilesKey",
                           "textEngine", "initOnLaunch", "openFile:reopened.note", "openFile:queued.note",
                           "updateCheck", "newsCheck", "initAfterLaunch",
                           // The session is kept as soon as its files have opened.
                           "saveWorkspace", "reopenFilesKey"}));
    EXPECT_EQ(OpenNotes().size(), 2);
    EXPECT_FALSE(delegate_->launching());
    // The queue is empty again, so a request that came during the launch is not opened a second
    // time.
    EXPECT_TRUE(delegate_->openFilePaths().isEmpty());
}

// Also shows that a window without a file gets the full menu bar, with its items in place before a
// menu is opened.
TEST_F(DocumentAppTest, NothingToOpenGivesOneUntitledWindowWithTheMenuBar) {
    Launch(*delegate_);

    ASSERT_EQ(OpenNotes().size(), 1);
    EXPECT_EQ(hooksNamed("openUntitled"), QStringList({"openUntitled"}));
    QMainWindow* window = OpenNotes().first()->window();
    ASSERT_TRUE(menu_bar_factory::menuBarOf(window));
    EXPECT_TRUE(window->menuBar()->findChild<QAction*>(QStringLiteral("undoEdit")));
    EXPECT_TRUE(MenuItem(window, QStringLiteral("terminate")));
    EXPECT_TRUE(MenuItem(window, QStringLiteral("emailLogs")));
}

// The keys held while the program launches, and whether the stored list is still opened.
struct ModifierCase {
    Qt::KeyboardModifiers held;
    bool reopens;
};

class LaunchModifierTest : public DocumentAppTest, public testing::WithParamInterface<ModifierCase> {};

TEST_P(LaunchModifierTest, AllOfControlOptionAndCommandSkipTheReopenList) {
    storeReopenList({note("reopened.note")});
    const QString asked = note("asked.note");
    // The key goes to the native window rather than to the widget. Events sent that way pass
    // through Qt's window-system input, which updates the modifiers the application reports as
    // held.
    QWidget keyboard;
    keyboard.show();
    QTest::keyPress(keyboard.windowHandle(), Qt::Key_Shift, GetParam().held);

    Launch(*delegate_, {asked});
    // Released without modifiers, which clears the held state; otherwise later launches in this
    // process would still see the keys as down.
    QTest::keyRelease(keyboard.windowHandle(), Qt::Key_Shift, Qt::NoModifier);

    // The keys affect only the reopen list; the file asked for opens in every case.
    EXPECT_EQ(NoteOfFile(folder_ + "/reopened.note") != nullptr, GetParam().reopens);
    EXPECT_TRUE(NoteOfFile(asked));
}

// Only the three keys together skip the list. With two of them, or none, it opens as usual.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, LaunchModifierTest,
    testing::Values(ModifierCase{Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, false},
                    ModifierCase{Qt::ControlModifier | Qt::AltModifier, true},
                    ModifierCase{Qt::AltModifier | Qt::MetaModifier, true}, ModifierCase{{}, true}));

TEST_F(DocumentAppTest, SkippedReopenListWithNothingAskedGivesAnUntitledWindow) {
    storeReopenList({note("reopened.note")});
    QWidget keyboard;
    keyboard.show();
    QTest::keyPress(keyboard.windowHandle(), Qt::Key_Shift,
                    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    Launch(*delegate_);
    QTest::keyRelease(keyboard.windowHandle(), Qt::Key_Shift, Qt::NoModifier);

    // The prefix covers files too, so this one entry shows that the stored file was skipped and
    // not merely closed again.
    EXPECT_EQ(hooksNamed("open"), QStringList({"openUntitled"}));
}

TEST_F(DocumentAppTest, RequestDuringLaunchOpensAfterTheReopenListAndComesForwardLast) {
    const QString reopened = note("reopened.note");
    const QString queued = note("queued.note");
    storeReopenList({reopened});
    // The two halves of the launch are called by hand so that the request falls between them, as
    // it does when the desktop sends a file early.
    delegate_->applicationWillFinishLaunching();
    // Answered as handled although the file is only queued; it opens in the second half, after the
    // stored list.
    EXPECT_TRUE(delegate_->applicationOpenFile(queued));
    EXPECT_EQ(delegate_->openFilePaths(), QStringList({queued}));
    EXPECT_TRUE(OpenNotes().isEmpty());

    delegate_->applicationDidFinishLaunching();

    EXPECT_EQ(hooksNamed("openFile"), QStringList({"openFile:reopened.note", "openFile:queued.note"}));
    // The reopened window comes forward at once, the queued one a moment later.
    ASSERT_TRUE(
        BecomesEqual([&] { return QApplication::activeWindow(); }, NoteOfFile(reopened)->window(), 500));
    ASSERT_TRUE(
        BecomesEqual([&] { return QApplication::activeWindow(); }, NoteOfFile(queued)->window(), 3000));
}

TEST_F(DocumentAppTest, RequestRefusedDuringLaunchIsDroppedButAnsweredAsHandled) {
    delegate_->refuseQueuing = true;
    delegate_->applicationWillFinishLaunching();
    // The caller is told the request was handled, yet nothing is queued, so the launch ends with
    // an untitled window as if no file had been asked for.
    EXPECT_TRUE(delegate_->applicationOpenFile(note("refused.note")));
    EXPECT_TRUE(delegate_->openFilePaths().isEmpty());
    // No untitled window is given while the launch is under way; the launch decides about that
    // itself at its end.
    EXPECT_FALSE(delegate_->applicationOpenUntitledFile());

    delegate_->applicationDidFinishLaunching();

    EXPECT_EQ(hooksNamed("open"), QStringList({"openUntitled"}));
}

TEST_F(DocumentAppTest, ReopenListOfDeletedTrashedAndDamagedFilesGivesAnUntitledWindow) {
    const QString deleted = note("deleted.note");
    const QString trash = linux_paths::TrashFilesFolder();
    ASSERT_TRUE(QDir().mkpath(trash));
    WriteFileBytes(trash + "/trashed.note", "text");
    const QString damaged = note("damaged.note", "damaged beyond reading");
    storeReopenList({deleted, trash + "/trashed.note", damaged});
    // Removed after its archive was stored, so the list names a file that once existed.
    QFile::remove(deleted);

    Launch(*delegate_);

    // Only the damaged file gets as far as the open hook; the deleted and the trashed one are
    // passed over before it. As no window came of the list, the untitled one opens.
    EXPECT_EQ(hooksNamed("open"), QStringList({"openFile:damaged.note", "openUntitled"}));
    EXPECT_EQ(OpenNotes().size(), 1);
}

// The list is stored but the delegate offers no key for it, so it is not looked up.
TEST_F(DocumentAppTest, WithoutAReopenKeyNothingIsReopened) {
    storeReopenList({note("reopened.note")});
    delegate_->useReopenKey = false;

    Launch(*delegate_);

    EXPECT_FALSE(delegate_->filesToReopen().isValid());
    EXPECT_EQ(hooksNamed("open"), QStringList({"openUntitled"}));
}

// Opening.

TEST_F(DocumentAppTest, OneFileOpensInOneWindowHoweverItIsNamed) {
    Launch(*delegate_);
    const QString path = note("one.note");
    ASSERT_TRUE(QDir(folder_).mkdir("sub"));
    ASSERT_TRUE(QFile::link(path, folder_ + "/link.note"));
    // Lets the bare name "one.note" in the list below resolve to the same file.
    QDir::setCurrent(folder_);

    for (const QString& spelling :
         {path, folder_ + "/./one.note", folder_ + "/sub/../one.note", folder_ + "/link.note",
          QUrl::fromLocalFile(path).toString(), QStringLiteral("one.note")}) {
        EXPECT_TRUE(delegate_->openFile(spelling, true)) << spelling.toStdString();
    }

    // Six spellings give one hook: the first opens the file, and the other five find the window
    // that is already there.
    EXPECT_EQ(hooksNamed("openFile"), QStringList({"openFile:one.note"}));
    EXPECT_EQ(delegate_->windowForFile(folder_ + "/link.note"), NoteOfFile(path)->window());
    // A folder and an empty name are both refused.
    EXPECT_FALSE(delegate_->openFile(QStringLiteral("/"), true));
    EXPECT_FALSE(delegate_->openFile(QString(), true));
}

TEST_F(DocumentAppTest, SeveralFilesOpenInTheirOrderAsOneBatch) {
    Launch(*delegate_);
    // The count goes up once for each request, not for each file, so three files handed over
    // together raise it by 1.
    const uint64_t batches = delegate_->openBatch();

    delegate_->applicationOpenFiles({note("a.note"), note("b.note"), note("c.note")});

    EXPECT_EQ(hooksNamed("openFile"), QStringList({"openFile:a.note", "openFile:b.note", "openFile:c.note"}));
    EXPECT_EQ(delegate_->openBatch(), batches + 1);
}

TEST_F(DocumentAppTest, FileThatCannotBeReadOpensNothing) {
    Launch(*delegate_);
    EXPECT_FALSE(delegate_->openFile(note("damaged.note", "damaged"), true));
    // The one window is the untitled one of the launch.
    EXPECT_EQ(OpenNotes().size(), 1);
    // A file is recorded as recent only once it has opened.
    EXPECT_TRUE(KLRecentDocuments::sharedInstance().paths().isEmpty());
}

TEST_F(DocumentAppTest, NoUntitledWindowWhileAModalWindowRuns) {
    Launch(*delegate_);
    // Both start as true, so the test also fails if the timer's function does not run.
    bool shouldOpen = true;
    bool newEnabled = true;
    QDialog modal;
    // exec() blocks until the dialog ends, so the checks run from a timer inside its event loop,
    // and the reject there lets the test go on.
    QTimer::singleShot(0, &modal, [&] {
        shouldOpen = delegate_->applicationShouldOpenUntitledFile();
        newEnabled = delegate_->validateAction(QString::fromLatin1(framework_command::kNewDocument), nullptr);
        modal.reject();
    });
    modal.exec();

    EXPECT_FALSE(shouldOpen);
    EXPECT_FALSE(newEnabled);
    // The refusal ends with the dialog.
    EXPECT_TRUE(delegate_->applicationShouldOpenUntitledFile());
}

TEST_F(DocumentAppTest, LaterLaunchWithoutFilesBringsAWindowForwardOrOpensOne) {
    Launch(*delegate_);
    // With a window open, an empty request only brings one forward and adds none.
    delegate_->handleOpenRequest({});
    EXPECT_EQ(OpenNotes().size(), 1);

    CloseAllWindows();
    delegate_->handleOpenRequest({});
    EXPECT_EQ(OpenNotes().size(), 1);
    // One from the launch and one from the request that found no window.
    EXPECT_EQ(hooksNamed("openUntitled").size(), 2);

    delegate_->handleOpenRequest({note("later.note")});
    EXPECT_TRUE(NoteOfFile(folder_ + "/later.note"));
}

// Every window minimised: a launch without files brings the front one back.
TEST_F(DocumentAppTest, LaterLaunchWithoutFilesBringsBackTheFrontWindowWhenAllAreMinimised) {
    QList<NoteWindowController*> notes = openNotes({"a.note", "b.note"});
    // openNotes leaves b.note in front, so this makes a.note the one that has to come back.
    BringForward(notes[0]->window());
    for (NoteWindowController* each : notes) {
        each->window()->showMinimized();
    }
    ASSERT_TRUE(notes[0]->window()->isMinimized() && notes[1]->window()->isMinimized());

    delegate_->handleOpenRequest({});

    EXPECT_FALSE(notes[0]->window()->isMinimized());
    EXPECT_TRUE(notes[1]->window()->isMinimized()) << "only the front window comes back";
    EXPECT_TRUE(
        BecomesEqual([] { return QApplication::activeWindow(); }, static_cast<QWidget*>(notes[0]->window())));
    EXPECT_EQ(OpenNotes().size(), 2);
}

TEST_F(DocumentAppTest, LaterLaunchHandsItsFilesToTheRunningCopy) {
    // The process number in the name keeps test processes that run side by side from reaching each
    // other's server.
    const QString name =
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
            .filePath(QStringLiteral("launch-test-%1").arg(QCoreApplication::applicationPid()));
    KLOpenRequestServer server(name);
    // The server has to listen before the application starts with it, or the later launch would
    // find nobody to hand its files to.
    ASSERT_TRUE(server.listen());
    StartDocumentApplication(*delegate_, {note("first.note")}, &server);
    QCoreApplication::processEvents();
    const QString later = note("later.note");

    const bool handed = testing_support::HandOverToRunningCopy(name, {later});
    // The files open on the next turn of the event loop.
    QCoreApplication::processEvents();

    EXPECT_TRUE(handed);
    EXPECT_TRUE(NoteOfFile(folder_ + "/first.note"));
    EXPECT_TRUE(NoteOfFile(later));
}

TEST_F(DocumentAppTest, NewTabJoinsTheGroupOfItsWindow) {
    QList<NoteWindowController*> notes = openNotes({"a.note"});

    delegate_->newWindowForTab(notes[0]->window());

    ASSERT_EQ(OpenNotes().size(), 2);
    QMainWindow* tab = OpenNotes().last()->window();
    // Checked before the comparison, since two windows without a group could otherwise compare as
    // equal.
    ASSERT_TRUE(window_tabbing::tabGroup(tab));
    EXPECT_EQ(window_tabbing::tabGroup(tab), window_tabbing::tabGroup(notes[0]->window()));
}

// Recent documents.

TEST_F(DocumentAppTest, OpenedFilesAreRecentAndClearMenuForgetsThem) {
    QList<NoteWindowController*> notes = openNotes({"a.note", "b.note"});
    // A folder is not a document, so the list below must not contain it.
    delegate_->recordRecentFile(folder_);
    // The latest file comes first.
    EXPECT_EQ(KLRecentDocuments::sharedInstance().paths(),
              QStringList({folder_ + "/b.note", folder_ + "/a.note"}));

    QMainWindow* window = notes[0]->window();
    // With b.note closed, choosing it from the menu has to open it again, not just bring it
    // forward.
    notes[1]->closeWindow();
    auto* recent = window->menuBar()->findChild<QMenu*>(QStringLiteral("openRecentMenu"));
    ASSERT_TRUE(recent);
    // The menu is not shown in the test, so the signal that comes before showing is sent by hand
    // to bring its items up to date.
    Q_EMIT recent->aboutToShow();
    QStringList titles;
    QString letters;
    for (QAction* item : recent->actions()) {
        titles << (item->isSeparator() ? QStringLiteral("-") : mnemonics::plainText(item->text()));
        // One character for each item, its mnemonic letter or a dash for the separator. "ba-c"
        // means that b.note has b, a.note has a and Clear Menu has c, with no letter used twice.
        letters += item->isSeparator() ? QChar(QLatin1Char('-')) : mnemonics::letterOf(item->text());
    }
    EXPECT_EQ(titles, QStringList({"b.note", "a.note", "-", "Clear Menu"}));
    EXPECT_EQ(letters, QStringLiteral("ba-c"));

    recent->actions()[0]->trigger();
    EXPECT_TRUE(NoteOfFile(folder_ + "/b.note"));

    recent->actions().last()->trigger();
    // Clearing empties the list in memory and also removes the stored key, so the files do not
    // come back at the next launch.
    EXPECT_TRUE(KLRecentDocuments::sharedInstance().paths().isEmpty());
    EXPECT_FALSE(KLUserDefaults::standard().contains(QString::fromLatin1(kRecentDocumentsKey)));
}

// Closing one window.

struct CloseCase {
    const char* button;
    bool windowStays;
    const char* fileAfter;
};

class CloseQuestionTest : public DocumentAppTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestionTest, EachAnswerOfTheSaveQuestion) {
    // The second file stays open so that closing the edited one does not close the last window,
    // which would start a quit and change the count of terminations.
    QList<NoteWindowController*> notes = openNotes({"other.note", "edited.note"});
    NoteWindowController* edited = notes[1];
    Type(edited, "new ");
    ASSERT_TRUE(edited->doc()->isDirty());

    QTest::keyClick(edited->editor(), Qt::Key_W, Qt::ControlModifier);

    KLAlertController* question = QuestionOn(edited->window());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message(), "Save changes to edited.note?");
    ASSERT_TRUE(ClickAlertButton(question, QString::fromLatin1(GetParam().button)));
    // Closed windows are deleted later by the event loop; without this the lookup below could
    // still find the closed note.
    ProcessDeletions();

    EXPECT_EQ(NoteOfFile(folder_ + "/edited.note") != nullptr, GetParam().windowStays);
    EXPECT_EQ(ReadFileBytes(folder_ + "/edited.note"), QByteArray(GetParam().fileAfter));
    EXPECT_EQ(delegate_->terminations, 0);
}

// The edit puts "new " before "text", so only Save leaves "new text" on disk.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         testing::Values(CloseCase{"Cancel", true, "text"},
                                         CloseCase{"Don't Save", false, "text"},
                                         CloseCase{"Save", false, "new text"}));

TEST_F(DocumentAppTest, SaveOfAnUntitledNoteRunsTheSavePanel) {
    Launch(*delegate_);
    NoteWindowController* untitled = OpenNotes().first();
    Type(untitled, "draft");

    // An untitled note has no file to write to, so the command asks for one in a file dialog
    // attached to the window.
    MenuItem(untitled->window(), QStringLiteral("saveDocument"))->trigger();

    EXPECT_TRUE(qobject_cast<QFileDialog*>(AttachedSheet(untitled->window())));
}

TEST_F(DocumentAppTest, RevertAsksFirstAndIsOnlyOfferedForChangedFiles) {
    QList<NoteWindowController*> notes = openNotes({"a.note"});
    QMainWindow* window = notes[0]->window();
    QAction* revert = MenuItem(window, QStringLiteral("revertDocumentToSaved"));
    ASSERT_TRUE(revert);
    // The enabled state is brought up to date when the menu is about to show, so the signal is
    // sent by hand here and again after the edit. The cast relies on the item's parent being its
    // menu.
    Q_EMIT qobject_cast<QMenu*>(revert->parent())->aboutToShow();
    EXPECT_FALSE(revert->isEnabled());

    Type(notes[0], "changed ");
    Q_EMIT qobject_cast<QMenu*>(revert->parent())->aboutToShow();
    ASSERT_TRUE(revert->isEnabled());
    revert->trigger();

    KLAlertController* question = QuestionOn(window);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message(), "Revert changes to \"a.note\"?");
    ASSERT_TRUE(ClickAlertButton(question, QStringLiteral("Revert")));
    EXPECT_FALSE(notes[0]->doc()->isDirty());
}

TEST_F(DocumentAppTest, PrintCommandRunsThePanelWithTheJobTitle) {
    QList<NoteWindowController*> notes = openNotes({"a.note"});

    MenuItem(notes[0]->window(), QStringLiteral("printDocument"))->trigger();

    auto* panel = qobject_cast<QPrintDialog*>(AttachedSheet(notes[0]->window()));
    ASSERT_TRUE(panel);
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The title is the program's own file name, a dash, and the document's name without its
    // extension, here "a".
    EXPECT_EQ(panel->printer()->docName(), executable + QStringLiteral(" \u2014 a"));
    // Ends the panel, so the window has no sheet left when tear-down closes it.
    panel->reject();
}

TEST_F(DocumentAppTest, EveryDocumentWindowHasItsOwnMenuBar) {
    QList<NoteWindowController*> notes = openNotes({"a.note", "b.note"});
    QMenuBar* first = menu_bar_factory::menuBarOf(notes[0]->window());
    QMenuBar* second = menu_bar_factory::menuBarOf(notes[1]->window());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Both bars have an item with this action, so the item itself has to lead back to the window
    // it belongs to.
    EXPECT_EQ(menu_bar_factory::windowOfItem(MenuItem(notes[1]->window(), "printDocument")),
              notes[1]->window());
}

// Quitting.

struct QuitCase {
    std::vector<int> changed;
    // The answers to the questions in the order they come; the last one
    // answers every later question.
    std::vector<const char*> answers;
};

// Six files are opened in the order of their names, so f.note is in front and the quit asks from f
// back to a. The helpers answer the questions one after another and note which file each was
// about.
class QuitQuestionTest : public DocumentAppTest, public testing::WithParamInterface<QuitCase> {
  protected:
    // Answers every question of the quit walk until the walk ends or is
    // cancelled; the names asked, in order.
    QStringList answerEachQuestion(const std::vector<const char*>& answers) {
        QStringList asked;
        // Ends when no open window has a question, which is the case after the last answer and
        // also after a Cancel.
        while (NoteWindowController* question = askedNote()) {
            // Nothing closes before the last question is answered.
            EXPECT_EQ(openCount(), kNames.size());
            // Past the end of the list the last answer is used again: with "Save" and "Cancel",
            // the third question also gets "Cancel". The list must not be empty, or the size minus
            // one would wrap around.
            const char* answer = answers[std::min(size_t(asked.size()), answers.size() - 1)];
            asked.append(QFileInfo(question->filePath()).fileName());
            // A later answer for the same file replaces the earlier one, so after a second quit
            // this holds the answer that decided what is on disk.
            answers_[asked.last()] = QString::fromLatin1(answer);
            EXPECT_TRUE(ClickAlertButton(QuestionOn(question->window()), QString::fromLatin1(answer)));
            ProcessDeletions();
        }
        return asked;
    }

    // A closed window can stay in the list until it is deleted, so closed ones are passed over
    // here and in the count below.
    NoteWindowController* askedNote() const {
        for (NoteWindowController* each : OpenNotes()) {
            if (!each->isClosed() && QuestionOn(each->window())) {
                return each;
            }
        }
        return nullptr;
    }

    qsizetype openCount() const {
        qsizetype open = 0;
        for (NoteWindowController* each : OpenNotes()) {
            open += each->isClosed() ? 0 : 1;
        }
        return open;
    }

    const QStringList kNames{"a.note", "b.note", "c.note", "d.note", "e.note", "f.note"};
    // The last answer each file had.
    QHash<QString, QString> answers_;
};

TEST_P(QuitQuestionTest, CancelKeepsEveryWindowAndAFinishedQuitRemembersEveryFile) {
    const QList<NoteWindowController*> notes = openNotes(kNames);
    for (int index : GetParam().changed) {
        Type(notes[index], "changed ");
    }

    QTest::keyClick(notes.last()->editor(), Qt::Key_Q, Qt::ControlModifier);
    const QStringList asked = answerEachQuestion(GetParam().answers);

    // Front first; a question brings its window to the front.
    QStringList session{"f.note", "e.note", "d.note", "c.note", "b.note", "a.note"};
    // After a Cancel the test checks that all windows are still open, then quits again and answers
    // "Don't Save" so that both branches end in a finished quit.
    if (answers_.values().contains(QStringLiteral("Cancel"))) {
        EXPECT_FALSE(delegate_->quitCoordinator().isQuitting());
        EXPECT_EQ(delegate_->terminations, 0);
        EXPECT_EQ(openCount(), kNames.size());
        for (int index : GetParam().changed) {
            // A file saved before the Cancel stays saved and is clean; the other changed files,
            // including those answered "Don't Save", are still dirty and are asked about again.
            const bool saved = answers_.value(kNames[index]) == QStringLiteral("Save");
            EXPECT_EQ(notes[index]->doc()->isDirty(), !saved) << kNames[index].toStdString();
        }
        // Moved in the order asked, so the last one asked ends in front. With files 1, 2 and 4
        // changed, the walk asks e, c and b, and the order becomes b, c, e, f, d, a.
        for (const QString& name : asked) {
            session.move(session.indexOf(name), 0);
        }
        delegate_->terminate();
        answerEachQuestion({"Don't Save"});
    }
    ASSERT_TRUE(BecomesEqual([&] { return delegate_->terminations; }, 1));
    EXPECT_EQ(openCount(), 0);
    for (int index : GetParam().changed) {
        // Saved files hold the edit, also when the save came before a Cancel. All others keep the
        // text they were created with.
        const QByteArray saved =
            answers_.value(kNames[index]) == QStringLiteral("Save") ? "changed text" : "text";
        EXPECT_EQ(ReadFileBytes(folder_ + u'/' + kNames[index]), saved) << kNames[index].toStdString();
    }
    // The finished quit keeps the window order it began with; its own questions bring windows
    // forward but do not change the stored list.
    EXPECT_EQ(reopenList(), session);
}

// The cases cover one changed window behind the others and one in front, several with the same
// answer, and walks where a Cancel follows other answers.
INSTANTIATE_TEST_SUITE_P(ChangedAndAnswer, QuitQuestionTest,
                         testing::Values(QuitCase{{1}, {"Cancel"}}, QuitCase{{1}, {"Don't Save"}},
                                         QuitCase{{1}, {"Save"}}, QuitCase{{5}, {"Cancel"}},
                                         QuitCase{{0, 3}, {"Cancel"}}, QuitCase{{0, 3}, {"Don't Save"}},
                                         QuitCase{{0, 3, 5}, {"Save"}}, QuitCase{{0, 3}, {"Save", "Cancel"}},
                                         QuitCase{{0, 3}, {"Don't Save", "Cancel"}},
                                         QuitCase{{1, 2, 4}, {"Save", "Don't Save", "Cancel"}}));

TEST_F(DocumentAppTest, QuitWithCleanWindowsEndsAtOnceAndRemembersTheFilesFrontFirst) {
    // Opened in this order, b.note ends in front and c.note at the back, so the expected list
    // differs from both the alphabetical and the opening order.
    QList<NoteWindowController*> notes = openNotes({"c.note", "a.note", "b.note"});
    // Neither an untitled nor a private document is remembered.
    delegate_->applicationOpenUntitledFile();
    ASSERT_TRUE(delegate_->openFile(note("private.note"), true));
    NoteOfFile(folder_ + "/private.note")->doc()->setPrivateDocument(true);
    // The last opened window comes forward on the next turn; b.note must come after it.
    ASSERT_TRUE(BecomesEqual([] { return QApplication::activeWindow(); },
                             static_cast<QWidget*>(NoteOfFile(folder_ + "/private.note")->window())));
    BringForward(notes[2]->window());
    delegate_->hooks.clear();

    delegate_->terminate();

    // Checked without waiting: with nothing to ask, the quit finishes inside the call.
    EXPECT_EQ(delegate_->terminations, 1);
    EXPECT_TRUE(OpenNotes().isEmpty());
    EXPECT_EQ(reopenList(), QStringList({"b.note", "a.note", "c.note"}));
    // The session is stored after the preparation and before the program ends.
    EXPECT_EQ(delegate_->hooks,
              QStringList({"normalize", "prepareToQuit", "saveWorkspace", "reopenFilesKey", "terminated"}));
}

TEST_F(DocumentAppTest, SupportFolderFileIsRememberedOnlyWhenTheApplicationSaysSo) {
    // Lies in the application support folder, outside the test's own folder, where the delegate
    // asks the application whether a file is to be remembered.
    const QString box = PathForUserFolder(kApplicationSupportFolder) + "/Harrowmint/box.note";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(box).path()));
    WriteFileBytes(box, "text");
    for (bool remember : {false, true}) {
        CloseAllWindows();
        // Each pass is a launch of its own, with a new delegate that gives the other answer.
        delegate_ = std::make_unique<NoteAppDelegate>();
        delegate_->rememberShoebox = remember;
        Launch(*delegate_);
        ASSERT_TRUE(delegate_->openFile(box, true));
        delegate_->terminate();
        // The question is put in both passes; only the answer decides what the list holds.
        EXPECT_TRUE(delegate_->hooks.contains("rememberShoeboxFile:box.note"));
        EXPECT_EQ(reopenList(), remember ? QStringList({"box.note"}) : QStringList());
    }
}

TEST_F(DocumentAppTest, QuitWithoutOpenFilesRemovesTheReopenList) {
    storeReopenList({note("gone.note")});
    // Removed after it was stored, so the launch finds nothing to reopen and shows an untitled
    // window.
    QFile::remove(folder_ + "/gone.note");
    Launch(*delegate_);

    delegate_->terminate();

    EXPECT_EQ(delegate_->terminations, 1);
    // The old list must go even though there is nothing to replace it, or the next launch would
    // look for its files again.
    EXPECT_FALSE(hasReopenKey());
}

TEST_F(DocumentAppTest, QuitWalkPassesWindowsSavedMeanwhileAndAsksOnlyTheDirtyOnes) {
    QList<NoteWindowController*> notes = openNotes({"a.note", "b.note", "c.note"});
    for (NoteWindowController* each : notes) {
        Type(each, "changed ");
    }

    delegate_->terminate();

    // Front to back: c first.
    ASSERT_TRUE(QuestionOn(notes[2]->window()));
    EXPECT_EQ(VisibleAlertCount(), 1);
    // Clears the changed state as a save would, while the question about c.note is still up. The
    // walk must look at each window when it gets there, not keep a list of dirty ones from its
    // start.
    notes[1]->doc()->setDirty(false);
    ASSERT_TRUE(ClickAlertButton(QuestionOn(notes[2]->window()), QStringLiteral("Don't Save")));

    // The one saved meanwhile closes with the others once the walk ends.
    EXPECT_FALSE(notes[1]->isClosed());
    ASSERT_TRUE(QuestionOn(notes[0]->window()));
    EXPECT_EQ(VisibleAlertCount(), 1);
    ASSERT_TRUE(ClickAlertButton(QuestionOn(notes[0]->window()), QStringLiteral("Save")));

    EXPECT_EQ(delegate_->terminations, 1);
    // a.note was answered with "Save" and holds the edit, c.note was answered with "Don't Save"
    // and keeps its old text.
    EXPECT_EQ(ReadFileBytes(folder_ + "/a.note"), QByteArray("changed text"));
    EXPECT_EQ(ReadFileBytes(folder_ + "/c.note"), QByteArray("text"));
    EXPECT_EQ(reopenList(), QStringList({"c.note", "b.note", "a.note"}));
}

// An edit whose text is refused as the quit ends it keeps the program
// running: nothing is asked, closed or kept for the next launch, and a later
// quit asks again.
TEST_F(DocumentAppTest, ARefusedEditCallsTheQuitOff) {
    QList<NoteWindowController*> notes = openNotes({"a.note", "b.note"});
    Type(notes[0], "changed ");
    int cancelled = 0;
    QObject::connect(&delegate_->quitCoordinator(), &KLQuitCoordinator::quitCancelled, [&] { ++cancelled; });
    // Makes the delegate refuse to end the edit, which the quit asks for before anything else is
    // decided.
    delegate_->editsEnd = false;
    delegate_->hooks.clear();

    delegate_->terminate();

    EXPECT_EQ(delegate_->terminations, 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(delegate_->quitCoordinator().isQuitting());
    EXPECT_EQ(VisibleAlertCount(), 0) << "no question about saving";
    EXPECT_EQ(OpenNotes().size(), 2);
    // The quit stops after its first hook: neither the preparation nor the saving of the session
    // has run.
    EXPECT_EQ(delegate_->hooks, QStringList{"normalize"});

    // With the edit accepted, the same call gets as far as the question, so the refusal left no
    // state behind that blocks a later quit.
    delegate_->editsEnd = true;
    delegate_->terminate();
    EXPECT_TRUE(QuestionOn(notes[0]->window()));
}

TEST_F(DocumentAppTest, SecondQuitDuringTheWalkDoesNothing) {
    QList<NoteWindowController*> notes = openNotes({"a.note"});
    Type(notes[0], "changed ");

    delegate_->terminate();
    delegate_->terminate();

    EXPECT_EQ(VisibleAlertCount(), 1);
    // The second call returns before its first hook and leaves the first quit under way.
    EXPECT_EQ(hooksNamed("normalize").size(), 1);
    EXPECT_TRUE(delegate_->quitCoordinator().isQuitting());
}

// A second launch hands files over while the quit asks "Save changes to
// a.note?": whatever the answer, the user gets them, open now or at the next
// launch; nothing opens over the question meanwhile.
struct HandedOverCase {
    const char* name;
    // The answer; empty: a signal ends the quit without an answer.
    const char* answer;
    // What a.note holds on disk after the quit has finished.
    const char* fileAfter;
    // What the next launch reopens, front first.
    QStringList session;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it
// the parameter would show as raw bytes.
void PrintTo(const HandedOverCase& c, std::ostream* out) {
    *out << c.name;
}

class HandedOverDuringQuitTest : public DocumentAppTest,
                                 public testing::WithParamInterface<HandedOverCase> {};

TEST_P(HandedOverDuringQuitTest, TheFilesOpenOrAreKeptForTheNextLaunch) {
    const HandedOverCase& c = GetParam();
    QList<NoteWindowController*> notes = openNotes({"clean.note", "a.note"});
    Type(notes[1], "changed ");
    // Two files that are not open and one that is. The open one needs no second window and must
    // not be kept among the waiting ones.
    const QStringList handed{note("b.note"), note("c.note"), notes[0]->filePath()};
    delegate_->terminate();
    ASSERT_TRUE(QuestionOn(notes[1]->window()));
    // Puts another window in front, so that the question has to come forward again when the
    // request arrives.
    BringForward(notes[0]->window());

    delegate_->handleOpenRequest(handed);

    EXPECT_FALSE(NoteOfFile(handed[0]));
    EXPECT_FALSE(NoteOfFile(handed[1]));
    // The waiting files are held with the last one first, the same front-first order as the stored
    // list, and without clean.note, which is already open.
    EXPECT_EQ(delegate_->filesAskedDuringQuit(), QStringList({handed[1], handed[0]}));
    // The question's sheet has the keyboard, over its window.
    ASSERT_TRUE(BecomesEqual([] { return QApplication::activeWindow(); },
                             static_cast<QWidget*>(QuestionOn(notes[1]->window()))))
        << "the question comes forward";
    if (*c.answer) {
        ASSERT_TRUE(ClickAlertButton(QuestionOn(notes[1]->window()), QString::fromLatin1(c.answer)));
    } else {
        // Ends the program as a signal does: the question stays unanswered and the edit is not
        // written.
        delegate_->terminateWithoutAsking(QStringLiteral("SIGTERM"));
    }
    ProcessDeletions();

    EXPECT_EQ(ReadFileBytes(folder_ + "/a.note"), QByteArray(c.fileAfter));
    if (QString::fromLatin1(c.answer) == QStringLiteral("Cancel")) {
        EXPECT_EQ(delegate_->terminations, 0);
        ASSERT_TRUE(NoteOfFile(handed[0]));
        ASSERT_TRUE(NoteOfFile(handed[1]));
        EXPECT_TRUE(delegate_->filesAskedDuringQuit().isEmpty());
        // clean.note, a.note and the two handed over; the request for the file already open added
        // no window.
        EXPECT_EQ(OpenNotes().size(), 4) << "one window each";
        // The last one handed over comes forward last.
        EXPECT_TRUE(BecomesEqual([] { return QApplication::activeWindow(); },
                                 static_cast<QWidget*>(NoteOfFile(handed[1])->window())));
        // A cancelled quit leaves the program running, so it quits again here and all cases can
        // share the final checks.
        delegate_->terminate();
        ASSERT_TRUE(ClickAlertButton(QuestionOn(notes[1]->window()), QStringLiteral("Don't Save")));
    }
    EXPECT_EQ(delegate_->terminations, 1);
    EXPECT_EQ(reopenList(), c.session);
}

// The waiting files go in front of the remembered windows. An answered quit keeps the order from
// its start, with a.note before clean.note; after the signal or the Cancel, clean.note comes
// first, as the test had brought it forward meanwhile.
INSTANTIATE_TEST_SUITE_P(
    Answers, HandedOverDuringQuitTest,
    testing::Values(
        HandedOverCase{"Don't Save", "Don't Save", "text", {"c.note", "b.note", "a.note", "clean.note"}},
        HandedOverCase{"Save", "Save", "changed text", {"c.note", "b.note", "a.note", "clean.note"}},
        // Opened after the cancel, in front of the others.
        HandedOverCase{"Cancel", "Cancel", "text", {"c.note", "b.note", "clean.note", "a.note"}},
        HandedOverCase{"a signal", "", "text", {"c.note", "b.note", "clean.note", "a.note"}}));

TEST_F(DocumentAppTest, QuitIsRefusedWhileADocumentWindowHasASheet) {
    QList<NoteWindowController*> notes = openNotes({"a.note"});
    Type(notes[0], "changed ");
    // The save panel occupies the place where the quit would attach its question, so the quit is
    // refused as a whole and the window stays as it is.
    notes[0]->showSavePanel(kSaveOrSaveAs, false);
    ASSERT_TRUE(AttachedSheet(notes[0]->window()));

    delegate_->terminate();

    EXPECT_FALSE(delegate_->quitCoordinator().isQuitting());
    EXPECT_FALSE(notes[0]->isClosed());
    EXPECT_EQ(delegate_->terminations, 0);
}

TEST_F(DocumentAppTest, ClosingTheLastDocumentWindowRunsTheQuitSequence) {
    QList<NoteWindowController*> notes = openNotes({"a.note"});

    notes[0]->window()->close();
    // The quit is waited for, as it need not have finished when close() returns.
    ASSERT_TRUE(BecomesEqual([&] { return delegate_->terminations; }, 1));

    EXPECT_TRUE(delegate_->hooks.contains("normalize"));
    // The user closed this window before the quit began, so its file is not part of the session,
    // unlike the files of windows that a quit closes.
    EXPECT_FALSE(hasReopenKey());
}

TEST_F(DocumentAppTest, TheLastSessionsFilesReopenAtTheNextLaunch) {
    openNotes({"a.note", "b.note"});
    delegate_->terminate();
    ASSERT_EQ(reopenList(), QStringList({"b.note", "a.note"}));
    CloseAllWindows();

    delegate_ = std::make_unique<NoteAppDelegate>();
    Launch(*delegate_);

    // The stored list has the front window first, but the files open from its end. So b.note opens
    // last and is in front again, as it was when the session ended.
    EXPECT_EQ(hooksNamed("open"), QStringList({"openFile:a.note", "openFile:b.note"}));
    ASSERT_TRUE(BecomesEqual([&] { return QApplication::activeWindow(); },
                             NoteOfFile(folder_ + "/b.note")->window()));
}

// Printing at the platform's request.

class PrintRequestTest : public DocumentAppTest {
  protected:
    // Naming an output file makes the print job write a PDF there, so no printer is needed.
    QVariantMap settings() const { return {{QStringLiteral("outputFileName"), pdf_}}; }
    // Each test process has its own HOME, so parallel runs never share the file.
    QString pdf_ = QDir::home().filePath(QStringLiteral("pennyroll-print-request.pdf"));
};

TEST_F(PrintRequestTest, PrintsEachFileAndClosesTheWindowsOpenedForIt) {
    QList<NoteWindowController*> notes = openNotes({"open.note"});
    const QString other = note("other.note");
    // Removed first, so that the PDF found afterwards must come from this request.
    QFile::remove(pdf_);

    EXPECT_EQ(delegate_->applicationPrintFiles({notes[0]->filePath(), other}, settings(), false),
              KLDocumentAppDelegate::PrintReply::Success);

    EXPECT_TRUE(ReadFileBytes(pdf_).startsWith("%PDF"));
    EXPECT_FALSE(notes[0]->isClosed());
    // The window opened for printing is closed again, while the one the user already had stays
    // open.
    EXPECT_EQ(NoteOfFile(other), nullptr);
    EXPECT_EQ(delegate_->terminations, 0);
}

TEST_F(PrintRequestTest, AFileThatDoesNotOpenFailsTheRequestButTheOthersPrint) {
    openNotes({"open.note"});
    QFile::remove(pdf_);

    // The missing file comes first on purpose: the request goes on to the next file and still
    // reports the failure at the end.
    EXPECT_EQ(delegate_->applicationPrintFiles({folder_ + "/missing.note", folder_ + "/open.note"},
                                               settings(), false),
              KLDocumentAppDelegate::PrintReply::Failure);
    EXPECT_TRUE(ReadFileBytes(pdf_).startsWith("%PDF"));
    // A request without files counts as failed.
    EXPECT_EQ(delegate_->applicationPrintFiles({}, settings(), false),
              KLDocumentAppDelegate::PrintReply::Failure);
}

TEST_F(PrintRequestTest, WithPanelsEachFileWaitsForItsPanelAndTheAnswerComesAtTheEnd) {
    QList<NoteWindowController*> notes = openNotes({"a.note", "b.note"});
    QList<KLDocumentAppDelegate::PrintReply> replies;

    // With panels the answer cannot be given at once, so the call says it will come later and
    // hands it to the function passed in.
    EXPECT_EQ(delegate_->applicationPrintFiles({notes[0]->filePath(), notes[1]->filePath()}, settings(), true,
                                               [&replies](auto reply) { replies << reply; }),
              KLDocumentAppDelegate::PrintReply::ReplyLater);

    auto* first = qobject_cast<QPrintDialog*>(AttachedSheet(notes[0]->window()));
    ASSERT_TRUE(first);
    // Only one panel is up at a time; the second file waits until the first panel has ended.
    EXPECT_FALSE(AttachedSheet(notes[1]->window()));
    first->reject();
    auto* second = qobject_cast<QPrintDialog*>(AttachedSheet(notes[1]->window()));
    ASSERT_TRUE(second);
    EXPECT_TRUE(replies.isEmpty());
    second->reject();

    // One answer for the whole request, not one for each file. Both panels were dismissed, so it
    // is a failure.
    EXPECT_EQ(replies,
              QList<KLDocumentAppDelegate::PrintReply>({KLDocumentAppDelegate::PrintReply::Failure}));
}

}  // namespace
}  // namespace testing_support
