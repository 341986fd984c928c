#include "shell/app/recovered_documents.h"

#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/error_text.h"
#include "shell/documents/document.h"
#include "shell/documents/document_window_controller.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

QString ShownName(const KLDocumentWC& controller) {
    return controller.filePath().isEmpty() ? controller.nameForSave() : controller.filePath();
}

QString NameOf(const RecoveryCopy& copy) {
    return copy.info.filePath.isEmpty() ? copy.info.name : lastPathComponent(copy.info.filePath);
}

// "a", "b" and "c".
QString NameList(const QList<RecoveryCopy>& copies) {
    QStringList names;
    for (const RecoveryCopy& copy : copies) {
        names.append(QStringLiteral("\"%1\"").arg(NameOf(copy)));
    }
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// When the program ended: the newest copy's time.
QString WhenEnded(const QList<RecoveryCopy>& copies) {
    QDateTime newest;
    for (const RecoveryCopy& copy : copies) {
        newest = std::max(newest, copy.info.written);
    }
    return QLocale().toString(newest.toLocalTime(), QLocale::ShortFormat);
}

// The changes began on the file as it is now: they may go back into it.
bool BeganOnTheFileAsItIs(const RecoveryCopy& copy) {
    return !copy.info.filePath.isEmpty() && copy.info.base &&
           StampOfFile(copy.info.filePath) == copy.info.base;
}

}  // namespace

void KeepUnsavedChangesForRecovery(KLRecoveryCopies& store, const QString& cause) {
    bool anyChanged = false;
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        // A cell being edited counts as a change.
        controller->commitEditingWithoutAsking();
        KLDocument* document = controller->doc();
        if (!document || !document->isDirty()) {
            continue;
        }
        anyChanged = true;
        KLError error;
        if (document->writeRecoveryCopy(store, controller->nameForSave(), &error)) {
            LogString(
                QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved; they are "
                               "kept for the next launch in \"%3\".")
                    .arg(cause, ShownName(*controller), store.folder()));
        } else {
            LogString(QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved, and "
                                     "can't be kept for the next launch: %3")
                          .arg(cause, ShownName(*controller), reason(error)));
        }
    }
    if (!anyChanged) {
        LogString(QStringLiteral("Quit on %1 without asking; no document had unsaved changes.").arg(cause));
    }
}

void KLRecoveredDocuments::take(const KLRecoveryCopies& store) {
    store_ = store;
    KLRecoveryCopies::Listing listing = store.list();
    pending_ = std::move(listing.copies);
    for (const QString& place : listing.setAside) {
        unreadable_.append(QStringLiteral("A recovery copy can't be read; it is kept in \"%1\".").arg(place));
    }
}

std::optional<RecoveryCopy> KLRecoveredDocuments::takeCopyForFile(const QString& path) {
    // Oldest first: the newest is the last.
    for (qsizetype i = pending_.size() - 1; i >= 0; --i) {
        if (pending_[i].info.filePath == path && BeganOnTheFileAsItIs(pending_[i])) {
            return pending_.takeAt(i);
        }
    }
    return std::nullopt;
}

QStringList KLRecoveredDocuments::filesToOpen() const {
    QStringList files;
    for (const RecoveryCopy& copy : pending_) {
        if (BeganOnTheFileAsItIs(copy) && !files.contains(copy.info.filePath)) {
            files.append(copy.info.filePath);
        }
    }
    return files;
}

QList<RecoveryCopy> KLRecoveredDocuments::takeRest() {
    return std::exchange(pending_, {});
}

void KLRecoveredDocuments::noteOpened(const RecoveryCopy& copy, const QString& filePath) {
    (!filePath.isEmpty() || copy.info.filePath.isEmpty() ? opened_ : separate_).append(copy);
    LogString(QStringLiteral("Recovered the unsaved changes to \"%1\" from \"%2\"%3.")
                  .arg(copy.info.filePath.isEmpty() ? copy.info.name : copy.info.filePath, copy.contentsPath,
                       filePath.isEmpty() && !copy.info.filePath.isEmpty()
                           ? QStringLiteral(" into an untitled window: the file changed on disk since")
                           : QString()));
}

void KLRecoveredDocuments::noteUnreadable(const RecoveryCopy& copy, const QString& reason) {
    const QString place = store_.setAside(copy.identifier);
    unreadable_.append(QStringLiteral("The recovery copy of the changes to \"%1\" can't be read (%2); it is "
                                      "kept in \"%3\".")
                           .arg(NameOf(copy), reason, place));
    LogString(QStringLiteral("Can't recover \"%1\": %2 It is kept in \"%3\".")
                  .arg(copy.contentsPath, reason, place));
}

std::optional<QStringList> KLRecoveredDocuments::takeNotice() {
    if (opened_.isEmpty() && separate_.isEmpty() && unreadable_.isEmpty()) {
        return std::nullopt;
    }
    const QString ended = QStringLiteral("that were not saved when %1 ended on %2")
                              .arg(QCoreApplication::applicationName(), WhenEnded(opened_ + separate_));
    const bool recovered = !opened_.isEmpty() || !separate_.isEmpty();
    QStringList sentences;
    if (!opened_.isEmpty()) {
        sentences.append(QStringLiteral("The changes to %1 %2 are open again, marked as changed.")
                             .arg(NameList(opened_), ended));
    }
    if (!separate_.isEmpty()) {
        const bool one = separate_.size() == 1;
        sentences.append(
            QStringLiteral("The changes to %1 %2 are open in %3, marked as changed: %4 on disk "
                           "after the changes began, so both are kept and the file is left as it is.")
                .arg(NameList(separate_), opened_.isEmpty() ? ended : QStringLiteral("then"),
                     one ? QStringLiteral("an untitled window of their own")
                         : QStringLiteral("untitled windows of their own"),
                     one ? QStringLiteral("the file changed") : QStringLiteral("each file changed")));
    }
    if (recovered) {
        sentences.append(
            QStringLiteral("Save keeps the changes; Revert to Saved or closing without saving drops them."));
    }
    sentences.append(unreadable_);
    opened_.clear();
    separate_.clear();
    unreadable_.clear();
    const QString message = recovered ? QStringLiteral("Unsaved changes were recovered.")
                                      : QStringLiteral("Unsaved changes can't be recovered.");
    return QStringList{message, sentences.join(QLatin1Char(' '))};
}
