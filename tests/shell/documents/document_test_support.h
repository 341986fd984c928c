#pragma once

#include "shell/documents/document.h"
#include "shell/documents/document_app_hooks.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/undo_manager.h"
#include "tests/support/replaced_files.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>

namespace testing_support {

// A document whose contents are plain bytes.
class TestDocument : public KLDocument {
  public:
    QByteArray contents;
    bool backups = true;
    bool hideExtension = false;
    bool failWriting = false;
    // Runs after the contents were written to the temporary file.
    std::function<void(const QString& path)> afterWrite;
    // Runs while the contents are prepared, before the temporary file is made.
    std::function<void()> whilePreparing;
    int attachCount = 0;
    int prepareToCloseCount = 0;
    QStringList prepareToSaveCalls;

    bool loadNativeFile(const QString& path) override;
    bool saveCore(const QString& path, bool inPlace, KLError* error) override;
    void prepareSaveContents() override {
        if (whilePreparing) {
            whilePreparing();
        }
    }
    bool makeBackups() override { return backups; }
    bool modifyFinderAttributes(FinderAttributes* attributes) override;
    void attachToSavedFile() override { ++attachCount; }
    void prepareToClose() override { ++prepareToCloseCount; }
};

// Records steps that hold nothing.
class EmptyUndoDelegate : public KLUndoDelegate {
  public:
    bool setUndoAction(int32_t, int32_t, void*, uint64_t) override { return true; }
    bool undoOrRedo(int32_t*, int32_t, void*, bool) override { return true; }
    QString undoActionName(int32_t, const void*) override { return QStringLiteral("Typing"); }
};

// A window controller with an undo list and a print view of `pages` pages,
// which refuses the printer's settings with `refusal` when it is not empty.
class TestWindowController : public KLDocumentWC {
  public:
    explicit TestWindowController(std::unique_ptr<TestDocument> document = std::make_unique<TestDocument>());

    TestDocument* testDoc() const { return static_cast<TestDocument*>(doc()); }
    KLUndoManager* undoManager() const override { return undo_.get(); }
    std::unique_ptr<KLPrintView> printView() override;
    void printOperationWasRun() override { ++printRuns; }

    int pages = 0;
    QString refusal;
    int printRuns = 0;

  private:
    EmptyUndoDelegate undoDelegate_;
    std::unique_ptr<KLUndoManager> undo_;
};

// The application delegate's side, recording what it was told.
class TestAppHooks : public KLDocumentAppHooks {
  public:
    TestAppHooks();
    ~TestAppHooks() override;

    bool launching() const override { return isLaunching; }
    QMainWindow* windowForFile(const QString& path) override { return KLDocumentWC::windowForFile(path); }
    // The tests open their windows themselves.
    bool openFile(const QString&, bool) override { return false; }
    QStringList& openFilePaths() override { return paths; }
    void closeNextDirtyWindow() override { ++closeNextCount; }
    void replyToApplicationShouldTerminate(bool terminate) override { terminateReplies.append(terminate); }
    void replyToOpenOrPrint(DelegateReply reply) override { printReplies.append(reply); }
    void allowTabbing(QMainWindow* window) override;
    void documentWindowClosed() override { ++windowClosedCount; }
    void lastDocumentWindowClosed() override { ++lastWindowClosedCount; }
    void recordRecentFile(const QString& path) override { recentFiles.append(path); }

    bool isLaunching = false;
    QStringList paths;
    int closeNextCount = 0;
    QList<bool> terminateReplies;
    QList<DelegateReply> printReplies;
    QList<QMainWindow*> allowedTabbing;
    int windowClosedCount = 0;
    int lastWindowClosedCount = 0;
    QStringList recentFiles;
};

// While it lives, answers every modal alert (and the toolkit's message boxes)
// with the button of that title, an empty title pressing Return, and keeps
// the alerts' texts. Given a key, it goes to the button with Tab and presses
// the key there instead of clicking.
class AlertAnswerer {
  public:
    explicit AlertAnswerer(QString buttonTitle = {}, Qt::Key key = Qt::Key_unknown);
    ~AlertAnswerer();
    // Each alert's texts, joined by newlines.
    const QStringList& alerts() const { return alerts_; }

  private:
    void answerIfShown();
    QString title_;
    Qt::Key key_;
    QStringList alerts_;
    QTimer timer_;
};

// The texts of an alert, joined by newlines.
QString AlertText(QWidget* alert);
// Clicks the alert's button of that title; NO when there is none.
bool ClickAlertButton(QWidget* alert, const QString& title);
// Moves the focus to the button of that title with Tab, as the user does, and
// presses the key there; NO when Tab never reaches it.
bool PressOnAlertButton(QWidget* alert, const QString& title, Qt::Key key);

// Lets posted deletions run.
void ProcessDeletions();

}  // namespace testing_support
