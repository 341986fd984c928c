#include "shell/app/document_application.h"

#include "foundation/logging/log_entry.h"
#include "platform/base/bundle_info.h"
#include "platform/lifecycle/display_availability.h"
#include "platform/lifecycle/open_request_arguments.h"
#include "platform/lifecycle/open_request_server.h"
#include "platform/lifecycle/quit_interruption.h"
#include "platform/lifecycle/quit_signals.h"
#include "platform/lifecycle/quit_watchdog.h"
#include "platform/lifecycle/toolkit_start_guard.h"
#include "platform/settings/toolkit_settings.h"
#include "shell/app/document_app_delegate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>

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

namespace {

QString ProgramName(const char* argument0) {
    const QString name = argument0 ? QFileInfo(QString::fromLocal8Bit(argument0)).fileName() : QString();
    return name.isEmpty() ? QString::fromLatin1(bundle::kProductKey) : name;
}

void Print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// What a request to print and exit prints; nullopt for a launch that goes on.
std::optional<int> AnswerWithoutLaunching(const open_request_arguments::Reading& reading,
                                          const QString& program) {
    using open_request_arguments::Request;
    switch (reading.request) {
        case Request::ShowHelp:
            Print(stdout, open_request_arguments::usage(program));
            return 0;
        case Request::ShowVersion:
            Print(stdout, open_request_arguments::versionText());
            return 0;
        case Request::RefuseOption:
            Print(stderr, QStringLiteral("%1: unknown option \"%2\"\n").arg(program, reading.refused) +
                              open_request_arguments::usage(program));
            return open_request_arguments::kUsageExitStatus;
        case Request::Open:
            break;
    }
    return std::nullopt;
}

QStringList ArgumentsFrom(int first, int end, char** argv) {
    QStringList arguments;
    for (int i = first; i < end; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// Where the program can't start on the toolkit's platform: the command line
// is answered as the toolkit would have left it, else the reason is told.
int AnswerWithoutToolkit(const QStringList& toolkitArguments, const QStringList& afterSeparator,
                         const QString& program, const QString& failure) {
    const open_request_arguments::Reading reading = open_request_arguments::read(
        open_request_arguments::withoutToolkitOptions(toolkitArguments) + afterSeparator, true);
    if (const std::optional<int> status = AnswerWithoutLaunching(reading, program)) {
        return *status;
    }
    Print(stderr, QStringLiteral("%1: %2.\n").arg(program, failure));
    return 1;
}

// Without a display the toolkit would abort, which reads as a crash.
std::optional<int> AnswerWithoutDisplay(const QStringList& toolkitArguments,
                                        const QStringList& afterSeparator, const QString& program) {
    const std::optional<QString> missing =
        display_availability::missingDisplay(toolkitArguments, QProcessEnvironment::systemEnvironment());
    if (!missing) {
        return std::nullopt;
    }
    return AnswerWithoutToolkit(toolkitArguments, afterSeparator, program,
                                QStringLiteral("no display can be opened: %1").arg(*missing));
}

QString PlatformCantBeUsed(const QStringList& toolkitArguments, const QString& why) {
    const QStringList names =
        display_availability::platformCandidates(toolkitArguments, QProcessEnvironment::systemEnvironment());
    return QStringLiteral("the platform \"%1\" can't be used: %2").arg(names.join(QLatin1Char(';')), why);
}

// However the main thread is held, a signal's quit ends the process soon.
constexpr std::chrono::milliseconds kEndingPatience{900};

// A thread of its own ends the process once the patience is over, whatever
// holds the main thread by then (long work in an event, the teardown), all
// that a quit keeps being kept already; what may still hold it and can be
// asked to stop (a native dialog's own loop, a print's pages) is stopped.
void EndSoon(int signalNumber) {
    quit_watchdog::start(signalNumber, kEndingPatience);
    quit_interruption::interrupt();
}

// A signal to quit keeps what a quit keeps, then ends the process: at once
// inside a nested event loop (a modal dialog), whose code after it must not
// run; otherwise once the event loop has ended and the application is gone.
void TerminateOnQuitSignals(KLQuitSignals& quitSignals, KLDocumentAppDelegate& delegate, int* endingSignal) {
    QObject::connect(&quitSignals, &KLQuitSignals::received, &delegate,
                     [&delegate, endingSignal](int number) {
                         *endingSignal = number;
                         // The session and the recovery copies are written
                         // before anything is closed or cut short.
                         delegate.terminateWithoutAsking(KLQuitSignals::signalName(number));
                         if (QThread::currentThread()->loopLevel() > 1) {
                             KLQuitSignals::endBySignal(number);
                         }
                         EndSoon(number);
                     });
}

int RunApplication(int& argc, char** argv, const DocumentAppDelegateFactory& makeDelegate,
                   int* endingSignal) {
    // Help and the version need no display; the toolkit reads only what
    // stands before "--".
    const QString program = ProgramName(argc > 0 ? argv[0] : nullptr);
    const QStringList all = ArgumentsFrom(1, argc, argv);
    if (const std::optional<int> status =
            AnswerWithoutLaunching(open_request_arguments::read(all, false), program)) {
        return *status;
    }
    int toolkitArgc = open_request_arguments::separatorIndex(argc, argv);
    const QStringList afterSeparator = ArgumentsFrom(toolkitArgc, argc, argv);
    const QStringList toolkitArguments = ArgumentsFrom(1, toolkitArgc, argv);
    if (const std::optional<int> status = AnswerWithoutDisplay(toolkitArguments, afterSeparator, program)) {
        return *status;
    }
    std::optional<KLToolkitStartGuard> guard;
    guard.emplace([&](const QString& reason) {
        return AnswerWithoutToolkit(
            toolkitArguments, afterSeparator, program,
            PlatformCantBeUsed(toolkitArguments, KLToolkitStartGuard::reasonPhrase(reason)));
    });
    QApplication application(toolkitArgc, argv);
    guard.reset();
    // A platform without a screen (a framebuffer that isn't there) would
    // abort at the first window.
    if (QGuiApplication::screens().isEmpty()) {
        return AnswerWithoutToolkit(
            toolkitArguments, afterSeparator, program,
            PlatformCantBeUsed(toolkitArguments, QStringLiteral("it finds no screen")));
    }
    QApplication::setApplicationName(QString::fromLatin1(bundle::kName));
    QApplication::setOrganizationName(QString::fromLatin1(bundle::kOrganization));
    QApplication::setApplicationVersion(QString::fromLatin1(bundle::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(bundle::kIdentifier));
    QApplication::setWindowIcon(ApplicationIcon());
    PlaceToolkitSettings();

    const open_request_arguments::Reading reading =
        open_request_arguments::read(QApplication::arguments().mid(1) + afterSeparator, true);
    if (const std::optional<int> status = AnswerWithoutLaunching(reading, program)) {
        return *status;
    }
    const QStringList paths = KLOpenRequestServer::absolutePaths(reading.files, QDir::currentPath());
    KLOpenRequestServer server;
    if (server.sendToRunningInstance(paths)) {
        return 0;
    }
    KLQuitSignals quitSignals;
    if (!quitSignals.install()) {
        LogString(
            QStringLiteral("Can't take the signals to quit: SIGTERM, SIGHUP and SIGINT end the program "
                           "without keeping its session."));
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
    TerminateOnQuitSignals(quitSignals, *delegate, endingSignal);
    StartDocumentApplication(*delegate, paths, &server);
    return QApplication::exec();
}

}  // namespace

int RunDocumentApplication(int& argc, char** argv, const DocumentAppDelegateFactory& makeDelegate) {
    int endingSignal = 0;
    const int status = RunApplication(argc, argv, makeDelegate, &endingSignal);
    if (endingSignal != 0) {
        // Everything was kept; whoever launched the program learns what
        // ended it.
        KLQuitSignals::endBySignal(endingSignal);
    }
    return status;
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
