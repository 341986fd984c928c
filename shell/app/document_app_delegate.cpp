/*
 * Runs a document application from launch to quit: it reopens the last session, opens and prints
 * files, records the session as it changes and walks the unsaved windows before quitting. Every
 * file request passes through openFile, which queues it during launch, finds its open window or
 * opens one. The flags launching_ and finishingLaunch_ and the quit coordinator's state decide
 * whether files may open and whether the session may be recorded. File lists kept for reopening
 * run front window first and are opened backwards, so that the front window comes forward last.
 * openFilePaths_ serves twice, as the launch queue and as the list saved at quit.
 */
#include "shell/app/document_app_delegate.h"

#include "foundation/environment/kernel.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/file_locator.h"
#include "foundation/formatting/format_string.h"
#include "foundation/logging/log_entry.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/base/platform_types.h"
#include "platform/clipboard/text_paste.h"
#include "platform/lifecycle/open_request_server.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_order.h"
#include "platform/windows/window_tabbing.h"
#include "shell/app/action_handler.h"
#include "shell/app/framework_menus.h"
#include "shell/app/subsystem_services.h"
#include "shell/app/unkept_settings_alert.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/document.h"
#include "shell/documents/document_commands.h"
#include "shell/documents/document_window_controller.h"
#include "shell/documents/recent_documents.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/services/alert.h"
#include "shell/services/shared_panels.h"
#include "shell/windows/application_windows.h"
#include "shell/windows/panel_windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

// The fields paste without waiting long for the program that holds the
// clipboard; a paste that got nothing in time says why.
void InstallTextPaste() {
    text_paste::install();
    text_paste::setFailureReporter([](QWidget*, const QString& reason) {
        KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Can't paste."),
                                                   FormatString(u"I can't paste the text. %@", {reason}));
    });
}

// Control, Option and Command held at launch skip the reopen list.
constexpr Qt::KeyboardModifiers kSkipReopenModifiers = kControlModifier | kOptionModifier | kCommandModifier;
// Must stay longer than the zero delay bringForwardLater uses otherwise: files queued during
// launch then come forward after the windows of the reopened session.
constexpr int kDelayedFileForwardMs = 800;

// Absolute and clean, canonical where the file exists, so that one file
// has one spelling: it must never open in two windows.
QString CleanFilePath(const QString& pathOrUrl) {
    QString path = pathOrUrl;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        path = QUrl(path).toLocalFile();
    }
    if (path.isEmpty()) {
        return {};
    }
    return KLOpenRequestServer::absolutePaths({path}, QDir::currentPath()).value(0);
}

QList<QWidget*> WindowsFrontToBack() {
    return window_order::frontToBack(true);
}

// A document window as the session keeps it: its file, and whether the file
// is one to reopen (not private, not untitled).
struct SessionWindow {
    QMainWindow* window;
    QString path;
    bool reopened;
};

// Panels, windows without a document controller and closed documents are left out. Both callers
// prepend the paths they get from this list, so windows A, B, C from back to front are stored as
// C, B, A, with the front window first.
QList<SessionWindow> SessionWindowsBackToFront() {
    QList<SessionWindow> found;
    const QList<QWidget*> windows = WindowsFrontToBack();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        KLDocumentWC* controller = IsPanelWindow(*it) ? nullptr : KLDocumentWC::controllerOfWindow(*it);
        if (!controller || controller->isClosed()) {
            continue;
        }
        const KLDocument* document = controller->doc();
        const QString path = controller->filePath();
        found.append(
            {controller->window(), path, document && !document->privateDocument() && !path.isEmpty()});
    }
    return found;
}

// Tells whether a quit can begin at all, and finds the window with the pending question when files
// are asked for during a quit. Null when no open document has a sheet.
QWidget* DocumentWindowWithSheet() {
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        if (AttachedSheet(controller->window())) {
            return controller->window();
        }
    }
    return nullptr;
}

// Ends a field's edit: the window becomes its own focus.
void EndEditing(QWidget* window) {
    if (QWidget* focus = window->focusWidget()) {
        focus->clearFocus();
    }
}

// Reads optional settings; a missing key keeps the printer's default. The copy count is forced to
// at least 1: a missing value, 0, -2 or text that is no number all give one copy.
std::unique_ptr<QPrinter> MakePrinter(const QVariantMap& settings) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString output = settings.value(QStringLiteral("outputFileName")).toString();
    if (!output.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(output);
    }
    const QString printerName = settings.value(QStringLiteral("printerName")).toString();
    if (!printerName.isEmpty()) {
        printer->setPrinterName(printerName);
    }
    const int copies = settings.value(QStringLiteral("copies"), 1).toInt();
    printer->setCopyCount(copies > 0 ? copies : 1);
    return printer;
}

// The window whose menu bar holds the item, or the main window when the item belongs to none. The
// result can be null, which newWindowForTab accepts.
QMainWindow* WindowOfItem(const QAction* item) {
    if (QMainWindow* window = menu_bar_factory::windowOfItem(item)) {
        return window;
    }
    return qobject_cast<QMainWindow*>(MainWindow());
}

}  // namespace

