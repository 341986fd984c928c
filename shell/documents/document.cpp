/*
 * Saves, reads back and reverts a document's file, and keeps a recovery copy of its unsaved
 * changes. A save goes from save to saveTo, which writes a temporary file, commits it over the
 * destination and then has adoptSavedFile take the result as the document's file. fileStamp_
 * remembers the file as last read or saved, so that changes from outside are noticed before they
 * are replaced. recoveryIdentifier_ and recoveryFolder_ together name the document's recovery
 * copy, which goes once the changes are saved or reverted.
 */
#include "shell/documents/document.h"

#include "foundation/environment/kernel_delegate.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/error_text.h"
#include "foundation/strings/string_helpers.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/alert.h"
#include "shell/windows/view_redisplay.h"

#include <QFile>
#include <QMainWindow>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kOwnerReadWrite = 0600;

// The contents of a save that could not take its name: under GUID.ext where
// the folder allows it, so that the user can see and open them.
QString KeptUnderVisibleName(const QString& temporary, const QString& path) {
    QString visible = stringByAppendingPathComponent(stringByDeletingLastPathComponent(path), guidString());
    if (!pathExtension(path).isEmpty()) {
        visible = stringByAppendingPathExtension(visible, pathExtension(path));
    }
    KLError ignored;
    return RenameItem(temporary, visible, &ignored) ? visible : temporary;
}

// What the user is told of a save that did not replace the file.
QString SaveFailure(const QString& name, const ReplacementFile& newFile, const ReplaceResult& result) {
    if (result.outcome == ReplaceOutcome::BackupFailed) {
        // arg with several strings fills all places in one pass, so a file name that contains "%2"
        // is not taken for a place itself.
        return QStringLiteral("I can't rename the old version of \"%1\" to the backup name \"%2\": %3")
            .arg(name, newFile.backupPath(), reason(result.error));
    }
    return QStringLiteral("I can't save the document to \"%1\". %2").arg(name, reason(result.error));
}

}  // namespace

// State of one save, handed from step to step. It owns the replacement file, so a failed save can
// discard it by resetting the pointer.
struct KLDocument::SaveTarget {
    QString path;  // where the contents go
    QString name;  // its file name, for the messages
    std::unique_ptr<ReplacementFile> newFile;
};

void ShowSaveFailedAlert(const QString& information) {
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Save failed."), information);
}

KLDocument::KLDocument() = default;

KLDocument::~KLDocument() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    // Its changes stay kept for a later launch, which may take them now.
    if (!recoveryIdentifier_.isEmpty()) {
        KLRecoveryCopies(recoveryFolder_).release(recoveryIdentifier_);
    }
}

QMainWindow* KLDocument::window() const {
    return windowController_ ? windowController_->window() : nullptr;
}

bool KLDocument::save() {
    // The order matters: an untitled document fails without a question, and the user is asked
    // before anything is written.
    return !filePath_.isEmpty() && mayReplaceChangedFile() && saveTo(filePath_, true, false);
}

// Another program, or this one running on another display, may have saved
// the file since it was read: a save would drop what that one wrote.
bool KLDocument::mayReplaceChangedFile() const {
    const std::optional<FileStamp> now = StampOfFile(filePath_);
    // Without a stamp on either side there is nothing to compare, as when the file has since been
    // deleted, and the save goes on without asking.
    if (!fileStamp_ || !now || *now == *fileStamp_) {
        return true;
    }
    const int64_t button = KLAlert::sharedInstance().giveAlertMessage(
        QStringLiteral("\"%1\" was changed by another program since it was opened here.")
            .arg(lastPathComponent(filePath_)),
        QStringLiteral("Saving replaces those changes with the ones made here. To keep both, use Save As."),
        {QStringLiteral("Save Anyway"), QStringLiteral("Cancel")});
    return button == 0;
}

bool KLDocument::saveTo(const QString& path, bool inPlace, bool asCopy) {
    // Set for the duration of the save. Each way out clears it, through failSave or at the end.
    finalSavePath_ = path;
    SaveTarget target;
    target.path = path;
    target.name = lastPathComponent(path);
    ReplaceOptions options;
    options.keepBackup = makeBackups();
    options.steps = replacementSteps_;
    target.newFile = std::make_unique<ReplacementFile>(path, options);
    FinderAttributes attributes;
    // Read from the document's present file before commit may replace it. On Save As that is the
    // old file, so its attributes can pass to the new one.
    GetFinderAttributes(filePath_, &attributes);
    if (const std::optional<ReplaceResult> refused = target.newFile->refusal()) {
        failSave(target, SaveFailure(target.name, *target.newFile, *refused));
        return false;
    }
    if (!writeTemporaryFile(target, inPlace)) {
        return false;
    }
    ReplacementFile& newFile = *target.newFile;
    const ReplaceResult replaced = newFile.commit();
    // MoveFailed is let through because the contents are complete by then and only the final name
    // is lacking. Other failures end the save.
    if (replaced.outcome != ReplaceOutcome::Replaced && replaced.outcome != ReplaceOutcome::MoveFailed) {
        failSave(target, SaveFailure(target.name, newFile, replaced));
        return false;
    }
    // Gives up ownership of the written file, which would otherwise go with its object at the end
    // of this method.
    newFile.release();
    QString savedPath = target.path;
    if (replaced.outcome == ReplaceOutcome::MoveFailed) {
        // The contents are safe under the temporary name: the save stands.
        savedPath = KeptUnderVisibleName(newFile.temporaryPath(), newFile.destination());
        ShowSaveFailedAlert(
            QStringLiteral("I can't save \"%1\" to the requested name; it was saved with the name \"%2\": %3")
                .arg(target.name, lastPathComponent(savedPath), reason(replaced.error)));
    }
    applyFinderAttributes(savedPath, attributes, inPlace);
    // A copy leaves the document with its old path, stamp and unsaved state. writeTemporaryFile
    // resets forceSaveCopy_ just before saveCore, so a true value here was set after that point.
    if (!asCopy && !forceSaveCopy_) {
        adoptSavedFile(savedPath);
    }
    finalSavePath_.clear();
    return true;
}

