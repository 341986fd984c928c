/*
 * Runs the register application: set-up at launch, opening windows, app-wide commands and saving
 * preferences at quit. Files and recovered copies both go through openLoaded, which takes the
 * blank main window or a new controller, loads the document and only then calls showWindow. Page
 * layout and preferences are handled here, while other commands pass to the base class. One
 * instance at a time is reachable through a global pointer, which create sets and the destructor
 * clears.
 */
#include "register/app/app_controller.h"

#include "foundation/dates/app_calendar.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_tabbing.h"
#include "register/app/pref_controller.h"
#include "register/dialogs/page_setup_dialog.h"
#include "register/file/register_xml.h"
#include "register/model/money_text.h"
#include "register/prefs/preferences.h"
#include "register/table/register_table_model.h"
#include "register/window/register_menus.h"
#include "register/window/window_controller.h"
#include "shell/app/framework_menus.h"
#include "shell/commands/framework_commands.h"
#include "shell/controls/popover_base_vc.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "shell/windows/application_windows.h"

#include <QMainWindow>

namespace {

// Does not own the controller: the unique_ptr that create returns does.
PRAppController* g_appController = nullptr;

// The commands performed here and not in the base class. A command added to this list also needs
// its branch in performAction, or it is reported as handled but passed on to the base class.
bool IsAppCommand(const QString& action) {
    return action == QLatin1String(framework_command::kRunPageLayout) ||
           action == QLatin1String(framework_command::kShowPreferences);
}

}  // namespace

std::unique_ptr<PRAppController> PRAppController::create() {
    // A second controller is refused with null while the first one lives; once that is destroyed,
    // create works again.
    if (g_appController) {
        return nullptr;
    }
    std::unique_ptr<PRAppController> controller(new PRAppController);
    g_appController = controller.get();
    return controller;
}

PRAppController* PRAppController::sharedInstance() {
    return g_appController;
}

PRAppController::~PRAppController() {
    if (g_appController == this) {
        g_appController = nullptr;
    }
}

void PRAppController::preliminaryInit() {
    KLUserDefaults& defaults = KLUserDefaults::standard();
    // prepareToQuit sets this key, so a run that ends without reaching it leaves the next launch
    // counting as the first again, with the old document added to the files to open once more.
    firstV2Run_ = !defaults.boolean(QString::fromLatin1(kRunKey));
    if (!firstV2Run_) {
        return;
    }
    // The one document an earlier release remembered opens too.
    const QString oldDocument = defaults.string(QString::fromLatin1(kOldOpenDocKey));
    if (!oldDocument.isEmpty()) {
        openFilePaths().append(oldDocument);
    }
}

void PRAppController::initOnLaunch() {
    PRPrefController::sharedInstance();
    LoadMoneyFormat(AppLocale());
    register_xml::InstallPennyrollDecoder();
    KLDocumentWC::setSaveTypes({QString::fromLatin1(PRWindowController::kRegisterExtension)});
    g_newTransactionDate = DayIndexForToday();
    g_redColor = QColor(220, 33, 0);
}

void PRAppController::showWindow(PRWindowController& controller, const QString& tabIdentifier) {
    // The identifier goes first because automatic tabbing acts on the show event and compares
    // identifiers then: set later, the window could join the wrong group or none.
    KLWindowTabManager::sharedInstance().setTabIdentifier(tabIdentifier, controller.window());
    controller.prepareToShow();
    window_tabbing::makeKeyAndOrderFront(controller.window());
}

QMainWindow* PRAppController::openUntitled(const QString& tabIdentifier) {
    PRWindowController* controller = PRWindowController::create();
    if (!controller) {
        return nullptr;
    }
    showWindow(*controller, tabIdentifier);
    return controller->window();
}

// The main window's controller if a file may load into it, else null. All three conditions count:
// a recovered copy without a path, even when not dirty, is still refused because openRecoveredCopy
// marks it as edited.
PRWindowController* PRAppController::blankMainController() const {
    auto* controller = qobject_cast<PRWindowController*>(KLDocumentWC::controllerOfWindow(MainWindow()));
    if (!controller || controller->isClosed()) {
        return nullptr;
    }
    const PRDocument* document = controller->document();
    return !document->isDirty() && !document->everEdited() && document->filePath().isEmpty() ? controller
                                                                                             : nullptr;
}