// Printing at the platform's request: the files one after the other.
struct KLDocumentAppDelegate::PrintWalk {
    QStringList paths;
    // Index of the next file to start. It moves on before the file prints, so a walk that waited
    // for a panel resumes with the following file.
    qsizetype next = 0;
    QVariantMap settings;
    bool showPanels = false;
    PrintReplyHandler reply;
    // Once false it stays false: one failed file makes the whole reply a failure, though the files
    // after it are still printed.
    bool allPrinted = true;
    // Set once applicationPrintFiles has returned ReplyLater. Until then a finished walk leaves
    // its result in the walk for the caller to return; afterwards the result goes to the reply
    // handler.
    bool answeredLater = false;
    // The window whose print panel is up, and whether it opened only for
    // printing.
    QPointer<QMainWindow> waitingWindow;
    bool closeWaitingWindow = false;
    std::optional<PrintReply> result;
};

KLDocumentAppDelegate::KLDocumentAppDelegate() : sessionTimer_(new QTimer(this)) {
    SetApplicationDelegate(this);
    // A single shot with no delay: starting it again while it is pending restarts it, so a burst
    // of focus, rename and tab changes leads to one recordSession when control is back in the
    // event loop.
    sessionTimer_->setSingleShot(true);
    sessionTimer_->setInterval(0);
    connect(sessionTimer_, &QTimer::timeout, this, [this] { recordSession(); });
    // recordSessionSoon ignores requests while a quit is running, so changes made meanwhile were
    // not recorded. A cancelled quit therefore opens the files that were held back and asks for a
    // fresh record.
    connect(&quitCoordinator_, &KLQuitCoordinator::quitCancelled, this, [this] {
        openFilesAskedDuringQuit();
        recordSessionSoon();
    });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The front window's file is the first to reopen, and the last to open.
        connect(application, &QGuiApplication::focusWindowChanged, this, [this] { recordSessionSoon(); });
    }
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    for (const char* name : {notification::kDocumentRename, notification::kWindowTabsChange}) {
        center.addObserver(this, QString::fromLatin1(name), nullptr,
                           [this](const KLNotification&) { recordSessionSoon(); });
    }
    action_dispatch::setApplicationResponder(this);
    quitCoordinator_.setHandlers([this] { return applicationShouldTerminate(); },
                                 [this] { applicationWillTerminate(); });
    // The table is the one source for respondsToAction and performAction: a command added here is
    // answered and run without further code. validateAction enables it whenever no modal window
    // runs, unless it names the command itself.
    actions_.add(framework_command::kNewDocument, [this](QAction*) { applicationOpenUntitledFile(); });
    actions_.add(framework_command::kOpenDocument, [this](QAction*) { openDocument(); });
    actions_.add(framework_command::kClearRecentDocuments,
                 [](QAction*) { KLRecentDocuments::sharedInstance().clear(); });
    actions_.add(framework_command::kTerminate, [this](QAction*) { terminate(); });
    actions_.add(framework_command::kShowAppHelp, [this](QAction*) { showAppHelp(); });
    actions_.add(framework_command::kNewWindowForTab,
                 [this](QAction* sender) { newWindowForTab(WindowOfItem(sender)); });
}

KLDocumentAppDelegate::~KLDocumentAppDelegate() {
    // The observers and the responder entry refer to this object and must go before it does. The
    // application delegate is cleared only if it is still this one, so that a successor stays in
    // place.
    KLNotificationCenter::defaultCenter().removeObserver(this);
    action_dispatch::removeResponder(this);
    if (ApplicationDelegate() == this) {
        SetApplicationDelegate(nullptr);
    }
}

// Null when no delegate is set or when the delegate is of another class.
KLDocumentAppDelegate* KLDocumentAppDelegate::current() {
    return dynamic_cast<KLDocumentAppDelegate*>(ApplicationDelegate());
}

// Launching.

void KLDocumentAppDelegate::applicationWillFinishLaunching() {
    KLKernel::sharedInstance();
    KLActionHandler::sharedInstance();
    KLWindowTabManager::sharedInstance().setControllerClass(&KLDocumentWC::staticMetaObject);
    // Quitting is the quit sequence's alone.
    QApplication::setQuitOnLastWindowClosed(false);
    menu_bar_factory::setSpec([this] { return menuBarSpec(); });
    InstallTextPaste();
    preliminaryInit();
}

