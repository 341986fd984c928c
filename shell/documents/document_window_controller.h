#pragma once

#include "shell/documents/print_view.h"

#include <QAbstractPrintDialog>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class KLAlertController;
class KLDocument;
class KLDocumentAppHooks;
class KLUndoManager;

// The integer carried by a save question and the save panel.
enum SaveMode : int32_t {
    kSaveAndClose = 0,       // save, then close the window
    kSaveCopy = 1,           // Save a Copy
    kSaveOrSaveAs = 2,       // the window stays open
    kSaveWhileQuitting = 3,  // every answer goes back to the quit sequence
};

// The print results of printWithInfo.
enum PrintResult : uint32_t {
    kPrintRan = 1,
    kPrintLater = 2,  // the print panel runs as a sheet; the answer comes when it ends
    kPrintFailed = 3,
};

// The controller of a document window. It owns the window (a QMainWindow)
// and its document, decides whether the window may close, asks whether to
// save unsaved changes, runs the save panel for Save As, Save a Copy and the
// first save, asks before reverting, and prints. A closed window's
// controller deletes itself once the event loop has finished the close, and
// no modal alert runs: the code that runs one may be the window's own, and
// goes on with it once the alert is answered.
class KLDocumentWC : public QObject {
    Q_OBJECT
  public:
    // Without a window a plain one is made.
    explicit KLDocumentWC(std::unique_ptr<KLDocument> document,
                          std::unique_ptr<QMainWindow> window = nullptr);
    ~KLDocumentWC() override;

    QMainWindow* window() const { return window_.get(); }
    KLDocument* doc() const { return doc_.get(); }
    KLDocumentAppHooks* appDelegate() const;
    KLPrintView* printingView() const { return printingView_.get(); }
    // The window has closed; the controller goes away soon.
    bool isClosed() const { return autoreleased_; }
    // The quit walk asked this window and had Save or Don't Save for an
    // answer: the window stays open, unasked again, until the quit ends.
    bool answeredQuitQuestion() const { return answeredQuitQuestion_; }
    void forgetQuitAnswer() { answeredQuitQuestion_ = false; }
    QString filePath() const;
    // The window's title without its edited-mark placeholder.
    QString miniwindowTitle() const;

    // The controller of a document window, or null.
    static KLDocumentWC* controllerOfWindow(const QWidget* window);
    // The controllers whose windows are open, oldest first.
    static QList<KLDocumentWC*> openControllers();
    // The newest open document window whose document's path is exactly the
    // path; null for an empty path.
    static QMainWindow* windowForFile(const QString& path);

    static void setSaveTypes(const QStringList& types);
    static const QStringList& saveTypes();

    void showSaveAlert(int32_t mode);
    void showSavePanel(int32_t mode, bool forceOriginalFolder);
    void showRevertAlert();
    // Prints printView() with the printer's settings; see PrintResult. With
    // the panel, the pages' progress shows in a sheet that can cancel the
    // job. While a job prints, the window neither closes nor prints again.
    uint32_t printWithInfo(std::unique_ptr<QPrinter> info, bool showPanel);
    bool isPrinting() const { return printing_; }

    // Asked when the window is to close; `sender` is the application delegate
    // when the quit sequence asks. Without unsaved changes YES; with them the
    // save question opens and the answer is YES for the quit sequence (it
    // waits for the question) and NO for the user's close.
    bool windowShouldClose(const KLDocumentAppHooks* sender);
    // The clean-up of a closing window; runs once.
    void windowWillClose();
    // Closes the window without asking.
    void closeWindow();
    // Clears the undo history of the window, when it keeps one.
    void clearUndoHistory();

    void saveAlertEnded(KLAlertController& alert, int64_t button, uint64_t context);
    void revertAlertEnded(KLAlertController& alert, int64_t button, uint64_t context);
    void printOperationFinished(bool success);

    // Hooks.
    // The file name proposed for an untitled document.
    virtual QString defaultFileName() const;
    // The name the save question shows.
    virtual QString nameForSave() const { return miniwindowTitle(); }
    virtual QString secondarySaveMessage() const;
    // YES: Save in the save question always runs the save panel.
    virtual bool forceSaveAs() const { return false; }
    // Whether the save types hold the extension, ignoring case.
    virtual bool canSaveToFormat(const QString& extension) const;
    virtual QAbstractPrintDialog::PrintDialogOptions printOptions() const;
    // The view to print; null when there is nothing to print.
    virtual std::unique_ptr<KLPrintView> printView() { return nullptr; }
    // After every print attempt.
    virtual void printOperationWasRun() {}
    // The window's undo list, when it keeps one.
    virtual KLUndoManager* undoManager() const { return nullptr; }
    // Ends the edit of the field being typed in, its text committed; NO
    // when the text was refused (the user was told why) and stays in its
    // field to mend, or its commit is still under way: the close or the
    // quit that asked is called off. Base: YES.
    virtual bool endEditing() { return true; }
    // Commits the field being edited where that needs no answer of the
    // user (the program is ending without asking): what would need one is
    // left out. Base: nothing.
    virtual void commitEditingWithoutAsking() {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cancelQuitIn(int32_t mode);
    void closeAfterQuestion(int32_t mode);
    void goOnWithQuit();
    QString proposedSavePath(int32_t mode) const;
    void savePanelEnded(int32_t mode, QString path);
    bool confirmAddedExtension(QString* path);
    bool refuseFileOfOtherWindow(const QString& path);
    void finishSavedWhileQuitting(bool hadPath);
    void runPrintPanel();
    bool runPrintOperation(bool showProgress);

    // The window goes first: its views may refer to the document.
    std::unique_ptr<KLDocument> doc_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<KLPrintView> printingView_;
    std::unique_ptr<QPrinter> printer_;
    bool autoreleased_ = false;
    bool closingWithoutAsking_ = false;
    bool answeredQuitQuestion_ = false;
    bool printing_ = false;
};