QMainWindow* PRAppController::openFileWithTabIdentifier(const QString& path, const QString& tabIdentifier) {
    return openLoaded(tabIdentifier, [&path](PRDocument& document) { return document.loadNativeFile(path); });
}

QMainWindow* PRAppController::openRecoveredCopy(const RecoveryCopy& copy, const QString& filePath,
                                                const QString& tabIdentifier, QString* reason) {
    // Capturing by reference holds here because openLoaded calls the function before it returns
    // and keeps no copy.
    return openLoaded(tabIdentifier, [&](PRDocument& document) {
        if (!document.loadRecoveryCopy(copy, filePath, reason)) {
            return false;
        }
        // Not blank: no file may load into its window.
        document.setEverEdited(true);
        return true;
    });
}

QMainWindow* PRAppController::openLoaded(const QString& tabIdentifier,
                                         const std::function<bool(PRDocument&)>& load) {
    PRWindowController* const blank = blankMainController();
    PRWindowController* controller = blank ? blank : PRWindowController::create();
    if (!controller) {
        return nullptr;
    }
    // The document has told the user why it could not be read, and is as it
    // was before: a blank window asked to take the file stays, only one made
    // for it goes.
    if (!load(*controller->document())) {
        if (controller != blank) {
            controller->closeWindow();
        }
        return nullptr;
    }
    // Reached only after a successful load, so a window made for an unreadable file is closed
    // without being shown by this call. A reused blank window takes on the new tab identifier here
    // as well.
    showWindow(*controller, tabIdentifier);
    return controller->window();
}

// Window by window: the first refusal stops the walk, its window in front.
bool PRAppController::normalize() {
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        // Windows visited before the refusal have already ended their editing, and that is not
        // undone.
        if (!controller->endEditing()) {
            return false;
        }
    }
    return true;
}

void PRAppController::prepareToQuit() {
    KLUserDefaults::standard().setValue(QString::fromLatin1(kRunKey), true);
    PRPrefController::sharedInstance().savePreferences();
}

QString PRAppController::aboutString() const {
    return QStringLiteral("Paperless register for checking and savings accounts.");
}

KLMenuBarSpec PRAppController::menuBarSpec() const {
    return RegisterMenuBarSpec(KLDocumentAppDelegate::menuBarSpec());
}

bool PRAppController::respondsToAction(const QString& action) const {
    return IsAppCommand(action) || KLDocumentAppDelegate::respondsToAction(action);
}

void PRAppController::performAction(const QString& action, QAction* sender) {
    if (action == QLatin1String(framework_command::kRunPageLayout)) {
        runPageLayout();
    } else if (action == QLatin1String(framework_command::kShowPreferences)) {
        showPreferences();
    } else {
        KLDocumentAppDelegate::performAction(action, sender);
    }
}

bool PRAppController::validateAction(const QString& action, QAction* item) {
    // Asking whether a command is available has a side effect: open popovers are closed first,
    // even if the answer turns out to be no.
    KLPopoverBaseVC::closePopovers();
    // Quitting stays available even while a modal window is up.
    if (action == QLatin1String(framework_command::kTerminate)) {
        return true;
    }
    const bool free = ModalWindow() == nullptr;
    // These commands need only that no modal window is up, and the base class's consent. The rest
    // are also refused while the toolbar of the main window is being customized, so a new document
    // can still be asked for then.
    if (IsAppCommand(action) || action == QLatin1String(framework_command::kNewDocument) ||
        action == QLatin1String(framework_command::kOpenDocument) ||
        action == QLatin1String(framework_command::kShowAppHelp)) {
        return free && KLDocumentAppDelegate::validateAction(action, item);
    }
    return free && !KLToolbarEditView::isCustomizingOver(MainWindow()) &&
           KLDocumentAppDelegate::validateAction(action, item);
}

void PRAppController::runPageLayout() {
    PRPageSetupDialog dialog(PRPreferences::sharedInstance().printInfo(), MainWindow());
    // The dialog starts from the stored layout, and the stored one is replaced only on acceptance;
    // cancelling leaves it as it was.
    if (dialog.exec() == QDialog::Accepted) {
        PRPreferences::sharedInstance().printInfo() = dialog.pageLayout();
    }
}

void PRAppController::showPreferences() {
    PRPrefController::sharedInstance().showPreferences();
}
