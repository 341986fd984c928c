#include "shell/app/document_application.h"

#include "foundation/logging/log_entry.h"
#include "platform/bundle_info.h"
#include "platform/open_request_server.h"
#include "shell/app/document_app_delegate.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

// Outside any namespace: the resource initialiser is declared where it is used.
static void InitIconResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)done;
}

QIcon ApplicationIcon() {
    InitIconResources();
    return QIcon(QStringLiteral(":/desktop/%1.svg").arg(QString::fromLatin1(bundle::kIdentifier)));
}

int RunDocumentApplication(int& argc, char** argv, const DocumentAppDelegateFactory& makeDelegate) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(bundle::kName));
    QApplication::setOrganizationName(QString::fromLatin1(bundle::kOrganization));
    QApplication::setApplicationVersion(QString::fromLatin1(bundle::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(bundle::kIdentifier));
    QApplication::setWindowIcon(ApplicationIcon());

    // Every argument is a file: there are no options.
    const QStringList paths =
        KLOpenRequestServer::absolutePaths(QApplication::arguments().mid(1), QDir::currentPath());
    KLOpenRequestServer server;
    if (server.sendToRunningInstance(paths)) {
        return 0;
    }
    if (!server.listen()) {
        LogString(QStringLiteral("Can't listen for the open requests of later launches at \"%1\".")
                      .arg(server.socketPath()));
    }
    std::unique_ptr<KLDocumentAppDelegate> delegate = makeDelegate ? makeDelegate() : nullptr;
    if (!delegate) {
        return 1;
    }
    delegate->quitCoordinator().watchSessionManager(&application);
    StartDocumentApplication(*delegate, paths, &server);
    return QApplication::exec();
}

void StartDocumentApplication(KLDocumentAppDelegate& delegate, const QStringList& paths,
                              KLOpenRequestServer* server) {
    QPointer<KLDocumentAppDelegate> guarded(&delegate);
    if (server) {
        server->setHandler([guarded](const QStringList& requested) {
            if (guarded) {
                guarded->handleOpenRequest(requested);
            }
        });
    }
    delegate.applicationWillFinishLaunching();
    if (!paths.isEmpty()) {
        delegate.applicationOpenFiles(paths);
    }
    QTimer::singleShot(0, &delegate, [guarded] {
        if (guarded) {
            guarded->applicationDidFinishLaunching();
        }
    });
}