void KLDocumentAppDelegate::applicationDidFinishLaunching() {
    KLWindowTabManager& tabManager = KLWindowTabManager::sharedInstance();
    // The saved list is read before anything else here can change the settings. With an empty key
    // or no saved value it is an empty list, and launch goes on to queued and recovered files.
    const QStringList reopenList = filesToReopen().toStringList();
    if (SubsystemServices().setUpTextEngine) {
        SubsystemServices().setUpTextEngine();
    }
    // Holds back recordSession until the old session is open again. Without it, a focus change
    // halfway through the launch would replace the saved list with the few windows open so far.
    finishingLaunch_ = true;
    initOnLaunch();
    // From here openFile opens instead of queueing, and untitled windows are allowed; the steps
    // below depend on it. The recovery copies are taken next, before the first file opens, because
    // openFileOrItsRecovery looks for a file's copy as it opens the file.
    launching_ = false;
    recovered_.take(KLRecoveryCopies());
    if (!reopenList.isEmpty()) {
        // Loaded before the files open, since openFile looks up each file's saved tab record to
        // put its window back into its group.
        tabManager.loadWindowTabDicts();
    }
    // All three keys must be down: masking and comparing with the whole set means that Control and
    // Option alone still reopen the session. Queued files and recovered documents open either way.
    if ((QGuiApplication::queryKeyboardModifiers() & kSkipReopenModifiers) != kSkipReopenModifiers) {
        openReopenList(reopenList);
    }
    tabManager.restoreFrontmostTabbedWindows();
    openQueuedFiles();
    openRecoveredDocuments();
    // The flag is set by the reopened, queued and recovered documents that did open. If every one
    // of them failed, the user still gets an untitled window.
    if (!openedWindowsAtLaunch_) {
        applicationOpenUntitledFile();
    }
    if (SubsystemServices().startUpdateAutoCheck) {
        SubsystemServices().startUpdateAutoCheck();
    }
    if (SubsystemServices().startNewsAutoCheck) {
        SubsystemServices().startNewsAutoCheck();
    }
    // Must be cleared before the recordSession call at the end, which would otherwise return
    // without recording anything.
    finishingLaunch_ = false;
    initAfterLaunch();
    ClosePanels();
    // Settings that can't be kept are told over the first window.
    SetUnkeptSettingsNotice(ShowUnkeptSettingsAlert);
    tellRecoveredDocuments();
    recordSession();
}

void KLDocumentAppDelegate::openReopenList(const QStringList& archives) {
    // Saved front window first: the front window's file opens last.
    for (auto it = archives.crbegin(); it != archives.crend(); ++it) {
        // An entry that can't be resolved, whose file fails the check or lies in the trash is
        // passed over, and the others still open. For a saved list C, B, A the files open as A, B,
        // C, leaving C in front.
        std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithObject(*it);
        if (!locator || !locator->verify(nullptr, false, nullptr) || locator->isInTrash()) {
            continue;
        }
        if (applicationOpenFile(locator->path())) {
            openedWindowsAtLaunch_ = true;
        }
    }
}

void KLDocumentAppDelegate::openQueuedFiles() {
    // While this is set, bringForwardLater waits kDelayedFileForwardMs. A file asked for at launch
    // thus ends in front of the session's windows, even when the session had already opened it.
    openingDelayedFile_ = true;
    const QStringList queued = openFilePaths_;
    for (const QString& path : queued) {
        if (applicationOpenFile(path)) {
            openedWindowsAtLaunch_ = true;
        }
    }
    openingDelayedFile_ = false;
    // Emptied because the same list is filled again at quit with the files to reopen.
    openFilePaths_.clear();
}

// An empty key from reopenFilesKey means this application keeps no session; saveFilesToReopen
// makes the same test before writing.
QVariant KLDocumentAppDelegate::filesToReopen() const {
    const QString key = reopenFilesKey();
    return key.isEmpty() ? QVariant() : KLUserDefaults::standard().object(key);
}

bool KLDocumentAppDelegate::applicationShouldOpenUntitledFile() const {
    return ModalWindow() == nullptr;
}

// Handles a second start of the application without files: the front document window comes
// forward, or an untitled one opens if no document window is left, no modal window runs and
// applicationShouldHandleReopen agrees.
void KLDocumentAppDelegate::handleReopen() {
    if (KLDocumentWC* front = frontmostController()) {
        window_tabbing::makeKeyAndOrderFront(front->window());
        return;
    }
    if (applicationShouldHandleReopen(false) && applicationShouldOpenUntitledFile()) {
        applicationOpenUntitledFile();
    }
}

void KLDocumentAppDelegate::handleOpenRequest(const QStringList& paths) {
    // While the quit's questions are up nothing may open. An empty request goes the same way: it
    // adds no file and only brings the question forward.
    if (quitCoordinator_.state() == KLQuitCoordinator::State::Asking) {
        holdUntilQuitEnds(paths);
    } else if (paths.isEmpty()) {
        handleReopen();
    } else {
        applicationOpenFiles(paths);
    }
}

// A window opened over the quit's question would close with the quit unseen,
// or, as a tab, hide the question: the question comes forward instead, and
// the files wait for the answer.
void KLDocumentAppDelegate::holdUntilQuitEnds(const QStringList& paths) {
    for (const QString& each : paths) {
        const QString path = CleanFilePath(each);
        // A file that already has a window needs no holding: it stays open if the quit is
        // cancelled, and the session record covers it otherwise.
        if (path.isEmpty() || path == QLatin1String("/") || windowForFile(path)) {
            continue;
        }
        // Removing before prepending keeps one entry per file, at its latest place. Requests for
        // A, B and A again give the list A, B, so that A comes forward last.
        filesAskedDuringQuit_.removeAll(path);
        // The last one asked for comes forward last.
        filesAskedDuringQuit_.prepend(path);
        LogString(QStringLiteral("\"%1\" was asked for while quitting: it opens when the quit is cancelled "
                                 "or at the next launch.")
                      .arg(path));
    }
    if (auto* asking = qobject_cast<QMainWindow*>(DocumentWindowWithSheet())) {
        window_tabbing::makeKeyAndOrderFront(asking);
    }
}

