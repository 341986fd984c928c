#pragma once

#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>

class KLDocumentAppDelegate;
class KLOpenRequestServer;

using DocumentAppDelegateFactory = std::function<std::unique_ptr<KLDocumentAppDelegate>()>;

// The entry of a document application: answers --help and --version, says
// so and exits 1 when no display can be opened, makes the application
// object, hands the command line's files to a copy that already runs (and
// then ends), or else makes the delegate, listens for the files of later
// launches, takes SIGTERM, SIGHUP and SIGINT as a quit that can't ask (the
// process then ends by that signal), runs the launch sequence and the event
// loop. Answers the process's exit code.
int RunDocumentApplication(int& argc, char** argv, const DocumentAppDelegateFactory& makeDelegate);

// The launch on an existing application object: the framework's objects,
// will-finish-launching at once, the paths as the first open request (queued
// while launching), and did-finish-launching on the next turn of the event
// loop. Requests arriving at the server go to the delegate.
void StartDocumentApplication(KLDocumentAppDelegate& delegate, const QStringList& paths,
                              KLOpenRequestServer* server);

// The application's own icon, the one the desktop shows for it.
QIcon ApplicationIcon();
