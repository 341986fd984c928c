/*
 * Carries unsaved changes across an unplanned end of the program to the next launch. On the way
 * out, each open window's document is written as a full copy, or as a short note when only typed
 * text would be lost. At launch, take() gathers these into pending_, oldest first;
 * takeCopyForFile() and takeRest() move copies out, and noteOpened() or noteUnreadable() records
 * how each one ended. takeNotice() turns the records into one message and empties them. Copies
 * opened in their files' windows must be noted before the untitled ones, because the reason told
 * for an untitled window depends on them.
 */
#include "shell/app/recovered_documents.h"

#include "foundation/files/path_strings.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/error_text.h"
#include "shell/documents/document.h"
#include "shell/documents/document_window_controller.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// The log gets the whole path, as files in different folders can share a name; NameOf gives the
// short form for the notice.
QString ShownName(const KLDocumentWC& controller) {
    return controller.filePath().isEmpty() ? controller.nameForSave() : controller.filePath();
}

// A notice names this many files at most; a folder full of them is told in
// a few lines all the same.
constexpr qsizetype kNamesShown = 5;
// Copies that can't be read are told one by one up to this many.
constexpr qsizetype kSetAsideTold = 3;

// A file at /a/b.txt is told as b.txt; an untitled document has no path, so its stored name stands
// in.
QString NameOf(const RecoveryCopy& copy) {
    return copy.info.filePath.isEmpty() ? copy.info.name : lastPathComponent(copy.info.filePath);
}

// "a", "b" and "c"; "a", ... "e" and 7 others.
QString NameList(const QStringList& names) {
    // Needs at least one name, since takeLast() may not be called on an empty list; the callers
    // check this first.
    QStringList quoted;
    for (const QString& name : names.mid(0, kNamesShown)) {
        quoted.append(QStringLiteral("\"%1\"").arg(name));
    }
    // Counted before takeLast() shortens the list. Twelve names give five quoted ones and "7
    // others"; five give 0 others, so the fifth is taken off to follow "and"; a single name leaves
    // quoted empty and is returned alone.
    const qsizetype others = names.size() - quoted.size();
    const QString last =
        others > 0 ? QStringLiteral("%1 others").arg(QLocale().toString(others)) : quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString NameList(const QList<RecoveryCopy>& copies) {
    QStringList names;
    for (const RecoveryCopy& copy : copies) {
        names.append(NameOf(copy));
    }
    return NameList(names);
}

// Copies that can't be read, each where it is kept; many in one sentence.
QStringList SetAsideSentences(const QStringList& places) {
    // Four places give one sentence with the folder of the first; three give three sentences, each
    // with its full path; none gives an empty list.
    if (places.size() > kSetAsideTold) {
        return {
            QStringLiteral("%1 files of the recovery folder can't be read as recovery copies; they are kept "
                           "in \"%2\".")
                .arg(QLocale().toString(places.size()), QFileInfo(places.first()).path())};
    }
    QStringList sentences;
    for (const QString& place : places) {
        sentences.append(
            QStringLiteral(
                "A file of the recovery folder can't be read as a recovery copy; it is kept in \"%1\".")
                .arg(place));
    }
    return sentences;
}

// Files of other names, which no one lost: told as what they are.
QString StraysSentence(const QStringList& names, const QString& folder) {
    return names.size() == 1
               ? QStringLiteral("%1 in the recovery folder is not a recovery copy; it is kept in \"%2\".")
                     .arg(NameList(names), folder)
               : QStringLiteral("%1 in the recovery folder are not recovery copies; they are kept in \"%2\".")
                     .arg(NameList(names), folder);
}

// When the program ended: the newest copy's time.
QString WhenEnded(const QList<RecoveryCopy>& copies) {
    // Starts as an invalid time, which compares as earlier than any valid one, so the first dated
    // copy replaces it. An empty list gives an empty text.
    QDateTime newest;
    for (const RecoveryCopy& copy : copies) {
        newest = std::max(newest, copy.info.written);
    }
    return QLocale().toString(newest.toLocalTime(), QLocale::ShortFormat);
}

// The changes began on the file that is at the path now, as it is now: they
// may go back into it, whichever way the path is spelt.
bool BeganOnTheFileAt(const RecoveryCopy& copy, const QString& path) {
    // The base must be tested on its own: a file that is missing has no stamp, and two empty
    // optionals compare equal, so a copy without a base would seem to match a file that is gone.
    return !copy.info.filePath.isEmpty() && copy.info.base && StampOfFile(path) == copy.info.base;
}

bool IsInFileWindow(const RecoveryCopy& copy) {
    return !copy.info.filePath.isEmpty();
}

// The controller's document must not be null; the calling loop skips such windows. A changed
// document is written whole, an unchanged one only as a note, because nothing but leftOut would be
// lost.
void KeepDocument(KLRecoveryCopies& store, const QString& cause, KLDocumentWC& controller,
                  const QString& leftOut) {
    KLError error;
    const bool changed = controller.doc()->isDirty();
    const bool kept =
        changed ? controller.doc()->writeRecoveryCopy(store, controller.nameForSave(), &error, leftOut)
                : controller.doc()->writeRecoveryNote(store, controller.nameForSave(), leftOut, &error);
    if (kept) {
        LogString(changed ? QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved; "
                                           "they are kept for the next launch in \"%3\".")
                                .arg(cause, ShownName(controller), store.folder())
                          : QStringLiteral("Quit on %1 without asking: what was left out of \"%2\" is told "
                                           "at the next launch.")
                                .arg(cause, ShownName(controller)));
    } else {
        LogString(QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were not saved, and "
                                 "can't be kept for the next launch: %3")
                      .arg(cause, ShownName(controller), reason(error)));
        // A few bytes may still go where the whole copy can't (a disk with
        // less room than the register): the next launch tells the loss.
        if (changed) {
            // The note carries the reason of the first failure; the second attempt reports into an
            // error of its own.
            KLError noteError;
            controller.doc()->writeRecoveryNote(store, controller.nameForSave(), leftOut, &noteError,
                                                reason(error));
        }
    }
}

}  // namespace