void KLDocumentAppDelegate::openFilesAskedDuringQuit() {
    // Taking the list also empties it, so that a later quit doesn't save these files again as
    // still waiting. It holds the newest request first; reversed, B, A opens as A, then B.
    QStringList paths = std::exchange(filesAskedDuringQuit_, {});
    std::reverse(paths.begin(), paths.end());
    if (!paths.isEmpty()) {
        openFiles(paths);
    }
}

// Opening.

bool KLDocumentAppDelegate::applicationOpenFile(const QString& path) {
    return openFile(path, true);
}

void KLDocumentAppDelegate::applicationOpenFiles(const QStringList& paths) {
    openFiles(paths);
}

void KLDocumentAppDelegate::openFiles(const QStringList& paths) {
    // The batch number goes up once for the whole list, and openFile is told not to raise it
    // again, so files opened together share one number. applicationOpenFile starts a batch of its
    // own.
    ++openBatch_;
    // In the order given: each new tab goes after the ones before it.
    for (const QString& path : paths) {
        openFile(path, false);
    }
}

// The one way in for opening a file by path. True means that the request was accepted: queued,
// already open, or opened in a new window. False means an empty path, the root folder or a file
// that gave no window.
bool KLDocumentAppDelegate::openFile(const QString& pathOrUrl, bool newBatch) {
    const QString path = CleanFilePath(pathOrUrl);
    if (path.isEmpty() || path == QLatin1String("/")) {
        return false;
    }
    // Before launch is done no window may open, so the file waits for openQueuedFiles. The answer
    // is true even when shouldOpenAfterLaunch turns the file down, since the request has been
    // dealt with.
    if (launching_) {
        if (shouldOpenAfterLaunch(path)) {
            openFilePaths_.append(path);
        }
        return true;
    }
    if (QMainWindow* shown = windowForFile(path)) {
        // Deferred as a new window's is, so that windows come forward in the
        // order their files were named.
        bringForwardLater(shown);
        return true;
    }
    KLWindowTabManager& tabManager = KLWindowTabManager::sharedInstance();
    QString tabIdentifier;
    // Looked up before the window exists, because the tab identifier is needed to open it. The
    // record is null for a file without a saved tab.
    QVariantMap* record = tabManager.tabDictForFile(path, &tabIdentifier);
    if (newBatch) {
        ++openBatch_;
    }
    QMainWindow* window = openFileOrItsRecovery(path, tabIdentifier);
    if (!window) {
        return false;
    }
    installMenuBar(window);
    // A saved record ties the window to its place in the tab groups. With only an identifier
    // known, the window is put into that group without a record.
    if (record) {
        tabManager.assignWindow(window, record, tabIdentifier, path);
    } else if (!tabIdentifier.isEmpty()) {
        tabManager.forceWindow(window, tabIdentifier);
    }
    bringForwardLater(window);
    recordRecentFile(path);
    recordSessionSoon();
    return true;
}

void KLDocumentAppDelegate::bringForwardLater(QMainWindow* window) {
    // The window is the timer's context object, so a window destroyed before the delay is over is
    // not touched.
    QTimer::singleShot(openingDelayedFile_ ? kDelayedFileForwardMs : 0, window,
                       [window] { window_tabbing::makeKeyAndOrderFront(window); });
}

// Both sides are compared in their clean form, so a link and its target count as one file. The
// stored path is compared as it stands first, which spares resolving it when it already matches.
// Null when the path is empty or no open document shows the file.
QMainWindow* KLDocumentAppDelegate::windowForFile(const QString& path) {
    const QString wanted = CleanFilePath(path);
    if (wanted.isEmpty()) {
        return nullptr;
    }
    const QList<KLDocumentWC*> open = KLDocumentWC::openControllers();
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        const QString shown = (*it)->filePath();
        if (!shown.isEmpty() && (shown == wanted || CleanFilePath(shown) == wanted)) {
            return (*it)->window();
        }
    }
    return nullptr;
}

KLDocumentWC* KLDocumentAppDelegate::frontmostController() const {
    for (QWidget* window : window_order::frontToBack()) {
        KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
        if (controller && !controller->isClosed()) {
            return controller;
        }
    }
    return nullptr;
}

void KLDocumentAppDelegate::recordRecentFile(const QString& path) {
    // Folders are kept out of the recent documents, as are files the application excludes through
    // shouldRecordInRecents.
    if (path.isEmpty() || !shouldRecordInRecents(path) || QFileInfo(path).isDir()) {
        return;
    }
    KLRecentDocuments::sharedInstance().noteNewRecentDocument(path);
}

bool KLDocumentAppDelegate::shouldBringWindowForward(const QWidget* window) const {
    return KLDocumentWC::controllerOfWindow(window) != nullptr;
}

