#pragma once

#include "shell/app/document_app_delegate.h"
#include "shell/documents/document.h"
#include "shell/documents/document_window_controller.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace testing_support {

// A plain-text document shown in a text field: typing into the field makes
// it dirty. A file whose text begins with "damaged" cannot be read.
class NoteDocument : public KLDocument {
  public:
    QPlainTextEdit* editor = nullptr;

    bool loadNativeFile(const QString& path) override;
    bool saveCore(const QString& path, bool inPlace, KLError* error) override;
    bool readRecoveredContents(const QString& path, QString* reason) override;
};

// The window of a note: the text field as its content, a one-page print view.
class NoteWindowController : public KLDocumentWC {
  public:
    NoteWindowController();

    NoteDocument* note() const { return static_cast<NoteDocument*>(doc()); }
    QPlainTextEdit* editor() const { return note()->editor; }
    std::unique_ptr<KLPrintView> printView() override;
};

// A document application of notes that records the hooks it is called with.
class NoteAppDelegate : public KLDocumentAppDelegate {
  public:
    static constexpr const char* kReopenKey = "test.openFiles";

    NoteAppDelegate();

    mutable QStringList hooks;
    int terminations = 0;
    bool refuseQueuing = false;
    bool rememberShoebox = false;
    bool useReopenKey = true;
    // NO: an edit's text is refused at the quit, as a register cell's may be.
    bool editsEnd = true;

    void preliminaryInit() override { hooks << "preliminaryInit"; }
    QString reopenFilesKey() const override;
    void initOnLaunch() override { hooks << "initOnLaunch"; }
    bool shouldOpenAfterLaunch(const QString& path) override;
    QMainWindow* openFileWithTabIdentifier(const QString& path, const QString& tabIdentifier) override;
    QMainWindow* openUntitled(const QString& tabIdentifier) override;
    QMainWindow* openRecoveredCopy(const RecoveryCopy& copy, const QString& filePath,
                                   const QString& tabIdentifier, QString* reason) override;
    void initAfterLaunch() override { hooks << "initAfterLaunch"; }
    bool normalize() override {
        hooks << "normalize";
        return editsEnd;
    }
    void prepareToQuit() override { hooks << "prepareToQuit"; }
    bool saveWorkspace() override;
    bool rememberShoeboxFile(const QString& path) override;
    bool hasAboutString() const override { return true; }
    QString aboutString() const override { return QStringLiteral("Notes for testing."); }
};

// The launch as the entry runs it, up to the end of did-finish-launching.
void Launch(NoteAppDelegate& delegate, const QStringList& paths = {});

// The controllers of the open note windows, oldest first.
QList<NoteWindowController*> OpenNotes();
// The note window showing the file, or null.
NoteWindowController* NoteOfFile(const QString& path);
// Closes every window without asking and lets the deletions run.
void CloseAllWindows();

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& contents);
// The file names of a reopen list's locators, in order.
QStringList ReopenListNames(const QString& key);

}  // namespace testing_support
