#pragma once

#include "shell/documents/recovery_copies.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Before the program ends on a signal from outside: each open document with
// unsaved changes is written to its recovery copy, with what was being typed
// and could not go in, and the log names each one, where its changes are
// kept or why they can't be. While a quit asks its questions
// (`quitAsking`), a document answered Don't Save is not kept: its changes
// were dropped.
void KeepUnsavedChangesForRecovery(KLRecoveryCopies& store, const QString& cause, bool quitAsking);

// The unsaved changes an earlier run kept, as a launch opens them again: the
// changes to a file that is as it was when they began (the file itself,
// wherever its path leads) open in the file's window; all others (untitled
// documents, files changed, moved or gone since) in untitled windows of
// their own, the file left as it is. What was opened, what can't be read,
// what was left out, and a recovery folder that is not used, is told once.
class KLRecoveredDocuments {
  public:
    // Takes the copies of each folder of the user's alone among
    // `firstFolder` and the fresh ones beside it; those that can't be read
    // are set aside. Where `firstFolder` is not the user's alone and no
    // fresh one is there yet, one is made now, and that is told.
    void take(const QString& firstFolder = KLRecoveryCopies::defaultFolder());
    bool isEmpty() const { return pending_.isEmpty(); }

    // The newest copy of changes to the file at the path that began on the
    // file as it is now, taken from those waiting.
    std::optional<RecoveryCopy> takeCopyForFile(const QString& path);
    // The files of the waiting copies that can open in their own windows.
    QStringList filesToOpen() const;
    // Every copy still waiting: those to open in untitled windows.
    QList<RecoveryCopy> takeRest();

    // How a copy ended: open in the window of `filePath` (empty: untitled),
    // or not read (it is set aside then).
    void noteOpened(const RecoveryCopy& copy, const QString& filePath);
    void noteUnreadable(const RecoveryCopy& copy, const QString& reason);

    // {message, explanation} of what was recovered, once; nothing when
    // there is nothing to tell.
    std::optional<QStringList> takeNotice();

  private:
    // Why changes to a file open in an untitled window.
    enum class Apart { FileChanged, FileGone, NewerChanges, FileNotOpened };

    void takeFolder(const QString& folder, const OwnFilesOwner& owner);
    void noteFolderNotUsed(const QString& firstFolder, const OwnFilesOwner& owner);
    Apart whyApart(const RecoveryCopy& copy) const;
    QStringList apartSentences(const QString& ended) const;
    QString endingSentence() const;

    QList<RecoveryCopy> pending_;
    // Open in their files' windows, and in untitled ones.
    QList<RecoveryCopy> opened_;
    QList<std::pair<RecoveryCopy, Apart>> separate_;
    QStringList unreadable_;
    // What was set aside that was no copy.
    QStringList strays_;
    QStringList leftOut_;
    QString folderNotUsed_;
};