void KLDocumentAppDelegate::allowTabbing(QMainWindow* window) {
    if (window) {
        window_tabbing::setTabbingMode(window, window_tabbing::TabbingMode::Automatic);
    }
}

void KLDocumentAppDelegate::installMenuBar(QMainWindow* window) {
    // Callers may pass on the result of a failed open without testing it. The document commands
    // are made only for a document window that has no responder yet, so a repeated call adds no
    // second set.
    if (!window) {
        return;
    }
    menu_bar_factory::install(window);
    KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
    if (controller && !action_dispatch::responder(window)) {
        new KLDocumentCommands(window);
    }
}

// Untitled windows.

bool KLDocumentAppDelegate::applicationOpenUntitledFile() {
    if (launching_) {
        return false;
    }
    KLWindowTabManager& tabManager = KLWindowTabManager::sharedInstance();
    // An identifier set on the manager, as newWindowForTab does, decides the tab group. Otherwise
    // the main window's group is used if there is one, and an empty identifier is passed on if
    // not.
    QString tabIdentifier = tabManager.windowTabIdentifier();
    if (tabIdentifier.isEmpty()) {
        bool ok = false;
        const QString mainIdentifier = tabManager.mainWindowTabIdentifier(&ok);
        if (ok) {
            tabIdentifier = mainIdentifier;
        }
    }
    QMainWindow* window = openUntitled(tabIdentifier);
    installMenuBar(window);
    return window != nullptr;
}

void KLDocumentAppDelegate::newWindowForTab(QMainWindow* sender) {
    KLWindowTabManager& tabManager = KLWindowTabManager::sharedInstance();
    if (sender) {
        // The identifier is handed over through the manager for the length of this one call. It is
        // cleared afterwards, or later untitled windows would join the sender's group too.
        tabManager.setWindowTabIdentifier(window_tabbing::tabbingIdentifier(sender));
    }
    applicationOpenUntitledFile();
    tabManager.setWindowTabIdentifier(QString());
}

// Printing.

KLDocumentAppDelegate::PrintReply KLDocumentAppDelegate::applicationPrintFiles(const QStringList& paths,
                                                                               const QVariantMap& settings,
                                                                               bool showPrintPanels,
                                                                               PrintReplyHandler reply) {
    // One print job at a time. A refused job is answered by the return value alone: its reply
    // handler is not called and the running walk is left as it is.
    if (paths.isEmpty() || printWalk_) {
        return PrintReply::Failure;
    }
    printWalk_ = std::make_unique<PrintWalk>();
    printWalk_->paths = paths;
    printWalk_->settings = settings;
    printWalk_->showPanels = showPrintPanels;
    printWalk_->reply = std::move(reply);
    printNextFile();
    // The walk ended without waiting for a panel, so the result is returned directly and the
    // handler is not used. The walk must be reset before the quit check, which does nothing while
    // one exists.
    if (printWalk_ && printWalk_->result) {
        const PrintReply result = *printWalk_->result;
        printWalk_.reset();
        quitWhenNoDocumentWindowIsLeft();
        return result;
    }
    printWalk_->answeredLater = true;
    return PrintReply::ReplyLater;
}

void KLDocumentAppDelegate::printNextFile() {
    PrintWalk& walk = *printWalk_;
    while (walk.next < walk.paths.size()) {
        const QString path = CleanFilePath(walk.paths[walk.next++]);
        QMainWindow* window = windowForFile(path);
        // Remembered before the file is opened: a window the user already had stays open after
        // printing, one opened for the job is closed again.
        const bool openedForPrinting = !window;
        if (window) {
            window_tabbing::makeKeyAndOrderFront(window);
        } else if (applicationOpenFile(path)) {
            window = windowForFile(path);
        }
        KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
        if (!controller) {
            walk.allPrinted = false;
            continue;
        }
        const uint32_t result = controller->printWithInfo(MakePrinter(walk.settings), walk.showPanels);
        // The print panel is up. The walk stops here and goes on when replyToOpenOrPrint reports
        // how the panel ended.
        if (result == kPrintLater) {
            walk.waitingWindow = window;
            walk.closeWaitingWindow = openedForPrinting;
            return;
        }
        if (result != kPrintRan) {
            walk.allPrinted = false;
        }
        if (openedForPrinting) {
            closeWindow(window, controller);
        }
    }
    finishPrintWalk();
}

void KLDocumentAppDelegate::replyToOpenOrPrint(DelegateReply reply) {
    // Replies that belong to no waiting window are ignored. The waiting window is cleared before
    // the walk goes on, so a repeated reply can't advance it twice.
    if (!printWalk_ || !printWalk_->waitingWindow) {
        return;
    }
    PrintWalk& walk = *printWalk_;
    QMainWindow* window = walk.waitingWindow;
    walk.waitingWindow = nullptr;
    if (reply != DelegateReply::Success) {
        walk.allPrinted = false;
    }
    if (walk.closeWaitingWindow) {
        // The panel's sheet is still closing on it.
        QTimer::singleShot(0, window,
                           [this, window] { closeWindow(window, KLDocumentWC::controllerOfWindow(window)); });
    }
    printNextFile();
}