void KeepUnsavedChangesForRecovery(KLRecoveryCopies& store, const QString& cause, bool quitAsking) {
    bool anyChanged = false;
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        KLDocument* document = controller->doc();
        // Tested before the edit is committed, so that a document whose changes are dropped is not
        // altered any more. An answered document that is not dirty goes on below, where an open
        // edit can still make it changed.
        if (quitAsking && controller->answeredQuitQuestion() && document && document->isDirty()) {
            LogString(QStringLiteral("Quit on %1 without asking: the changes to \"%2\" were dropped, as "
                                     "answered.")
                          .arg(cause, ShownName(*controller)));
            continue;
        }
        // A cell being edited counts as a change.
        const QString leftOut = controller->commitEditingWithoutAsking();
        // Read after the commit, which can make a clean document dirty. A document that stays
        // clean still goes on when leftOut has text, so that the next launch can tell it.
        if (!document || (!document->isDirty() && leftOut.isEmpty())) {
            continue;
        }
        // A document with only left-out text does not count here, though a note is written for it.
        anyChanged = anyChanged || document->isDirty();
        KeepDocument(store, cause, *controller, leftOut);
    }
    if (!anyChanged) {
        LogString(QStringLiteral("Quit on %1 without asking; no document had unsaved changes.").arg(cause));
    }
}

void KLRecoveredDocuments::take(const QString& firstFolder) {
    const OwnFilesOwner owner = OwnerOfOwnFiles();
    // Comes before the folders are read, since it may make a fresh one beside firstFolder.
    noteFolderNotUsed(firstFolder, owner);
    for (const QString& folder : SoundPrivateFolders(firstFolder, owner)) {
        takeFolder(folder, owner);
    }
    // Sorted once all folders are in, as each adds its own run of copies. takeCopyForFile relies
    // on this order to find the newest from the end; stable, so copies of equal time stay in the
    // order they were read.
    std::stable_sort(pending_.begin(), pending_.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.info.written < b.info.written;
    });
}

