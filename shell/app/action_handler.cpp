/*
 * Carries out the application-wide commands: cycling windows, copying or mailing logs, contacting
 * support, checking for updates and news, and opening the about box and web pages. The constructor
 * registers a handler for each command name in one table, and performAction() and
 * respondsToAction() both work from that table. validateAction() decides whether a command is
 * available at the moment, using the same optional services that the handlers test before calling.
 * Failures to open a mail message are reported in an alert that names another way to get in touch.
 */
#include "shell/app/action_handler.h"

#include "foundation/log_files/log_collector.h"
#include "foundation/logging/log_entry.h"
#include "platform/windows/window_order.h"
#include "platform/windows/window_tabbing.h"
#include "shell/app/about_controller.h"
#include "shell/app/document_app_delegate.h"
#include "shell/app/subsystem_services.h"
#include "shell/app/support_mail.h"
#include "shell/app/support_settings.h"
#include "shell/commands/framework_commands.h"
#include "shell/controls/popover_base_vc.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/services/alert.h"
#include "shell/windows/application_windows.h"
#include "shell/windows/panel_windows.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMainWindow>
#include <QUrl>

namespace {

// Whether Next Window may bring the window forward.
bool MayCycleTo(const QWidget* window) {
    // Windows kept out of the Windows menu and panels are skipped before the delegate is asked.
    // Without a delegate the remaining windows may all come forward.
    if (window->property(kExcludedFromWindowsMenuProperty).toBool() || IsPanelWindow(window)) {
        return false;
    }
    KLDocumentAppDelegate* delegate = KLDocumentAppDelegate::current();
    return !delegate || delegate->shouldBringWindowForward(window);
}

void ShowContactFailure(const QString& explanation) {
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Contact failed."), explanation);
}

bool OpenWebPage(const QString& address) {
    // Strict parsing makes a malformed address an invalid URL instead of having QUrl repair it.
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

}  // namespace

KLActionHandler& KLActionHandler::sharedInstance() {
    // The handler is created on first use and not destroyed. The registered handlers capture its
    // address, so it must stay alive as long as they can be called.
    static KLActionHandler* handler = new KLActionHandler;
    return *handler;
}

KLActionHandler::KLActionHandler() {
    actions_.add(framework_command::kNextWindow, [this](QAction*) { nextWindow(); });
    actions_.add(framework_command::kCopyLogs, [this](QAction*) { copyLogs(); });
    actions_.add(framework_command::kEmailLogs, [this](QAction*) { emailLogs(); });
    actions_.add(framework_command::kContact, [this](QAction* sender) {
        // One command serves both kinds of message: a property on the sending menu item marks a
        // problem report. Without a sender it is an ordinary message.
        contactHarrowmint(sender && sender->property(kProblemReportProperty).toBool());
    });
    actions_.add(framework_command::kCheckUpdates, [this](QAction*) { checkUpdates(); });
    actions_.add(framework_command::kCheckNews, [this](QAction*) { checkNewsUpdates(); });
    actions_.add(framework_command::kShowAbout, [this](QAction*) { showAbout(); });
    actions_.add(framework_command::kDonations, [this](QAction*) { donations(); });
    actions_.add(framework_command::kVisitWebsite, [this](QAction*) { visitWebsite(); });
    // The log collector doesn't show alerts itself; it is given this function to call when it
    // finds nothing.
    KLLogCollector::setNothingFoundReporter([](const QString& message, const QString& information) {
        KLAlert::sharedInstance().giveAlertMessage(message, information, {}, nullptr);
    });
}

// Brings the back-most eligible window to the front. With A, B, C from front to back, C comes
// forward, then B, then A, so repeated use visits each window in turn. It does nothing without a
// main window in the list or with fewer than two windows.
void KLActionHandler::nextWindow() {
    const QList<QWidget*> windows = window_order::frontToBack();
    QWidget* main = MainWindow();
    if (!main || windows.size() < 2 || !windows.contains(main)) {
        return;
    }
    const auto* mainWindow = qobject_cast<QMainWindow*>(main);
    window_tabbing::TabGroup* mainGroup = nullptr;
    if (mainWindow && KLWindowTabManager::sharedInstance().canTabWindows()) {
        // The group is looked up only when tabbing is available; a null group turns off the test
        // for shared tabs below.
        mainGroup = window_tabbing::tabGroup(mainWindow);
    }
    // The back-most window that may come forward; none when the walk reaches
    // the main window.
    for (auto it = windows.crbegin(); it != windows.crend() && *it != main; ++it) {
        auto* candidate = qobject_cast<QMainWindow*>(*it);
        if (!candidate || !MayCycleTo(candidate)) {
            continue;
        }
        // A window in the main window's own tab group already shares its frame, so raising it
        // would switch tabs instead of windows.
        if (mainGroup && window_tabbing::tabGroup(candidate) == mainGroup) {
            continue;
        }
        // A tab group comes forward with its selected tab.
        window_tabbing::TabGroup* group = window_tabbing::tabGroup(candidate);
        // A background tab may be the candidate found, but the group's selected window is raised
        // so that the group's chosen tab doesn't change. If the group reports none, the candidate
        // itself is used.
        QMainWindow* target = group && group->selectedWindow() ? group->selectedWindow() : candidate;
        window_tabbing::makeKeyAndOrderFront(target);
        return;
    }
}

void KLActionHandler::copyLogs() {
    const std::optional<QString> logs = KLLogCollector::sharedInstance().allLogsForApp();
    // No value means there are no logs to copy, and the clipboard keeps what it held.
    if (!logs) {
        return;
    }
    try {
        QGuiApplication::clipboard()->setText(*logs);
    } catch (const std::exception& exception) {
        LogException(exception, QStringLiteral("copyLogs failed"));
    }
}

void KLActionHandler::emailLogs() {
    const std::optional<QString> logs = KLLogCollector::sharedInstance().allLogsForApp();
    if (!logs) {
        return;
    }
    const QString address = SupportEmailAddress();
    // When the mail message can't be opened, the alert points to the copy command and gives the
    // address, so the logs can still be sent by hand.
    if (!OpenMailUrl(LogsMailUrl(address, *logs))) {
        ShowContactFailure(
            QStringLiteral("I can't send email to Harrowmint. Please copy the logs instead (Copy "
                           "Logs in the Help menu) and email them to %1.")
                .arg(address));
    }
}

void KLActionHandler::contactHarrowmint(bool problemReport) {
    const QString address = SupportEmailAddress();
    if (!OpenMailUrl(ContactMailUrl(address, problemReport))) {
        ShowContactFailure(
            QStringLiteral("I can't send email to Harrowmint. Please visit our website, %1, or send "
                           "email to %2.")
                .arg(WebSiteHostName(), address));
    }
}

void KLActionHandler::checkUpdates() {
    // The update dialog is an optional service. The command can be performed without having been
    // validated first, so the handler tests for it again.
    if (SubsystemServices().displayUpdateDialog) {
        SubsystemServices().displayUpdateDialog();
    }
}

void KLActionHandler::checkNewsUpdates() {
    if (SubsystemServices().displayNewsDialog) {
        SubsystemServices().displayNewsDialog();
    }
}

void KLActionHandler::showAbout() {
    KLDocumentAppDelegate* delegate = KLDocumentAppDelegate::current();
    const QString description = delegate && delegate->hasAboutString() ? delegate->aboutString()
                                                                       : QStringLiteral("A Harrowmint app.");
    // The description counts only when a new about box is made; one that is already open keeps its
    // text.
    KLAboutController::introduceVarnikApp(description);
}

void KLActionHandler::donations() {
    OpenWebPage(WebSiteAddress() + QStringLiteral("/donate/"));
}

void KLActionHandler::visitWebsite() {
    OpenWebPage(WebSiteAddress());
}

bool KLActionHandler::respondsToAction(const QString& action) const {
    return actions_.contains(action);
}

void KLActionHandler::performAction(const QString& action, QAction* sender) {
    actions_.perform(action, sender);
}

// Tells whether a menu item should be enabled. It also closes open popovers as a side effect,
// whatever the answer turns out to be.
bool KLActionHandler::validateAction(const QString& action, QAction* item) {
    KLPopoverBaseVC::closePopovers();
    // This test comes before the one for a modal window, so the web site stays reachable while a
    // modal window is open. The other commands are refused then.
    if (action == QLatin1String(framework_command::kVisitWebsite)) {
        return true;
    }
    if (!respondsToAction(action) || ModalWindow()) {
        return false;
    }
    if (action == QLatin1String(framework_command::kCheckUpdates)) {
        // The item is enabled only while the service that shows the dialog is installed; without
        // it the handler would do nothing.
        return bool(SubsystemServices().displayUpdateDialog);
    }
    if (action == QLatin1String(framework_command::kCheckNews)) {
        return bool(SubsystemServices().displayNewsDialog);
    }
    return true;
}