void KLDocumentAppDelegate::finishPrintWalk() {
    PrintWalk& walk = *printWalk_;
    walk.result = walk.allPrinted ? PrintReply::Success : PrintReply::Failure;
    if (!walk.answeredLater) {
        return;
    }
    // The handler and the result are copied out because resetting the walk destroys them. It is
    // reset before the handler runs, so that the handler may start another print job.
    const PrintReplyHandler reply = walk.reply;
    const PrintReply result = *walk.result;
    printWalk_.reset();
    if (reply) {
        reply(result);
    }
    // Deferred behind the closing of the last printed window, which replyToOpenOrPrint queued
    // earlier; checked at once, that window would still count as open.
    QTimer::singleShot(0, this, [this] { quitWhenNoDocumentWindowIsLeft(); });
}

// Closing.

void KLDocumentAppDelegate::closeWindow(QWidget* window, KLDocumentWC* controller) {
    // The controller may be null and is then looked up. A document window closes through its
    // controller, any other window directly; with neither, nothing happens.
    if (!controller) {
        controller = KLDocumentWC::controllerOfWindow(window);
    }
    if (controller) {
        controller->closeWindow();
    } else if (window) {
        window->close();
    }
}

void KLDocumentAppDelegate::lastDocumentWindowClosed() {
    // On Linux a process without windows has no menu bar left to be reached
    // by: closing the last document window quits, through the quit sequence.
    QTimer::singleShot(0, this, [this] { quitWhenNoDocumentWindowIsLeft(); });
}

void KLDocumentAppDelegate::quitWhenNoDocumentWindowIsLeft() {
    // Tested when the deferred call runs, so a document opened in the meantime keeps the
    // application alive. A print walk counts as a reason to stay because it may have no window
    // open between two files.
    if (launching_ || quitCoordinator_.isQuitting() || printWalk_ ||
        !KLDocumentWC::openControllers().isEmpty()) {
        return;
    }
    terminate();
}

// Quitting.

KLQuitCoordinator::TerminateReply KLDocumentAppDelegate::applicationShouldTerminate() {
    // A window whose sheet (a question, a panel) is up cannot be asked
    // another question, and its sheet would never continue the quit.
    if (DocumentWindowWithSheet()) {
        QApplication::beep();
        return KLQuitCoordinator::TerminateReply::Cancel;
    }
    if (!normalize()) {
        return KLQuitCoordinator::TerminateReply::Cancel;
    }
    // Answers left from an earlier, cancelled quit would make stepQuitWalk pass over those
    // windows, and their unsaved changes would close without a question.
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        controller->forgetQuitAnswer();
    }
    // Comes before the search for unsaved documents: ending an edit can commit typed text and so
    // make a document dirty, which must then be asked about.
    recordSessionForQuit(true);
    // Nothing closes before every question is answered: Cancel leaves the
    // session as it was.
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        if (controller->doc() && controller->doc()->isDirty()) {
            closeNextDirtyWindow();
            return KLQuitCoordinator::TerminateReply::Later;
        }
    }
    closeWindowsForQuit();
    return KLQuitCoordinator::TerminateReply::Now;
}

// The files and tab groups the next launch reopens, taken while every
// window is still open: the groups dissolve as their windows close.
void KLDocumentAppDelegate::recordSessionForQuit(bool endEditing) {
    openFilePaths_.clear();
    KLWindowTabManager& tabManager = KLWindowTabManager::sharedInstance();
    tabManager.prepareToSaveState();
    for (const SessionWindow& each : SessionWindowsBackToFront()) {
        if (endEditing) {
            EndEditing(each.window);
        }
        if (each.reopened) {
            openFilePaths_.prepend(each.path);
        }
        // Private and untitled windows are registered as well, although their files are not put on
        // the reopen list.
        tabManager.registerWindowTab(each.window, each.path);
    }
}

void KLDocumentAppDelegate::recordSessionSoon() {
    if (!launching_ && !finishingLaunch_ && !quitCoordinator_.isQuitting()) {
        sessionTimer_->start();
    }
}

void KLDocumentAppDelegate::recordSession() {
    // The method is also called directly, and a pending timer would then only repeat the work.
    sessionTimer_->stop();
    // The conditions of recordSessionSoon are tested again, since a quit may have begun after the
    // timer was started. Recording while windows close one by one would shrink the saved session
    // to nothing.
    if (launching_ || finishingLaunch_ || quitCoordinator_.isQuitting()) {
        return;
    }
    QStringList paths;
    QList<std::pair<QMainWindow*, QString>> windows;
    for (const SessionWindow& each : SessionWindowsBackToFront()) {
        if (each.reopened) {
            paths.prepend(each.path);
        }
        windows.append({each.window, each.path});
    }
    std::pair<QStringList, QList<QVariantMap>> session{
        reopenArchives(paths), KLWindowTabManager::sharedInstance().groupsOf(windows)};
    // Most focus changes within one window leave files and groups as they were; comparing with the
    // last record avoids writing and syncing the settings for them.
    if (recordedSession_ == session) {
        return;
    }
    saveFilesToReopen(session.first);
    KLWindowTabManager::saveGroups(session.second);
    KLUserDefaults::standard().sync();
    recordedSession_ = std::move(session);
}

