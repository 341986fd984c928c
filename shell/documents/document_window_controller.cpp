/*
 * Ties one document to one window and runs what needs the user's answer: closing, saving,
 * reverting and printing. Alerts and panels do not return their answer; each hands it to a
 * matching "Ended" or "Finished" method. A mode number travels with the save question and the save
 * panel, and decides whether the window stays, closes or lets the quit sequence go on. While
 * quitting, each refusal or failure must be reported through cancelQuitIn, or the platform's quit
 * request stays unanswered. Open windows are found through a shared list and a property on the
 * window.
 */
#include "shell/documents/document_window_controller.h"

#include "foundation/files/file_helpers.h"
#include "foundation/files/path_strings.h"
#include "foundation/strings/string_helpers.h"
#include "platform/windows/window_order.h"
#include "platform/windows/window_tabbing.h"
#include "shell/documents/document.h"
#include "shell/documents/document_app_hooks.h"
#include "shell/documents/print_panel_file_check.h"
#include "shell/documents/print_progress_panel.h"
#include "shell/documents/print_view.h"
#include "shell/documents/replace_question.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/services/alert.h"
#include "shell/services/alert_controller.h"
#include "shell/services/shared_panels.h"
#include "shell/services/undo_manager.h"
#include "shell/windows/application_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Set on the window by the constructor and emptied when it closes, so controllerOfWindow then
// gives null even while the window object still exists.
constexpr char kControllerProperty[] = "kl.windowController";

// Allocated once and not deleted, so a controller destroyed late in the program's exit can still
// take itself off the list.
QList<KLDocumentWC*>& Controllers() {
    static QList<KLDocumentWC*>* controllers = new QList<KLDocumentWC*>;
    return *controllers;
}

QStringList& SaveTypes() {
    static QStringList* types = new QStringList;
    return *types;
}

// Index into the save types of the format chosen last.
uint64_t g_lastFormatIndex = 0;

// The index is held to the last entry, since the list can be replaced by a shorter one: with three
// types, index 7 gives entry 2. Without save types the result is empty.
QString LastFormatType() {
    const QStringList& types = SaveTypes();
    return types.isEmpty() ? QString()
                           : types.value(qsizetype(qMin<uint64_t>(g_lastFormatIndex, types.size() - 1)));
}

QStringList NameFilters() {
    QStringList filters;
    // The type "TXT" gives "TXT (*.TXT *.txt)".
    for (const QString& type : SaveTypes()) {
        // Name filters match case-sensitively here.
        filters.append(QStringLiteral("%1 (*.%1 *.%2)").arg(type, type.toLower()));
    }
    return filters;
}

}  // namespace

// Without a window given, a plain QMainWindow is made. The document learns its controller before
// its title is set, because it reaches the window through the controller.
KLDocumentWC::KLDocumentWC(std::unique_ptr<KLDocument> document, std::unique_ptr<QMainWindow> window)
    : doc_(std::move(document)), window_(window ? std::move(window) : std::make_unique<QMainWindow>()) {
    window_order::startTracking();
    window_->setProperty(kControllerProperty, QVariant::fromValue<QObject*>(this));
    window_->installEventFilter(this);
    Controllers().append(this);
    if (doc_) {
        doc_->setWindowController(this);
        doc_->setWindowTitle();
    }
}

// The filter and the property go first, so that nothing reaches this half-destroyed object while
// the window is torn down. The window is destroyed explicitly while the document still exists, as
// its views may draw from it.
KLDocumentWC::~KLDocumentWC() {
    Controllers().removeAll(this);
    if (window_) {
        window_->removeEventFilter(this);
        window_->setProperty(kControllerProperty, QVariant());
    }
    window_.reset();
    if (doc_) {
        doc_->setWindowController(nullptr);
    }
}

KLDocumentAppHooks* KLDocumentWC::appDelegate() const {
    return DocumentAppHooks();
}

QString KLDocumentWC::filePath() const {
    return doc_ ? doc_->filePath() : QString();
}

QString KLDocumentWC::miniwindowTitle() const {
    QString title = window_ ? window_->windowTitle() : QString();
    // "[*]" is Qt's placeholder for the modified mark and is not meant to be read: "Notes[*]"
    // gives "Notes".
    return title.remove(QLatin1String("[*]"));
}

