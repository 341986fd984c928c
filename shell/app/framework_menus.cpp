#include "shell/app/framework_menus.h"

#include "foundation/kernel.h"
#include "shell/app/action_handler.h"
#include "shell/app/document_app_delegate.h"
#include "shell/documents/document_commands.h"
#include "shell/documents/recent_documents.h"
#include "shell/services/undo_manager.h"

namespace {

using Item = KLMenuItemSpec;

QKeySequence Command(int key) {
    return QKeySequence(kCommandModifier | key);
}

QKeySequence ShiftCommand(int key) {
    return QKeySequence(kCommandModifier | Qt::ShiftModifier | key);
}

QString Name(const char* name) {
    return QString::fromLatin1(name);
}

KLMenuSpec FileMenu() {
    return {
        QStringLiteral("File"),
        Name(kFileMenuName),
        {Item::item(QStringLiteral("New"), Name(kNewDocumentAction), Command(Qt::Key_N)),
         Item::item(QStringLiteral("Open…"), Name(kOpenDocumentAction), Command(Qt::Key_O)),
         Item::dynamicMenu(QStringLiteral("Open Recent"), Name(kOpenRecentMenuName),
                           [](QMenu* menu, QMainWindow* window) {
                               KLRecentDocuments::sharedInstance().fillMenu(menu, window);
                           }),
         Item::separator(), Item::item(QStringLiteral("Close"), Name(kCloseAction), Command(Qt::Key_W)),
         Item::item(QStringLiteral("Save"), Name(kSaveAction), Command(Qt::Key_S)),
         Item::item(QStringLiteral("Save As…"), Name(kSaveAsAction), ShiftCommand(Qt::Key_S)),
         Item::item(QStringLiteral("Save a Copy…"), Name(kSaveCopyAction),
                    QKeySequence(kCommandModifier | kOptionModifier | Qt::Key_S)),
         Item::item(QStringLiteral("Revert to Saved"), Name(kRevertAction)), Item::separator(),
         Item::item(QStringLiteral("Page Setup…"), QStringLiteral("runPageLayout"), ShiftCommand(Qt::Key_P)),
         Item::item(QStringLiteral("Print…"), Name(kPrintAction), Command(Qt::Key_P)), Item::separator(),
         Item::item(QStringLiteral("Quit"), Name(kTerminateAction), Command(Qt::Key_Q))}};
}

KLMenuSpec EditMenu() {
    return {QStringLiteral("Edit"),
            Name(kEditMenuName),
            {Item::item(QStringLiteral("Undo"), Name(kUndoAction), Command(Qt::Key_Z), Name(kUndoEditAction)),
             Item::item(QStringLiteral("Redo"), Name(kRedoAction), ShiftCommand(Qt::Key_Z),
                        QStringLiteral("redoEdit")),
             Item::separator(), Item::item(QStringLiteral("Cut"), QStringLiteral("cut"), Command(Qt::Key_X)),
             Item::item(QStringLiteral("Copy"), QStringLiteral("copy"), Command(Qt::Key_C)),
             Item::item(QStringLiteral("Paste"), QStringLiteral("paste"), Command(Qt::Key_V)),
             Item::item(QStringLiteral("Delete"), QStringLiteral("delete")),
             Item::item(QStringLiteral("Select All"), QStringLiteral("selectAll"), Command(Qt::Key_A)),
             Item::separator(),
             Item::item(QStringLiteral("Preferences…"), QStringLiteral("showPreferences"),
                        Command(Qt::Key_Comma))}};
}

KLMenuSpec WindowMenu() {
    KLActionHandler* handler = &KLActionHandler::sharedInstance();
    return {QStringLiteral("Window"),
            Name(kWindowMenuName),
            {Item::item(QStringLiteral("Next Window"), Name(kNextWindowAction), Command(Qt::Key_QuoteLeft),
                        {}, handler)}};
}

KLMenuSpec HelpMenu() {
    KLActionHandler* handler = &KLActionHandler::sharedInstance();
    const auto framework = [handler](const QString& title, const char* action) {
        return Item::item(title, Name(action), {}, Name(action), handler);
    };
    return {QStringLiteral("Help"),
            Name(kHelpMenuName),
            {Item::item(QStringLiteral("%1 Help").arg(g_appName), Name(kShowAppHelpAction),
                        QKeySequence(Qt::Key_F1)),
             Item::separator(), framework(QStringLiteral("Copy Logs"), kCopyLogsAction),
             framework(QStringLiteral("Email Logs to Support…"), kEmailLogsAction),
             framework(QStringLiteral("Contact Support…"), kContactAction), Item::separator(),
             // Filled in when the update and news checks are part of the
             // application; disabled until then.
             framework(QStringLiteral("Check for Updates…"), kCheckUpdatesAction),
             framework(QStringLiteral("News…"), kCheckNewsAction), Item::separator(),
             framework(QStringLiteral("Donate…"), kDonationsAction),
             framework(QStringLiteral("Visit Website"), kVisitWebsiteAction), Item::separator(),
             framework(QStringLiteral("About %1").arg(g_appName), kShowAboutAction)}};
}

}  // namespace

KLMenuBarSpec FrameworkMenuBarSpec() {
    return {FileMenu(), EditMenu(), WindowMenu(), HelpMenu()};
}