void KLDocumentAppDelegate::terminateWithoutAsking(const QString& cause) {
    // Nothing is left to keep once the quit has finished. Otherwise unsaved changes are stored
    // whether or not the launch was complete, and before the coordinator is told to end.
    if (quitCoordinator_.state() == KLQuitCoordinator::State::Terminated) {
        return;
    }
    sessionTimer_->stop();
    // Until the last session's files have opened, it is the one to keep.
    const bool launched = !launching_ && !finishingLaunch_;
    if (launched) {
        recordSessionForQuit(false);
    }
    keepUnsavedChanges(cause);
    quitCoordinator_.terminateWithoutAsking(launched);
}

void KLDocumentAppDelegate::keepUnsavedChanges(const QString& cause) {
    KLRecoveryCopies store;
    KeepUnsavedChangesForRecovery(store, cause);
}

// Recovered changes to a file open in its window, unless the file changed
// since they began; a copy that can't be read leaves the file to open as it
// is.
QMainWindow* KLDocumentAppDelegate::openFileOrItsRecovery(const QString& path, const QString& tabIdentifier) {
    // Taking the copy removes it from the recovered set, so it opens once. If it can't be read,
    // the file itself is opened below.
    if (const std::optional<RecoveryCopy> copy = recovered_.takeCopyForFile(path)) {
        if (QMainWindow* window = openRecovered(*copy, path, tabIdentifier)) {
            return window;
        }
    }
    return openFileWithTabIdentifier(path, tabIdentifier);
}

QMainWindow* KLDocumentAppDelegate::openRecovered(const RecoveryCopy& copy, const QString& filePath,
                                                  const QString& tabIdentifier) {
    QString reason;
    QMainWindow* window = openRecoveredCopy(copy, filePath, tabIdentifier, &reason);
    // Either outcome is noted in recovered_, from which tellRecoveredDocuments later takes its
    // notice. An empty file path opens the copy as an untitled document.
    if (window) {
        recovered_.noteOpened(copy, filePath);
    } else {
        recovered_.noteUnreadable(copy, reason);
    }
    return window;
}

// After the session's files: the recovered changes to other files, then
// those that open untitled.
void KLDocumentAppDelegate::openRecoveredDocuments() {
    // These go through openFile, which takes each file's copy on the way. takeRest must follow, so
    // that it returns only the copies no file has claimed and a change doesn't open twice.
    for (const QString& path : recovered_.filesToOpen()) {
        if (applicationOpenFile(path)) {
            openedWindowsAtLaunch_ = true;
        }
    }
    for (const RecoveryCopy& copy : recovered_.takeRest()) {
        if (QMainWindow* window = openRecovered(copy, QString(), QString())) {
            installMenuBar(window);
            bringForwardLater(window);
            openedWindowsAtLaunch_ = true;
        }
    }
}

void KLDocumentAppDelegate::tellRecoveredDocuments() {
    if (const std::optional<QStringList> notice = recovered_.takeNotice()) {
        LogString(notice->join(QLatin1Char(' ')));
        // Once the windows of the launch have come forward, so that none
        // comes over it.
        QTimer::singleShot(kDelayedFileForwardMs, this,
                           [notice] { KLAlert::sharedInstance().giveAlertWithStrings(*notice); });
    }
}

void KLDocumentAppDelegate::closeWindowsForQuit() {
    // Closes from back to front and passes over panels. Windows without a controller are closed if
    // they are visible; documents already closed are not closed again.
    const QList<QWidget*> windows = WindowsFrontToBack();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        if (IsPanelWindow(window)) {
            continue;
        }
        KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
        if (controller ? !controller->isClosed() : window->isVisible()) {
            closeWindow(window, controller);
        }
    }
}

void KLDocumentAppDelegate::closeNextDirtyWindow() {
    // An answer can arrive after the quit was cancelled or has gone on; it must not start the walk
    // again.
    if (quitCoordinator_.state() != KLQuitCoordinator::State::Asking) {
        return;
    }
    // Each answer starts the walk again from the front window, and windows already answered are
    // skipped. With B and C unsaved, the first pass stops at one, the second at the other, and the
    // third finds none, closes the windows and confirms the quit.
    for (QWidget* window : WindowsFrontToBack()) {
        if (!IsPanelWindow(window) && !stepQuitWalk(window)) {
            return;
        }
    }
    closeWindowsForQuit();
    replyToApplicationShouldTerminate(true);
}

// One window of the quit walk; NO when the walk waits (a question is up) or
// was cancelled. Clean windows stay open until the walk ends.
bool KLDocumentAppDelegate::stepQuitWalk(QWidget* window) {
    KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window);
    // An answered window's question may still be closing.
    if (!controller || controller->isClosed() || controller->answeredQuitQuestion()) {
        return true;
    }
    if (AttachedSheet(window)) {
        // Not a question of this walk: it would never answer the walk.
        replyToApplicationShouldTerminate(false);
        return false;
    }
    // A document saved while an earlier question was up needs no question.
    if (!controller->doc() || !controller->doc()->isDirty()) {
        return true;
    }
    // A refusal cancels the whole quit, not just this window. Otherwise the question is up, and
    // the walk waits for its answer.
    if (!controller->windowShouldClose(this)) {
        replyToApplicationShouldTerminate(false);
        return false;
    }
    // The question's answer goes on with the walk.
    return false;
}

