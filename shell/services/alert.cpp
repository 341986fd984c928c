/*
 * Shows alerts, either modal ones that hold the caller until they are answered or sheets that
 * report through a callback. A modal alert runs inside an AlertNestingScope; when the outermost
 * one ends, work queued by whenNoAlertRuns is run. An alert that cannot run is logged, and
 * DeferAlert may queue a plain message for one more try. The nesting count, the waiting work and
 * the suppress flag are plain globals, so they are to be used on the main thread.
 */
#include "shell/services/alert.h"

#include "foundation/logging/log_entry.h"
#include "shell/services/alert_controller.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <exception>
#include <utility>
#include <vector>

namespace {

// Main thread only.
int64_t g_alertNesting = 0;
bool g_suppressFutureAlerts = false;

struct WorkAfterAlerts {
    // Becomes null when the object is destroyed, and the work is then dropped.
    QPointer<QObject> context;
    std::function<void()> work;
};

std::vector<WorkAfterAlerts>& WaitingWork() {
    // Left on the heap for the life of the process, so it is still there for an alert that ends
    // while statics are destroyed.
    static auto* waiting = new std::vector<WorkAfterAlerts>;
    return *waiting;
}

void RunWorkAfterAlerts() {
    // The list is emptied before the work runs, so work that starts an alert or queues more adds
    // to a new list, not to the one being walked.
    for (WorkAfterAlerts& each : std::exchange(WaitingWork(), {})) {
        if (each.context) {
            each.work();
        }
    }
}

// Counts a running modal alert for exactly as long as it runs, whichever way
// its run ends.
class AlertNestingScope {
  public:
    AlertNestingScope() { ++g_alertNesting; }
    ~AlertNestingScope() {
        if (--g_alertNesting == 0) {
            RunWorkAfterAlerts();
        }
    }
    AlertNestingScope(const AlertNestingScope&) = delete;
    AlertNestingScope& operator=(const AlertNestingScope&) = delete;
};

// Widgets and their modal loops live on the GUI thread of a running QApplication.
bool ModalLoopCanRun() {
    // The cast fails for no application and for one without widgets, so the thread test after it
    // has an instance to ask.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread() &&
           !QCoreApplication::closingDown();
}

// The keyboard goes back where it was before the alert: left to itself the
// window system picks the next window, which may be another document's or
// none, and the next keys would go there.
void GiveFocusBack(QWidget* focus) {
    if (!focus || !focus->isVisible()) {
        return;
    }
    // The window is activated first, because setFocus takes the keyboard in the active window.
    focus->window()->activateWindow();
    focus->setFocus(Qt::ActiveWindowFocusReason);
}

void CentreOnScreen(QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

QString TextOrEmpty(const QString& text) {
    return text.isEmpty() ? QStringLiteral("") : text;
}

// An alert that could not run: a plain message is shown again on the next
// turn of the event loop, a question is not repeated.
int64_t DeferAlert(const QString& message, const QString& moreInfo, bool allowDelay) {
    if (!allowDelay || !QCoreApplication::instance()) {
        return 0;
    }
    const QStringList strings{TextOrEmpty(message), TextOrEmpty(moreInfo)};
    // Queued to the application object, so it runs on the GUI thread even when the alert was asked
    // for on another; giveAlertWithStrings allows no further delay, so a second failure ends
    // there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [strings] { KLAlert::sharedInstance().giveAlertWithStrings(strings); },
        Qt::QueuedConnection);
    return 0;
}

}  // namespace

KLAlert& KLAlert::sharedInstance() {
    static KLAlert* alert = new KLAlert;
    return *alert;
}

int64_t KLAlert::giveAlertMessage(const QString& message, const QString& moreInfo,
                                  const QStringList& buttonStrings, bool* suppressFutureAlerts) {
    // Without buttons the alert is a message and may be shown later; with buttons it awaits an
    // answer, which could no longer reach this caller.
    return giveAlertMessage(message, moreInfo, buttonStrings, suppressFutureAlerts, buttonStrings.isEmpty());
}

int64_t KLAlert::giveAlertMessage(const QString& message, const QString& moreInfo,
                                  const QStringList& buttonStrings, bool* suppressFutureAlerts,
                                  bool allowDelay) {
    if (suppressFutureAlerts) {
        *suppressFutureAlerts = false;
    }
    if (!ModalLoopCanRun()) {
        LogString(QStringLiteral("Alert could not run: %1").arg(message));
        return DeferAlert(message, moreInfo, allowDelay);
    }
    // Declared before the controller, so it is destroyed last: waiting work runs once the alert
    // window is gone and the focus is back.
    AlertNestingScope nesting;
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    try {
        std::unique_ptr<KLAlertController> controller =
            createAlertWithMessage(message, moreInfo, buttonStrings, suppressFutureAlerts);
        CentreOnScreen(controller.get());
        const int64_t answer = controller->runModal();
        // Destroyed here, not at the end of the block, so the alert window is gone before the
        // focus moves back.
        controller.reset();
        GiveFocusBack(focusBefore);
        return answer;
    } catch (const std::exception& exception) {
        LogString(QStringLiteral("Alert failed: %1 (%2)").arg(message, QString::fromUtf8(exception.what())));
        return DeferAlert(message, moreInfo, allowDelay);
    }
}

void KLAlert::giveAlertWithStrings(const QStringList& strings) {
    giveAlertMessage(strings.value(0), strings.value(1), {}, nullptr, false);
}

void KLAlert::startAlertMessage(const QString& message, const QString& moreInfo,
                                const QStringList& buttonStrings, bool showSuppressButton,
                                QWidget* hostWindow, SheetCallback callback, uint64_t context) {
    // The sheet outlives this call, so the controller is held by a bare pointer until the callback
    // below closes it and leaves its deletion to the event loop.
    auto* controller = new KLAlertController(message, moreInfo, buttonStrings,
                                             showSuppressButton ? &g_suppressFutureAlerts : nullptr);
    controller->beginSheetModalForWindow(
        hostWindow, [controller, callback = std::move(callback), context](int64_t button) {
            if (callback) {
                callback(*controller, button, context);
            }
            controller->close();
            controller->deleteLater();
        });
}

std::unique_ptr<KLAlertController> KLAlert::createAlertWithMessage(const QString& message,
                                                                   const QString& moreInfo,
                                                                   const QStringList& buttonStrings,
                                                                   bool* suppressFutureAlerts) {
    return std::make_unique<KLAlertController>(message, moreInfo, buttonStrings, suppressFutureAlerts);
}

bool KLAlert::isAlertActive() {
    return g_alertNesting != 0;
}

void KLAlert::whenNoAlertRuns(QObject* context, std::function<void()> work) {
    // With no alert running, work runs before this returns and context is not looked at; otherwise
    // a null context means the work is dropped.
    if (g_alertNesting == 0) {
        work();
        return;
    }
    WaitingWork().push_back({context, std::move(work)});
}

int64_t KLAlert::alertNesting() {
    return g_alertNesting;
}

bool KLAlert::suppressFutureAlerts() {
    return g_suppressFutureAlerts;
}
