#pragma once

#include "foundation/environment/kernel_delegate.h"

#include <QString>
#include <QStringList>

class QMainWindow;

// The platform's answer to a pending open-or-print request.
enum class DelegateReply { Success = 0, Cancel = 1, Failure = 2 };

// What documents, their window controllers, the window-tab manager and the
// Open Recent menu ask of the application delegate (the document application
// delegate implements it). Reached through DocumentAppHooks(), null until the
// application sets a delegate that is one.
class KLDocumentAppHooks : public KLKernelDelegate {
  public:
    // YES while launching: open requests are queued, Option does not invert
    // the tabbing decision.
    virtual bool launching() const = 0;

    // The shown document window whose document's path is exactly the path.
    virtual QMainWindow* windowForFile(const QString& path) = 0;
    // Opens one file (a path or a "file:" URL); YES when a window shows it.
    virtual bool openFile(const QString& path, bool newBatch) = 0;

    // During quitting: the files to reopen, front window first. A window
    // saved under a new name while quitting puts its path at the front.
    virtual QStringList& openFilePaths() = 0;

    // A save question of the quit sequence was answered Save or Don't Save.
    virtual void closeNextDirtyWindow() = 0;
    // Answers the platform's quit request later: terminate or stay.
    virtual void replyToApplicationShouldTerminate(bool terminate) = 0;
    // Answers the platform's pending open-or-print request.
    virtual void replyToOpenOrPrint(DelegateReply reply) = 0;

    // Sets the window's tabbing mode back to automatic.
    virtual void allowTabbing(QMainWindow* window) = 0;

    // A document window closed: what the next launch reopens changed.
    virtual void documentWindowClosed() = 0;

    // No document window is open any more (also when the quit sequence closed
    // the last one). Outside quitting, on Linux, the application then runs its
    // quit sequence.
    virtual void lastDocumentWindowClosed() = 0;
};

// The application delegate as KLDocumentAppHooks, or null.
KLDocumentAppHooks* DocumentAppHooks();