void KLDocumentAppDelegate::replyToApplicationShouldTerminate(bool terminateNow) {
    quitCoordinator_.replyToTerminate(terminateNow);
}

void KLDocumentAppDelegate::applicationWillTerminate() {
    prepareToQuit();
    // Uses the list made by recordSessionForQuit: after a quit that asked its questions the
    // windows are already closed and can't be listed any more. The sync writes the settings out
    // before the process ends.
    saveFilesToReopen(reopenArchives(sessionPathsAtQuit()));
    KLWindowTabManager::sharedInstance().saveStateToPrefs();
    KLUserDefaults::standard().sync();
}

QStringList KLDocumentAppDelegate::sessionPathsAtQuit() const {
    // Files held back during the quit go first, as the frontmost. With B, A held and C, A open,
    // the result is B, A, C; the next launch opens C, A, B and ends with B in front.
    QStringList paths = filesAskedDuringQuit_;
    for (const QString& path : openFilePaths_) {
        if (!paths.contains(path)) {
            paths.append(path);
        }
    }
    return paths;
}

QStringList KLDocumentAppDelegate::reopenArchives(const QStringList& paths) {
    // With the workspace not to be saved the list is empty, and saveFilesToReopen then removes the
    // stored one instead of leaving an old session behind.
    if (!saveWorkspace()) {
        return {};
    }
    const QString supportFolder =
        PathForUserFolder(kApplicationSupportFolder) + QStringLiteral("/Harrowmint/");
    QStringList archives;
    for (const QString& path : paths) {
        // Files in the support folder are the application's own and are reopened only if
        // rememberShoeboxFile says so. The closing slash in the folder's path keeps a neighbour
        // whose name merely begins alike from matching.
        if (path.startsWith(supportFolder) && !rememberShoeboxFile(path)) {
            continue;
        }
        const QString archive = KLFileLocator(path).archive(false);
        if (!archive.isEmpty()) {
            archives.append(archive);
        }
    }
    return archives;
}

void KLDocumentAppDelegate::saveFilesToReopen(const QStringList& archives) {
    const QString key = reopenFilesKey();
    if (key.isEmpty()) {
        return;
    }
    // No entry is stored for an empty session, so the next launch reads an empty list and opens an
    // untitled window if nothing else is waiting.
    if (archives.isEmpty()) {
        KLUserDefaults::standard().remove(key);
    } else {
        KLUserDefaults::standard().setValue(key, archives);
    }
}

// Help.

void KLDocumentAppDelegate::showAppHelp() {
    if (SubsystemServices().displayHelp) {
        SubsystemServices().displayHelp(kNotFound);
    }
}

void KLDocumentAppDelegate::showNonContextualHelp() {
    showAppHelp();
}

// Commands.

KLMenuBarSpec KLDocumentAppDelegate::menuBarSpec() const {
    return FrameworkMenuBarSpec();
}

void KLDocumentAppDelegate::openDocument() {
    QStringList filters;
    for (const QString& type : KLDocumentWC::saveTypes()) {
        // Both spellings are listed because file name filters can be case-sensitive: the type
        // "TXT" gives "TXT (*.TXT *.txt)".
        filters.append(QStringLiteral("%1 (*.%1 *.%2)").arg(type, type.toLower()));
    }
    filters.append(QStringLiteral("All files (*)"));
    const QStringList chosen = QFileDialog::getOpenFileNames(
        MainWindow(), QStringLiteral("Select a file to open"), QString(), filters.join(QStringLiteral(";;")));
    if (!chosen.isEmpty()) {
        // Opened from the event loop, once the command that showed the dialog has returned.
        // Cancelling the dialog gives an empty list and opens nothing.
        QTimer::singleShot(0, this, [this, chosen] { openFiles(chosen); });
    }
}

bool KLDocumentAppDelegate::respondsToAction(const QString& action) const {
    return actions_.contains(action);
}

void KLDocumentAppDelegate::performAction(const QString& action, QAction* sender) {
    actions_.perform(action, sender);
}

bool KLDocumentAppDelegate::validateAction(const QString& action, QAction* item) {
    // The order matters: quitting and clearing the recent documents are decided before the test
    // for a modal window and so stay available while one runs. The remaining commands are disabled
    // then, and help also needs a help service.
    if (action == QLatin1String(framework_command::kTerminate)) {
        return true;
    }
    if (action == QLatin1String(framework_command::kClearRecentDocuments)) {
        return !KLRecentDocuments::sharedInstance().paths().isEmpty();
    }
    if (ModalWindow()) {
        return false;
    }
    if (action == QLatin1String(framework_command::kShowAppHelp)) {
        return bool(SubsystemServices().displayHelp);
    }
    return true;
}