KLDocumentWC* KLDocumentWC::controllerOfWindow(const QWidget* window) {
    if (!window) {
        return nullptr;
    }
    return qobject_cast<KLDocumentWC*>(window->property(kControllerProperty).value<QObject*>());
}

// A closed controller stays in the shared list until its destructor runs, so it has to be left out
// here.
QList<KLDocumentWC*> KLDocumentWC::openControllers() {
    QList<KLDocumentWC*> open;
    for (KLDocumentWC* controller : Controllers()) {
        if (!controller->isClosed()) {
            open.append(controller);
        }
    }
    return open;
}

// Searches from the controller made last to the first and compares paths exactly. The empty path
// is turned away first, as it would match any untitled document.
QMainWindow* KLDocumentWC::windowForFile(const QString& path) {
    if (path.isEmpty()) {
        return nullptr;
    }
    const QList<KLDocumentWC*> open = openControllers();
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if ((*it)->filePath() == path) {
            return (*it)->window();
        }
    }
    return nullptr;
}

void KLDocumentWC::setSaveTypes(const QStringList& types) {
    SaveTypes() = types;
}

const QStringList& KLDocumentWC::saveTypes() {
    return SaveTypes();
}

// Closing.

bool KLDocumentWC::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the event and keeps the window open; returning false lets Qt go on
    // with its own handling.
    if (watched != window_.get()) {
        return false;
    }
    if (event->type() == QEvent::Close) {
        // The pages being printed are drawn from the document.
        if (printing_) {
            event->ignore();
            return true;
        }
        // The field being edited counts as a change to save; one whose text
        // was refused keeps the window open. Closed without asking, the
        // window takes an edit still open with it.
        if (!closingWithoutAsking_ && !autoreleased_ && (!endEditing() || !windowShouldClose(nullptr))) {
            event->ignore();
            return true;
        }
        event->accept();
        windowWillClose();
    } else if (event->type() == QEvent::ActivationChange) {
        if (QWidget* content = window_->centralWidget()) {
            content->update();
        }
    }
    return false;
}

// For a dirty document the question is only started here, and the result tells the caller what to
// do meanwhile. An ordinary close gets NO and waits for the answer. The quit sequence gets YES,
// and its answer arrives later through closeNextDirtyWindow or replyToApplicationShouldTerminate.
bool KLDocumentWC::windowShouldClose(const KLDocumentAppHooks* sender) {
    const bool quitting = sender && sender == appDelegate();
    if (doc_ && doc_->isDirty()) {
        showSaveAlert(quitting ? kSaveWhileQuitting : kSaveAndClose);
        return quitting;
    }
    if (doc_) {
        doc_->prepareToClose();
    }
    return true;
}

// Does the work of closing once, whichever way the window was closed. The flag is set before
// anything else, so a close that comes in again during these steps returns at once.
void KLDocumentWC::windowWillClose() {
    if (autoreleased_) {
        return;
    }
    autoreleased_ = true;
    window_->setProperty(kControllerProperty, QVariant());
    // Ends any edit in progress.
    if (QWidget* focus = window_->focusWidget()) {
        focus->clearFocus();
    }
    KLWindowTabManager::sharedInstance().cancelAllowTabbing(window_.get());
    // A closed tab leaves its group now, while it still shows: the tab beside
    // it comes forward in its place, and a closed tab is never shown again.
    if (window_tabbing::TabGroup* group = window_tabbing::tabGroup(window_.get())) {
        group->removeWindow(window_.get());
    }
    // prepareToClose may already have run in windowShouldClose or closeAfterQuestion, so an
    // override must bear being called more than once for one close.
    if (doc_) {
        doc_->prepareToClose();
        doc_->setWindowController(nullptr);
    }
    ClosePanels();
    // Deletion waits until no alert runs, because an alert's answer calls back into this object,
    // and then for the event loop, because the close event may still be on the stack.
    KLAlert::whenNoAlertRuns(this, [this] { deleteLater(); });
    KLDocumentAppHooks* hooks = appDelegate();
    if (hooks) {
        hooks->documentWindowClosed();
    }
    // The hooks hear of each closed window first, and of the last one only after that, so what the
    // next launch reopens is up to date before a quit can start.
    if (hooks && openControllers().isEmpty()) {
        hooks->lastDocumentWindowClosed();
    }
}

