#pragma once

#include "shell/documents/recovery_copies.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Before the program ends on a signal from outside: each open document with
// unsaved changes is written to its recovery copy, and the log names each
// one, where its changes are kept or why they can't be.
void KeepUnsavedChangesForRecovery(KLRecoveryCopies& store, const QString& cause);

// The unsaved changes an earlier run kept, as a launch opens them again: the
// changes to a file whose file is as it was when they began open in the
// file's window; all others (untitled documents, files changed or gone
// since) in untitled windows of their own, the file left as it is. What was
// opened, and what can't be read, is told once.
class KLRecoveredDocuments {
  public:
    // Takes the store's copies; those that can't be read are set aside.
    void take(const KLRecoveryCopies& store);
    bool isEmpty() const { return pending_.isEmpty(); }

    // The newest copy of changes to the file that began on the file as it is
    // now, taken from those waiting.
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
    KLRecoveryCopies store_;
    QList<RecoveryCopy> pending_;
    // Open in their files' windows, and in untitled ones.
    QList<RecoveryCopy> opened_;
    QList<RecoveryCopy> separate_;
    QStringList unreadable_;
};