void KLRecoveredDocuments::takeFolder(const QString& folder, const OwnFilesOwner& owner) {
    const KLRecoveryCopies store(folder, owner);
    KLRecoveryCopies::Listing listing = store.list();
    for (RecoveryCopy& copy : listing.copies) {
        // One copy can have both this and leftOut, and then gives two sentences. Both are built
        // before the copy is moved into pending_, after which its strings may not be relied on.
        if (!copy.info.unkept.isEmpty()) {
            unreadable_.append(
                QStringLiteral("The changes to \"%1\" that were not saved when %2 ended on %3 could not "
                               "be kept: %4")
                    .arg(NameOf(copy), QCoreApplication::applicationName(), WhenEnded({copy}),
                         copy.info.unkept));
        }
        if (!copy.info.leftOut.isEmpty()) {
            leftOut_.append(QStringLiteral("What was being typed in \"%1\" was not kept: %2.")
                                .arg(NameOf(copy), copy.info.leftOut));
        }
        // Without contents there is nothing to open, and the texts of the note now wait in memory
        // for takeNotice. A copy with contents is not removed here; it only joins the waiting
        // list.
        if (copy.contentsPath.isEmpty()) {
            // Only that was kept: told now, it goes.
            store.remove(copy.identifier);
        } else {
            pending_.append(std::move(copy));
        }
    }
    unreadable_.append(SetAsideSentences(listing.setAside));
    if (!listing.strays.isEmpty()) {
        strays_.append(StraysSentence(listing.strays, listing.straysFolder));
    }
}

// The folder is passed over once a fresh one is beside it: told when that
// is made.
void KLRecoveredDocuments::noteFolderNotUsed(const QString& firstFolder, const OwnFilesOwner& owner) {
    const PrivateFolderChoice present = ChoosePrivateFolder(firstFolder, owner, false);
    // Nothing is told when no folder was passed over, or when one was but a usable one is already
    // there. An empty path goes on to tell the failure; a path still missing goes on to be made by
    // the second call.
    if (present.passedOver.isEmpty() || (!present.path.isEmpty() && !present.missing)) {
        return;
    }
    const PrivateFolderChoice made =
        present.path.isEmpty() ? present : ChoosePrivateFolder(firstFolder, owner, true);
    const QString passed = made.passedOver.join(QStringLiteral(", "));
    LogString(QStringLiteral("Unsaved changes are not kept in %1.").arg(passed));
    folderNotUsed_ =
        made.made ? QStringLiteral(
                        "%1 is not used for unsaved changes, as it is not yours alone: it is left as it "
                        "is, and changes in it are not opened. They are kept in \"%2\" from now on.")
                        .arg(passed, made.path)
                  : QStringLiteral(
                        "Unsaved changes can't be kept for a later launch: %1 is not used, as it is not "
                        "yours alone, and %2.")
                        .arg(passed, made.failure);
}

std::optional<RecoveryCopy> KLRecoveredDocuments::takeCopyForFile(const QString& path) {
    // Oldest first: the newest is the last.
    for (qsizetype i = pending_.size() - 1; i >= 0; --i) {
        // Matches by the file's stamp, not by the spelling of the path. Of three copies that began
        // on the same file the newest is taken; the two older ones stay in pending_ and come out
        // through takeRest.
        if (BeganOnTheFileAt(pending_[i], path)) {
            return pending_.takeAt(i);
        }
    }
    return std::nullopt;
}

QStringList KLRecoveredDocuments::filesToOpen() const {
    QStringList files;
    QList<FileStamp> stamps;
    for (const RecoveryCopy& copy : pending_) {
        // Each file is listed once even when several copies name it by different paths: the second
        // has a stamp already in the list. The base can be dereferenced because BeganOnTheFileAt
        // has found it set.
        if (BeganOnTheFileAt(copy, copy.info.filePath) && !stamps.contains(*copy.info.base)) {
            files.append(copy.info.filePath);
            stamps.append(*copy.info.base);
        }
    }
    return files;
}

QList<RecoveryCopy> KLRecoveredDocuments::takeRest() {
    // Leaves pending_ empty, so isEmpty() is true afterwards. Called before takeCopyForFile, it
    // would also hand out the copies that could open in their files' windows.
    return std::exchange(pending_, {});
}