// Contents are prepared before the file is created, and saveCore runs only if creating it
// succeeded. A failure in either step is reported here, so saveTo just returns.
bool KLDocument::writeTemporaryFile(SaveTarget& target, bool inPlace) {
    prepareSaveContents();
    KLError error;
    ReplacementFile& newFile = *target.newFile;
    bool written = newFile.create(&error);
    if (written) {
        forceSaveCopy_ = false;
        written = saveCore(newFile.writingPath(), inPlace, &error);
    }
    if (!written) {
        failSave(target,
                 QStringLiteral("I can't save the document to \"%1\". %2").arg(target.name, reason(error)));
    }
    return written;
}

void KLDocument::failSave(SaveTarget& target, const QString& information) {
    ShowSaveFailedAlert(information);
    // The new file goes with its object.
    target.newFile.reset();
    finalSavePath_.clear();
}

void KLDocument::applyFinderAttributes(const QString& savedPath, FinderAttributes attributes, bool inPlace) {
    // A save in place carries the attributes over unchanged. Otherwise modifyFinderAttributes may
    // adjust them, or answer false to have none set.
    if (!inPlace && !modifyFinderAttributes(&attributes)) {
        return;
    }
    // The permissions were settled before the rename.
    attributes.mode = 0;
    SetFinderAttributes(savedPath, attributes);
}

void KLDocument::adoptSavedFile(const QString& savedPath) {
    filePath_ = savedPath;
    // Stamped anew after the save, or the next save would take this one for a change by another
    // program.
    fileStamp_ = StampOfFile(savedPath);
    // Dropped only now, with the saved file in place; until then it may be the only other record
    // of the changes.
    dropRecoveryCopy();
    attachToSavedFile();
    setWindowTitle();
    if (QMainWindow* w = window()) {
        w->setWindowModified(false);
    }
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kDocumentRename), this);
    if (KLKernelDelegate* delegate = ApplicationDelegate()) {
        delegate->recordRecentFile(savedPath);
    }
    // Cleared last, so attachToSavedFile and the other calls above still find the document marked
    // as changed.
    dirty_ = false;
}