// Closes without a question. The flag makes the event filter skip its checks; if close() still
// reports a refusal, the closing work is done directly and the window hidden. windowWillClose does
// nothing the second time if the event had already run it. During printing the call has no effect,
// and the flag stays unset.
void KLDocumentWC::closeWindow() {
    if (printing_) {
        return;
    }
    closingWithoutAsking_ = true;
    if (!window_->close()) {
        windowWillClose();
        window_->hide();
    }
}

void KLDocumentWC::clearUndoHistory() {
    if (KLUndoManager* undo = undoManager()) {
        undo->clearUndo();
    }
}

// The save question.

QString KLDocumentWC::secondarySaveMessage() const {
    return QStringLiteral("Your changes will be lost if you don't save them.");
}

// The window is brought forward first, so the user sees which document is meant. The buttons'
// order matters: saveAlertEnded gets their index, 0 for Save, 1 for Cancel and 2 for Don't Save.
// The mode goes along as the alert's context and comes back with the answer.
void KLDocumentWC::showSaveAlert(int32_t mode) {
    if (!IsMainWindow(window_.get())) {
        window_tabbing::makeKeyAndOrderFront(window_.get());
    }
    KLAlert::sharedInstance().startAlertMessage(
        QStringLiteral("Save changes to %1?").arg(nameForSave()), secondarySaveMessage(),
        {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")}, false,
        window_.get(),
        [this](KLAlertController& alert, int64_t button, uint64_t context) {
            saveAlertEnded(alert, button, context);
        },
        uint64_t(mode));
}

void KLDocumentWC::saveAlertEnded(KLAlertController& alert, int64_t button, uint64_t context) {
    const auto mode = int32_t(context);
    if (button == 0) {
        if (filePath().isEmpty() || forceSaveAs()) {
            // The panel carries the mode on, so savePanelEnded closes the window or goes on with
            // the quit in place of this method.
            showSavePanel(mode, false);
            return;
        }
        // After a failed save the window stays open with its changes, and a quit in progress is
        // called off.
        if (!doc_->save()) {
            cancelQuitIn(mode);
            return;
        }
        closeAfterQuestion(mode);
    } else if (button == 1) {
        cancelQuitIn(mode);
    } else {
        // Don't Save drops the changes, also those kept for recovery.
        doc_->dropRecoveryCopy();
        closeAfterQuestion(mode);
    }
}

// Does nothing for the other modes: no one waits for a reply there, and the window simply stays as
// it is.
void KLDocumentWC::cancelQuitIn(int32_t mode) {
    KLDocumentAppHooks* hooks = appDelegate();
    if (mode == kSaveWhileQuitting && hooks) {
        hooks->replyToApplicationShouldTerminate(false);
    }
}

// While quitting, the window is not closed here; the next dirty window gets its question instead.
void KLDocumentWC::closeAfterQuestion(int32_t mode) {
    if (mode == kSaveWhileQuitting) {
        goOnWithQuit();
        return;
    }
    doc_->prepareToClose();
    closeWindow();
}

// A later Cancel leaves this window as it is now: it closes with the others
// once the last question is answered.
void KLDocumentWC::goOnWithQuit() {
    answeredQuitQuestion_ = true;
    if (KLDocumentAppHooks* hooks = appDelegate()) {
        hooks->closeNextDirtyWindow();
    }
}

// The save panel.

QString KLDocumentWC::defaultFileName() const {
    return stringByAppendingPathExtension(nameForSave(), QStringLiteral("txt"));
}

// Without save types this is NO for every extension, so callers check for an empty list first and
// then take any name.
bool KLDocumentWC::canSaveToFormat(const QString& extension) const {
    for (const QString& type : SaveTypes()) {
        if (isFuzzyEqualToString(type, extension)) {
            return true;
        }
    }
    return false;
}

// A copy is always proposed in the format chosen last; other saves keep the file's extension if it
// is a save type. With the types "rtf" and "txt" and index 0, "Notes.doc" is proposed as
// "Notes.rtf", and so is a copy of "Notes.txt", while Save As keeps "Notes.txt".
QString KLDocumentWC::proposedSavePath(int32_t mode) const {
    QString path = filePath();
    if (path.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        path = stringByAppendingPathComponent(folder, defaultFileName());
    }
    if (!SaveTypes().isEmpty() && (mode == kSaveCopy || !canSaveToFormat(pathExtension(path)))) {
        path = stringByReplacingExtension(path, LastFormatType());
    }
    return path;
}

void KLDocumentWC::showSavePanel(int32_t mode, bool forceOriginalFolder) {
    const QString proposed = proposedSavePath(mode);
    auto* panel =
        new QFileDialog(window_.get(), QStringLiteral("Select a location and a name for the document"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    if (!SaveTypes().isEmpty()) {
        panel->setNameFilters(NameFilters());
    }
    panel->setDirectory(stringByDeletingLastPathComponent(proposed));
    panel->selectFile(lastPathComponent(proposed));
    panel->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the outcome is handled here. Cancelling gives an empty path,
    // which savePanelEnded takes as no choice. With this object as the connection's context, the
    // handler is not called once the controller is gone.
    connect(panel, &QDialog::finished, this, [this, panel, mode](int result) {
        const QStringList chosen = panel->selectedFiles();
        savePanelEnded(mode, result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    panel->open();
}

// Runs the checks in order: a name chosen, the extension added, the file not shown elsewhere, then
// the save. Each failure leaves the document open and calls off a quit in progress.
void KLDocumentWC::savePanelEnded(int32_t mode, QString path) {
    if (path.isEmpty() || !confirmAddedExtension(&path)) {
        cancelQuitIn(mode);
        return;
    }
    g_lastFormatIndex = 0;
    if (refuseFileOfOtherWindow(path)) {
        cancelQuitIn(mode);
        return;
    }
    // Has to be read before saving, since a save that is not a copy gives an untitled document its
    // path.
    const bool hadPath = !filePath().isEmpty();
    doc_->prepareToSave(false);
    if (!doc_->saveTo(path, false, mode == kSaveCopy)) {
        cancelQuitIn(mode);
        return;
    }
    // With the modes of Save As and Save a Copy the window just stays open.
    if (mode == kSaveWhileQuitting) {
        finishSavedWhileQuitting(hadPath);
    } else if (mode == kSaveAndClose) {
        closeWindow();
    }
}

// The panel confirmed the name as typed; when the save type's extension is
// added to it, a file under the longer name is another file to replace.
bool KLDocumentWC::confirmAddedExtension(QString* path) {
    // The extension is appended, not exchanged: with "txt" as the type, "Notes.v2" becomes
    // "Notes.v2.txt". The path is changed even when the user then declines, so the caller must not
    // use it after NO.
    if (SaveTypes().isEmpty() || canSaveToFormat(pathExtension(*path))) {
        return true;
    }
    *path = stringByAppendingPathExtension(*path, LastFormatType());
    if (!ItemExistsAtPath(*path)) {
        return true;
    }
    return UserAgreesToReplace(*path);
}

// Writing onto the file of another open window would leave that window
// showing, and later saving, contents that are no longer the file's.
bool KLDocumentWC::refuseFileOfOtherWindow(const QString& path) {
    // The document's own file is allowed, so Save As onto the same name works.
    QMainWindow* other = windowForFile(path);
    if (!other || other == window_.get()) {
        return false;
    }
    ShowSaveFailedAlert(QStringLiteral("I can't save the document to \"%1\". Another window shows that file; "
                                       "close it first.")
                            .arg(lastPathComponent(path)));
    return true;
}

void KLDocumentWC::finishSavedWhileQuitting(bool hadPath) {
    KLDocumentAppHooks* hooks = appDelegate();
    const QString path = filePath();
    // Only a document that was untitled before this save is added: its new path goes to the front
    // of the files to reopen, and its tab is registered under that path. The quit goes on in
    // either case.
    if (hooks && !hadPath && !path.isEmpty()) {
        hooks->openFilePaths().prepend(path);
        KLWindowTabManager::sharedInstance().registerWindowTab(window_.get(), path);
    }
    goOnWithQuit();
}

// Reverting.

void KLDocumentWC::showRevertAlert() {
    KLAlert::sharedInstance().startAlertMessage(
        QStringLiteral("Revert changes to \"%1\"?").arg(miniwindowTitle()),
        QStringLiteral(
            "The document will be reset to the most recently saved version. Your current changes will "
            "be lost."),
        {QStringLiteral("Revert"), QStringLiteral("Cancel")}, false, window_.get(),
        [this](KLAlertController& alert, int64_t button, uint64_t context) {
            revertAlertEnded(alert, button, context);
        },
        0);
}

void KLDocumentWC::revertAlertEnded(KLAlertController& alert, int64_t button, uint64_t context) {
    // Cancel, button 1, leaves the document untouched.
    if (button == 0) {
        doc_->revert();
    }
}

// Printing.

QAbstractPrintDialog::PrintDialogOptions KLDocumentWC::printOptions() const {
    return QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
           QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
}

// With the panel the result is kPrintLater, and the outcome goes to printOperationFinished
// instead. Without it the job runs before the call returns, and the result tells whether it
// printed.
uint32_t KLDocumentWC::printWithInfo(std::unique_ptr<QPrinter> info, bool showPanel) {
    // A job's progress lets events through, so a second print can be asked for during the first.
    // It is refused before the view and printer in use are replaced.
    if (printing_) {
        return kPrintFailed;
    }
    ClosePanels();
    printingView_ = printView();
    if (!printingView_ || !info) {
        printingView_.reset();
        printOperationWasRun();
        return kPrintFailed;
    }
    printer_ = std::move(info);
    // The name the user knows the application by, as in its windows' titles;
    // the print panel also names the default PDF file after the job.
    printer_->setDocName(
        QStringLiteral("%1 \u2014 %2")
            .arg(QGuiApplication::applicationDisplayName(), fileNameMinusExtension(miniwindowTitle())));
    if (showPanel) {
        runPrintPanel();
        return kPrintLater;
    }
    const bool printed = runPrintOperation(false);
    printingView_.reset();
    printer_.reset();
    printOperationWasRun();
    return printed ? kPrintRan : kPrintFailed;
}

void KLDocumentWC::runPrintPanel() {
    // Deleted once the job is done: the pages print while the panel is still
    // finishing, and the job's progress lets the event loop run.
    auto* panel = new QPrintDialog(printer_.get(), window_.get());
    panel->setOptions(printOptions());
    // Without it the page range stops at 9999, whatever the document holds.
    // The paper may change in the panel: the range reaches the most pages any paper gives.
    panel->setMinMax(1, std::max(1, printingView_->mostPageCount(*printer_)));
    panel->setWindowModality(Qt::WindowModal);
    JudgePrintFileWithoutOpeningIt(*panel);
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        // A cancelled panel runs no job but still goes through printOperationFinished, which
        // releases the view.
        const bool printed = result == QDialog::Accepted && printingView_ && runPrintOperation(true);
        panel->deleteLater();
        printOperationFinished(printed);
    });
    panel->open();
}

bool KLDocumentWC::runPrintOperation(bool showProgress) {
    // The view's own refusal comes first, and pages are counted only without one. Of 3 pages, a
    // range starting at 5 holds none, so the reason comes from NoPageInRangeReason; with 0 pages
    // the view gives it.
    QString refusal = printingView_->refusal(*printer_);
    if (refusal.isEmpty()) {
        // No page at all, or pages asked for past the last page of the paper
        // chosen: nothing prints, and the user is told why.
        const int pages = printingView_->pageCount(*printer_);
        refusal = pages > 0 ? NoPageInRangeReason(*printer_, pages) : printingView_->nothingToPrintReason();
    }
    if (!refusal.isEmpty()) {
        KLAlert::sharedInstance().giveAlertMessage(
            QStringLiteral("\"%1\" can't be printed.").arg(fileNameMinusExtension(miniwindowTitle())),
            refusal);
        return false;
    }
    // Set only after the checks, so a refused job leaves it unset. While it is set, the window
    // can't close and no other print starts, as the running job uses the document, view and
    // printer. The progress panel is gone before it is cleared.
    printing_ = true;
    std::unique_ptr<KLPrintProgressPanel> progress =
        showProgress ? std::make_unique<KLPrintProgressPanel>(window_.get()) : nullptr;
    const bool printed = RunPrintOperation(*printingView_, *printer_, progress.get());
    progress.reset();
    printing_ = false;
    return printed;
}

void KLDocumentWC::printOperationFinished(bool success) {
    // The printer stays until the next print: the closing panel still holds it.
    printingView_.reset();
    printOperationWasRun();
    // Ends a pending open-or-print request; only jobs started through the print panel come this
    // way.
    if (KLDocumentAppHooks* hooks = appDelegate()) {
        hooks->replyToOpenOrPrint(success ? DelegateReply::Success : DelegateReply::Failure);
    }
}