// The tests go from the strongest reason to the weakest, and each relies on the ones before it
// having failed. The copy must have a file path; noteOpened asks only for those.
KLRecoveredDocuments::Apart KLRecoveredDocuments::whyApart(const RecoveryCopy& copy) const {
    const std::optional<FileStamp> now = StampOfFile(copy.info.filePath);
    if (!now) {
        return Apart::FileGone;
    }
    // A copy without a base also ends here, since a present stamp never equals an empty one. Below
    // this line the base is therefore set, and comparing it with other bases can't match two empty
    // ones.
    if (now != copy.info.base) {
        return Apart::FileChanged;
    }
    // Sees only what noteOpened has recorded so far. As takeCopyForFile gives the newest copy, one
    // found here with the same base holds later changes than this one.
    const bool newerOpen = std::any_of(opened_.cbegin(), opened_.cend(), [&copy](const RecoveryCopy& other) {
        return IsInFileWindow(other) && other.info.base == copy.info.base;
    });
    return newerOpen ? Apart::NewerChanges : Apart::FileNotOpened;
}

void KLRecoveredDocuments::noteOpened(const RecoveryCopy& copy, const QString& filePath) {
    // Apart means that the changes belong to a file but did not open in its window. An untitled
    // document has no such file, so its untitled window is the expected one and it goes to
    // opened_.
    const bool apart = filePath.isEmpty() && !copy.info.filePath.isEmpty();
    if (apart) {
        // The reason is settled now and stored, so a file that changes before the notice is shown
        // does not alter it.
        separate_.append({copy, whyApart(copy)});
    } else {
        opened_.append(copy);
    }
    LogString(QStringLiteral("Recovered the unsaved changes to \"%1\" from \"%2\"%3.")
                  .arg(copy.info.filePath.isEmpty() ? copy.info.name : copy.info.filePath, copy.contentsPath,
                       apart ? QStringLiteral(" into an untitled window") : QString()));
}

void KLRecoveredDocuments::noteUnreadable(const RecoveryCopy& copy, const QString& reason) {
    // Uses the copy's own folder, as the waiting copies may come from several. The copy is set
    // aside first because both texts tell the place it ends up in.
    const QString place = KLRecoveryCopies(copy.folder).setAside(copy.identifier);
    unreadable_.append(QStringLiteral("The recovery copy of the changes to \"%1\" can't be read (%2); it is "
                                      "kept in \"%3\".")
                           .arg(NameOf(copy), reason, place));
    LogString(QStringLiteral("Can't recover \"%1\": %2 It is kept in \"%3\".")
                  .arg(copy.contentsPath, reason, place));
}

QStringList KLRecoveredDocuments::apartSentences(const QString& ended) const {
    QStringList sentences;
    // Only the first sentence written carries the full phrase with the program and time; later
    // ones say "then". Reasons without copies are skipped before the change, so they don't use the
    // phrase up.
    QString when = ended;
    for (const Apart apart :
         {Apart::FileChanged, Apart::FileGone, Apart::NewerChanges, Apart::FileNotOpened}) {
        QList<RecoveryCopy> copies;
        for (const auto& [copy, why] : separate_) {
            if (why == apart) {
                copies.append(copy);
            }
        }
        // Also keeps NameList and copies[0] below from meeting an empty list.
        if (copies.isEmpty()) {
            continue;
        }
        const bool one = copies.size() == 1;
        QString why;
        switch (apart) {
            case Apart::FileChanged:
                why = one ? QStringLiteral(
                                "the file changed on disk after the changes began, so both are kept "
                                "and the file is left as it is")
                          : QStringLiteral(
                                "each file changed on disk after the changes began, so both are "
                                "kept and the files are left as they are");
                break;
            case Apart::FileGone:
                // A single file is shown with its full path, since NameList gives only its last
                // component and the user needs to know where it was.
                why = one ? QStringLiteral("the file is no longer at \"%1\"; it was moved or deleted")
                                .arg(copies[0].info.filePath)
                          : QStringLiteral(
                                "the files are no longer where they were; they were moved or deleted");
                break;
            case Apart::NewerChanges:
                why = QStringLiteral("newer changes to the same file are open in its window");
                break;
            case Apart::FileNotOpened:
                why = one ? QStringLiteral("the file could not be opened")
                          : QStringLiteral("the files could not be opened");
                break;
        }
        sentences.append(QStringLiteral("The changes to %1 %2 are open in %3, marked as changed: %4.")
                             .arg(NameList(copies), when,
                                  one ? QStringLiteral("an untitled window of their own")
                                      : QStringLiteral("untitled windows of their own"),
                                  why));
        when = QStringLiteral("then");
    }
    return sentences;
}

