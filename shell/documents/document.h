#pragma once

#include "platform/base/kl_error.h"
#include "platform/files/finder_attributes.h"
#include "platform/files/replacement_file.h"
#include "shell/documents/recovery_copies.h"

#include <QObject>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <optional>

class KLDocumentWC;
class QMainWindow;

// The model behind one document window: the file it came from, whether it
// has unsaved changes and whether its file is locked, its window's title, and
// the safe save. What is written and read is left to the hooks below, which
// the application's document class overrides.
class KLDocument : public QObject {
    Q_OBJECT
  public:
    KLDocument();
    ~KLDocument() override;

    KLDocumentWC* windowController() const { return windowController_; }
    void setWindowController(KLDocumentWC* controller) { windowController_ = controller; }
    // The window of the window controller, or null.
    QMainWindow* window() const;

    const std::optional<QPageLayout>& printInfo() const { return printInfo_; }
    void setPrintInfo(const std::optional<QPageLayout>& printInfo) { printInfo_ = printInfo; }
    // Empty while the document is untitled.
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& path) { filePath_ = path; }
    // The target of the save in progress, empty otherwise.
    const QString& finalSavePath() const { return finalSavePath_; }
    bool forceSaveCopy() const { return forceSaveCopy_; }
    void setForceSaveCopy(bool copy) { forceSaveCopy_ = copy; }
    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    bool isLocked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }
    bool privateDocument() const { return privateDocument_; }
    void setPrivateDocument(bool isPrivate) { privateDocument_ = isPrivate; }

    // How a save makes its new copy of the file; tests put refusing steps in.
    void setReplacementSteps(const ReplacementSteps& steps) { replacementSteps_ = steps; }

    // Saves in place to the document's file; NO without one (the caller shows
    // the save panel instead).
    bool save();
    // The safe save to the path. inPlace: Save of a document that has a file;
    // asCopy: Save a Copy (path, title and dirty state stay as they were).
    bool saveTo(const QString& path, bool inPlace, bool asCopy);
    // The window's title and represented file, and the locked flag.
    void setWindowTitle();
    // Reloads the document from its file, clears the undo history and the
    // dirty state. NO, with the document as it was, when there is no file or
    // it cannot be read.
    bool revert();

    // Recovery copies: the unsaved changes kept when the program is ended
    // from outside, offered again at the next launch.
    // The file as the document last read or wrote it; nothing while untitled.
    const std::optional<FileStamp>& fileStamp() const { return fileStamp_; }
    // The copy the document's changes are kept in; empty for none.
    const QString& recoveryIdentifier() const { return recoveryIdentifier_; }
    // Writes the document as it is now into its copy in the store (the same
    // copy each time), under the window's name, with what was left out of
    // it (see RecoveryInfo::leftOut); NO with the error.
    bool writeRecoveryCopy(KLRecoveryCopies& store, const QString& name, KLError* error,
                           const QString& leftOut = {});
    // Keeps only what was left out, for the next launch to tell, where the
    // document has no changes to keep, or why its changes could not be kept
    // (unkept: the reason its copy could not be written).
    bool writeRecoveryNote(KLRecoveryCopies& store, const QString& name, const QString& leftOut,
                           KLError* error, const QString& unkept = {});
    // Takes the copy's contents as the document's unsaved changes to the
    // file at filePath (empty: an untitled document). NO with the reason,
    // and the document as it was, when they can't be read.
    bool loadRecoveryCopy(const RecoveryCopy& copy, const QString& filePath, QString* reason);
    // The changes were saved or dropped: their copy goes.
    void dropRecoveryCopy();

    // Hooks.
    // Reads contents that saveCore wrote at the path into the document,
    // which keeps its file and title; NO with the reason, and the document
    // as it was, when they can't be read. Base: NO.
    virtual bool readRecoveredContents(const QString& path, QString* reason) { return false; }
    // Reads the file; the base records the path and sets the title. A subclass
    // reads first and calls the base when reading succeeded.
    virtual bool loadNativeFile(const QString& path);
    // What the base does, with the file's stamp taken before a subclass read
    // it: a save by another program while it read is then told at the next save.
    bool adoptReadFile(const QString& path, const std::optional<FileStamp>& stampBeforeReading);
    // Writes the contents to the path (the temporary file). Base: NO.
    virtual bool saveCore(const QString& path, bool inPlace, KLError* error);
    // Called before the temporary file is made, so that a subclass can build
    // its contents first and the empty file lives no longer than the writing.
    virtual void prepareSaveContents() {}
    virtual bool makeBackups() { return true; }
    // Asked for saves that are not in place, with the attributes of the
    // document's previous file: YES to have the (changed) record written.
    virtual bool modifyFinderAttributes(FinderAttributes* attributes) { return false; }
    // After every successful save that is not a copy.
    virtual void attachToSavedFile() {}
    virtual void prepareToSave(bool inPlace) {}
    virtual void prepareToClose() {}
    virtual QString untitledWindowName() const { return QStringLiteral("Untitled"); }
    // Appended to every title; empty for none.
    virtual QString windowTitleSuffix() const { return {}; }

  private:
    // YES unless the file changed on disk since it was read or saved here and
    // the user, asked, keeps it.
    bool mayReplaceChangedFile() const;
    struct SaveTarget;
    bool writeTemporaryFile(SaveTarget& target, bool inPlace);
    void failSave(SaveTarget& target, const QString& information);
    void applyFinderAttributes(const QString& savedPath, FinderAttributes attributes, bool inPlace);
    void adoptSavedFile(const QString& savedPath);
    bool readLock(const QString& path, bool* extensionHidden);
    RecoveryInfo recoveryInfo(const QString& name, const QString& leftOut) const;

    KLDocumentWC* windowController_ = nullptr;
    std::optional<QPageLayout> printInfo_;
    QString filePath_;
    QString finalSavePath_;
    bool forceSaveCopy_ = false;
    bool dirty_ = false;
    bool locked_ = false;
    bool privateDocument_ = false;
    ReplacementSteps replacementSteps_;
    std::optional<FileStamp> fileStamp_;
    QString recoveryIdentifier_;
    QString recoveryFolder_;
};

// Shows the modal "Save failed." alert with the explanation.
void ShowSaveFailedAlert(const QString& information);