bool KLDocument::readLock(const QString& path, bool* extensionHidden) {
    FinderAttributes attributes;
    GetFinderAttributes(path, &attributes);
    *extensionHidden = attributes.extensionHidden != 0;
    if (attributes.locked) {
        return true;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    uint32_t permissions = 0;
    // If stat fails, the permissions stay 0 and the file counts as locked.
    if (stat(native.constData(), &status) == 0) {
        permissions = status.st_mode & 07777;
    } else {
        LogString(
            QStringLiteral("Can't get permissions for %1. %2").arg(path, reason(KLError::fromErrno(errno))));
    }
    // Asks for both owner bits besides write access for this process. Mode 0444 leaves 0400 of
    // 0600 and counts as locked even for root, whom access lets write; 0644 leaves 0600 and
    // passes.
    return access(native.constData(), W_OK) != 0 || (permissions & kOwnerReadWrite) != kOwnerReadWrite;
}

void KLDocument::setWindowTitle() {
    QString title;
    if (!filePath_.isEmpty()) {
        bool extensionHidden = false;
        // Worked out before the check for a window, so locked_ is brought up to date even for a
        // document without one.
        locked_ = readLock(filePath_, &extensionHidden);
        title = extensionHidden ? fileNameMinusExtension(filePath_) : lastPathComponent(filePath_);
        title += windowTitleSuffix();
        if (locked_) {
            title += QStringLiteral(" \u2014 [Locked]");
        }
    } else {
        title = untitledWindowName() + windowTitleSuffix();
    }
    QMainWindow* w = window();
    if (!w) {
        return;
    }
    w->setWindowFilePath(filePath_);
    // The placeholder shows the edited mark.
    w->setWindowTitle(title + QStringLiteral("[*]"));
}

bool KLDocument::revert() {
    // Reading comes first: if it fails, the undo history, the unsaved mark and the recovery copy
    // all stay.
    if (filePath_.isEmpty() || !loadNativeFile(filePath_)) {
        return false;
    }
    if (windowController_) {
        // The undo steps belong to the contents just given up.
        windowController_->clearUndoHistory();
    }
    if (QMainWindow* w = window()) {
        w->setWindowModified(false);
        if (QWidget* content = w->centralWidget()) {
            RedisplaySubviewsOfView(content);
        }
    }
    dirty_ = false;
    dropRecoveryCopy();
    return true;
}

bool KLDocument::loadNativeFile(const QString& path) {
    // The stamp is taken before adoptReadFile runs. Code that reads contents should likewise stamp
    // the file before reading, so that a change made meanwhile shows up at the next save.
    return adoptReadFile(path, StampOfFile(path));
}

bool KLDocument::adoptReadFile(const QString& path, const std::optional<FileStamp>& stampBeforeReading) {
    // A save killed on its last steps left a hidden copy beside the file;
    // a register opened but never saved again would keep it for ever.
    RemoveLeftoverTemporaries(path);
    filePath_ = path;
    fileStamp_ = stampBeforeReading;
    setWindowTitle();
    return true;
}

RecoveryInfo KLDocument::recoveryInfo(const QString& name, const QString& leftOut) const {
    RecoveryInfo info;
    info.filePath = filePath_;
    info.name = name;
    info.written = QDateTime::currentDateTimeUtc();
    // An untitled document has no file its changes could be based on.
    info.base = filePath_.isEmpty() ? std::nullopt : fileStamp_;
    info.leftOut = leftOut;
    return info;
}

bool KLDocument::writeRecoveryCopy(KLRecoveryCopies& store, const QString& name, KLError* error,
                                   const QString& leftOut) {
    // A copy already in this folder is written again under its identifier; otherwise a new one is
    // begun. An untitled document takes the first save type as extension, or none if there are no
    // types.
    const bool sameCopy = !recoveryIdentifier_.isEmpty() && recoveryFolder_ == store.folder();
    const QString identifier = sameCopy ? recoveryIdentifier_ : KLRecoveryCopies::newIdentifier();
    const QString extension =
        filePath_.isEmpty() ? KLDocumentWC::saveTypes().value(0) : pathExtension(filePath_);
    const bool written = store.write(
        identifier, extension, recoveryInfo(name, leftOut),
        [this](const QString& path, KLError* e) {
            prepareSaveContents();
            return saveCore(path, false, e);
        },
        error);
    if (written) {
        // A copy in a folder no longer used goes: the new one holds it all.
        if (!sameCopy) {
            // Must come before the two assignments below, because it finds the old copy through
            // the same fields. It also waits for the new copy to be written, so a failed write
            // leaves the old one in place.
            dropRecoveryCopy();
        }
        recoveryIdentifier_ = identifier;
        recoveryFolder_ = store.folder();
    }
    return written;
}

bool KLDocument::writeRecoveryNote(KLRecoveryCopies& store, const QString& name, const QString& leftOut,
                                   KLError* error, const QString& unkept) {
    RecoveryInfo info = recoveryInfo(name, leftOut);
    info.unkept = unkept;
    // A note has no contents, hence no extension and no writer. Its new identifier is not stored
    // in the document, so dropRecoveryCopy and the destructor leave the note alone.
    return store.write(KLRecoveryCopies::newIdentifier(), QString(), info, nullptr, error);
}

bool KLDocument::loadRecoveryCopy(const RecoveryCopy& copy, const QString& filePath, QString* reason) {
    if (!readRecoveredContents(copy.contentsPath, reason)) {
        return false;
    }
    if (filePath.isEmpty()) {
        filePath_.clear();
        fileStamp_.reset();
        setWindowTitle();
    } else {
        // The qualified call skips any override, which could read the file's contents over the
        // recovered ones. It also stamps the file as it is now, so the stamp of the copy has to be
        // set afterwards; a file changed since then makes save ask first.
        KLDocument::loadNativeFile(filePath);
        // The changes began on the file as it was then.
        fileStamp_ = copy.info.base;
    }
    // The document takes the copy over: the next recovery write to this folder renews it, and a
    // save or revert removes it.
    recoveryIdentifier_ = copy.identifier;
    recoveryFolder_ = copy.folder;
    dirty_ = true;
    if (QMainWindow* w = window()) {
        w->setWindowModified(true);
    }
    return true;
}

void KLDocument::dropRecoveryCopy() {
    if (recoveryIdentifier_.isEmpty()) {
        return;
    }
    // Deletes the copy for good, where the destructor only releases it. Clearing both fields keeps
    // the destructor from releasing a copy that is gone.
    KLRecoveryCopies(recoveryFolder_).remove(recoveryIdentifier_);
    recoveryIdentifier_.clear();
    recoveryFolder_.clear();
}

// Writes nothing and reports failure, so a save or recovery copy succeeds only for a document type
// that supplies its own version writing to path.
bool KLDocument::saveCore(const QString& path, bool inPlace, KLError* error) {
    return false;
}
