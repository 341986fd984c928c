#pragma once

#include "platform/keys/action_dispatch.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/lifecycle/quit_coordinator.h"
#include "shell/app/recovered_documents.h"
#include "shell/documents/document_app_hooks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class KLDocumentWC;
class QMainWindow;
class QTimer;
class QWidget;

// The application delegate base of a document application: the launch
// sequence, opening files at the platform's request (command-line paths and
// later launches) and from the Open command, reopening the files of the last
// session, the open-recent list, printing at the platform's request, untitled
// windows, and quitting through the walk of the windows with unsaved changes.
// The application's subclass overrides the hooks; one instance exists before
// launching starts and lives for the whole process.
class KLDocumentAppDelegate : public QObject, public KLDocumentAppHooks, public KLActionResponder {
    Q_OBJECT
  public:
    // The platform's print replies.
    enum class PrintReply { Cancelled = 0, Success = 1, ReplyLater = 2, Failure = 3 };
    using PrintReplyHandler = std::function<void(PrintReply)>;

    KLDocumentAppDelegate();
    ~KLDocumentAppDelegate() override;

    // The one delegate, or null.
    static KLDocumentAppDelegate* current();

    // Launching.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // The object stored under reopenFilesKey; invalid without a key.
    QVariant filesToReopen() const;
    // YES only while no modal window runs.
    bool applicationShouldOpenUntitledFile() const;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) const { return true; }
    // A later launch without files: the front document window comes forward,
    // or an untitled window opens when none is shown.
    void handleReopen();
    // The paths of a later launch (already absolute); none means reopen.
    // While the quit asks its questions the files wait for its end: they
    // open when it is cancelled, and are kept for the next launch when it
    // goes through.
    void handleOpenRequest(const QStringList& paths);
    // The files asked for during the quit's questions, front first.
    const QStringList& filesAskedDuringQuit() const { return filesAskedDuringQuit_; }

    // Platform requests.
    bool applicationOpenFile(const QString& path);
    void applicationOpenFiles(const QStringList& paths);
    // Prints the files one after the other; settings may hold
    // "outputFileName" (PDF), "printerName" and "copies". ReplyLater means
    // the answer goes to the handler once the last print panel has ended.
    PrintReply applicationPrintFiles(const QStringList& paths, const QVariantMap& settings,
                                     bool showPrintPanels, PrintReplyHandler reply = {});
    bool applicationOpenUntitledFile();
    // The new-tab request of a window: the untitled window joins its group.
    void newWindowForTab(QMainWindow* sender);
    KLQuitCoordinator::TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    // On Linux the last document window's closing runs the quit sequence
    // instead (lastDocumentWindowClosed).
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    // Operations.
    // Opens one file (a path or a "file:" URL); YES when a window shows it.
    bool openFile(const QString& path, bool newBatch) override;
    // One batch, opened in the order given.
    void openFiles(const QStringList& paths);
    QMainWindow* windowForFile(const QString& path) override;
    KLDocumentWC* frontmostController() const;
    void recordRecentFile(const QString& path) override;
    bool shouldBringWindowForward(const QWidget* window) const;
    void allowTabbing(QMainWindow* window) override;
    void closeNextDirtyWindow() override;
    void closeWindow(QWidget* window, KLDocumentWC* controller);
    void saveFilesToReopen(const QStringList& archives);
    void showAppHelp();
    bool hasShowNonContextualHelp() const override { return true; }
    void showNonContextualHelp() override;
    // Gives the window the menu bar of menuBarSpec (once).
    void installMenuBar(QMainWindow* window);

    // Answers from window controllers.
    void replyToApplicationShouldTerminate(bool terminate) override;
    void replyToOpenOrPrint(DelegateReply reply) override;
    void documentWindowClosed() override { recordSessionSoon(); }
    void lastDocumentWindowClosed() override;

    // The quit walk of this application.
    KLQuitCoordinator& quitCoordinator() { return quitCoordinator_; }
    // The Quit command, closing the last window and the session manager.
    void terminate() { quitCoordinator_.requestQuit(); }
    // A quit that can't ask (a signal from outside, `cause` naming it): the
    // open files and tab groups are kept as a quit keeps them, the log names
    // each document whose changes are not saved, and the application
    // terminates with its windows as they are. No edit is ended, since that
    // may ask. Before launching has opened its files the last session is
    // kept as it was.
    void terminateWithoutAsking(const QString& cause);

    // Keeps the open files and tab groups for the next launch now, as a quit
    // would, so that any end of the process reopens what was open. Runs on
    // the next turn of the event loop after a document window opens or
    // closes, comes forward, changes its file or its tab group; never while
    // launching or quitting.
    void recordSession();

    // Fields.
    QStringList& openFilePaths() override { return openFilePaths_; }
    uint64_t openBatch() const { return openBatch_; }
    bool launching() const override { return launching_; }
    bool finishingLaunch() const { return finishingLaunch_; }
    bool openingDelayedFile() const { return openingDelayedFile_; }
    bool openedWindowsAtLaunch() const { return openedWindowsAtLaunch_; }

    // Application commands (the end of the responder chain).
    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    bool validateAction(const QString& action, QAction* item) override;

    // Hooks, called only by this class at fixed points.
    virtual void preliminaryInit() {}
    // The user-defaults key of the reopen list; empty for none.
    virtual QString reopenFilesKey() const { return {}; }
    virtual void initOnLaunch() {}
    virtual bool shouldOpenAfterLaunch(const QString& path) { return true; }
    // Opens a file not yet open; the window showing it, or null.
    virtual QMainWindow* openFileWithTabIdentifier(const QString& path, const QString& tabIdentifier) {
        return nullptr;
    }
    virtual QMainWindow* openUntitled(const QString& tabIdentifier) { return nullptr; }
    // Opens a window whose document takes the recovery copy's changes
    // (KLDocument::loadRecoveryCopy) to the file at filePath, or to an
    // untitled document with none; null, with the reason, when they can't
    // be read.
    virtual QMainWindow* openRecoveredCopy(const RecoveryCopy& copy, const QString& filePath,
                                           const QString& tabIdentifier, QString* reason) {
        return nullptr;
    }
    virtual void initAfterLaunch() {}
    virtual bool shouldRecordInRecents(const QString& path) { return true; }
    // Ends the edits of the document windows' fields; NO when a refused
    // text stays in its field to mend, which calls the quit off.
    virtual bool normalize() { return true; }
    virtual void prepareToQuit() {}
    // YES: the open files are remembered for the next launch.
    virtual bool saveWorkspace() { return true; }
    virtual bool rememberShoeboxFile(const QString& path) { return false; }
    // The about box's line.
    virtual bool hasAboutString() const { return false; }
    virtual QString aboutString() const { return {}; }
    // The menu bar of every document window; a subclass adds its commands.
    virtual KLMenuBarSpec menuBarSpec() const;
    // The Open command's panel; the chosen files open on the next turn.
    virtual void openDocument();

  private:
    struct PrintWalk;

    void openReopenList(const QStringList& archives);
    void openQueuedFiles();
    void bringForwardLater(QMainWindow* window);
    void recordSessionSoon();
    // With `endEditing` each window's edit ends first.
    void recordSessionForQuit(bool endEditing);
    // The text forms of the files' locators, as the reopen list keeps them.
    QStringList reopenArchives(const QStringList& paths);
    // Unsaved changes kept for the next launch, and reopened from the last.
    void keepUnsavedChanges(const QString& cause);
    QMainWindow* openFileOrItsRecovery(const QString& path, const QString& tabIdentifier);
    QMainWindow* openRecovered(const RecoveryCopy& copy, const QString& filePath,
                               const QString& tabIdentifier);
    void openRecoveredDocuments();
    void tellRecoveredDocuments();
    void closeWindowsForQuit();
    bool stepQuitWalk(QWidget* window);
    void printNextFile();
    void finishPrintWalk();
    void quitWhenNoDocumentWindowIsLeft();
    void holdUntilQuitEnds(const QStringList& paths);
    void openFilesAskedDuringQuit();
    // What the next launch reopens, front first.
    QStringList sessionPathsAtQuit() const;

    QStringList openFilePaths_;
    uint64_t openBatch_ = 0;
    bool launching_ = true;
    bool finishingLaunch_ = false;
    bool openingDelayedFile_ = false;
    bool openedWindowsAtLaunch_ = false;
    KLQuitCoordinator quitCoordinator_;
    QTimer* sessionTimer_ = nullptr;
    // What recordSession wrote last, to write only what changed.
    std::optional<std::pair<QStringList, QList<QVariantMap>>> recordedSession_;
    std::unique_ptr<PrintWalk> printWalk_;
    KLRecoveredDocuments recovered_;
    QStringList filesAskedDuringQuit_;
    KLActionTable actions_;
};