// How the changes are kept or dropped; an untitled window has no Revert to
// Saved.
QString KLRecoveredDocuments::endingSentence() const {
    const bool inFileWindow = std::any_of(opened_.cbegin(), opened_.cend(), IsInFileWindow);
    // Copies in separate_ are in untitled windows by definition, while opened_ can mix both kinds.
    // With opened_ empty, all_of is true and any_of false, so separate_ alone decides.
    const bool untitled =
        !separate_.isEmpty() || !std::all_of(opened_.cbegin(), opened_.cend(), IsInFileWindow);
    if (inFileWindow && untitled) {
        return QStringLiteral(
            "Save keeps the changes; closing without saving drops them, and so does Revert "
            "to Saved in the window of a file.");
    }
    return inFileWindow ? QStringLiteral(
                              "Save keeps the changes; Revert to Saved or closing without saving "
                              "drops them.")
                        : QStringLiteral("Save keeps the changes; closing without saving drops them.");
}

std::optional<QStringList> KLRecoveredDocuments::takeNotice() {
    const bool recovered = !opened_.isEmpty() || !separate_.isEmpty();
    if (!recovered && unreadable_.isEmpty() && leftOut_.isEmpty() && strays_.isEmpty() &&
        folderNotUsed_.isEmpty()) {
        return std::nullopt;
    }
    // The time told is the newest of both lists, so that one phrase fits all sentences. With
    // nothing recovered it comes out empty, but then no sentence uses it.
    QList<RecoveryCopy> all = opened_;
    for (const auto& each : separate_) {
        all.append(each.first);
    }
    const QString ended = QStringLiteral("that were not saved when %1 ended on %2")
                              .arg(QCoreApplication::applicationName(), WhenEnded(all));
    QStringList sentences;
    if (!opened_.isEmpty()) {
        sentences.append(QStringLiteral("The changes to %1 %2 are open again, marked as changed.")
                             .arg(NameList(opened_), ended));
    }
    // The full phrase is spent on the opened copies when there are any; otherwise the first
    // sentence about separate ones gets it.
    sentences.append(apartSentences(opened_.isEmpty() ? ended : QStringLiteral("then")));
    if (recovered) {
        sentences.append(endingSentence());
    }
    sentences.append(leftOut_);
    sentences.append(unreadable_);
    sentences.append(strays_);
    if (!folderNotUsed_.isEmpty()) {
        sentences.append(folderNotUsed_);
    }
    // The message names just the first kind that applies, in order of weight: with two copies
    // recovered and one unreadable it speaks of the recovery, and the explanation tells the rest.
    const QString message = recovered                ? QStringLiteral("Unsaved changes were recovered.")
                            : !unreadable_.isEmpty() ? QStringLiteral("Unsaved changes can't be recovered.")
                            : !leftOut_.isEmpty()    ? QStringLiteral("Something typed was not kept.")
                            : !strays_.isEmpty()
                                ? QStringLiteral("Files that are not recovery copies were set aside.")
                                : QStringLiteral("Unsaved changes are kept in a new folder.");
    // Emptied so that a second call returns nothing. Call this after the last copy is noted:
    // whyApart looks in opened_, and would no longer find the newer changes there.
    opened_.clear();
    separate_.clear();
    unreadable_.clear();
    strays_.clear();
    leftOut_.clear();
    folderNotUsed_.clear();
    return QStringList{message, sentences.join(QLatin1Char(' '))};
}
