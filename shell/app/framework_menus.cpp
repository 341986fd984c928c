/*
 * Builds the menu bar that document windows share, as plain data: titles, action names, shortcuts
 * and, for some items, an object to receive the action. One builder makes each menu, and
 * FrameworkMenuBarSpec joins them in the order they appear in the bar. No widget is made here; the
 * specs name their commands by string, and the code that turns them into menus lives elsewhere.
 * Window and tab steps and most Help items carry the shared handler that acts on them, while File
 * and Edit items name no target.
 */
#include "shell/app/framework_menus.h"

#include "foundation/environment/kernel.h"
#include "platform/keys/edit_commands.h"
#include "shell/app/action_handler.h"
#include "shell/app/document_app_delegate.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/document_commands.h"
#include "shell/documents/recent_documents.h"
#include "shell/services/undo_manager.h"
#include "shell/tabs/window_tab_commands.h"

namespace {

using Item = KLMenuItemSpec;

// Qt keeps modifiers in bits that key codes don't use, so the OR joins both into one chord:
// Qt::Key_N becomes the command modifier plus N.
QKeySequence Command(int key) {
    return QKeySequence(kCommandModifier | key);
}

// Shift has to be spelled out, because Qt::Key_S stands for the key whatever its case.
// Command(Qt::Key_S) is Save, and this form of the same key is Save As.
QKeySequence ShiftCommand(int key) {
    return QKeySequence(kCommandModifier | Qt::ShiftModifier | key);
}

// For identifiers in plain ASCII only. Latin-1 turns each byte into one character, so a UTF-8 "…"
// would come out as three; titles use QStringLiteral instead.
QString Name(const char* name) {
    return QString::fromLatin1(name);
}

// Each chord must stay unique across the whole bar, since Qt triggers neither of two enabled
// actions that share one in a window. S is used three times here, told apart by its modifiers;
// Save a Copy builds its chord by hand because neither helper adds the option modifier.
KLMenuSpec FileMenu() {
    return {
        QStringLiteral("File"),
        Name(kFileMenuName),
        {Item::item(QStringLiteral("New"), Name(framework_command::kNewDocument), Command(Qt::Key_N)),
         // A tab of this window whatever the tabbing setting, without the Alt
         // that many window managers keep for themselves.
         Item::item(QStringLiteral("New Tab"), Name(framework_command::kNewWindowForTab),
                    ShiftCommand(Qt::Key_N)),
         Item::item(QStringLiteral("Open…"), Name(framework_command::kOpenDocument), Command(Qt::Key_O)),
         Item::dynamicMenu(QStringLiteral("Open Recent"), Name(kOpenRecentMenuName),
                           [](QMenu* menu, QMainWindow* window) {
                               // Runs when the menu is filled, not when the spec is built, so the
                               // entries come from the list as it stands then, for the window
                               // passed in.
                               KLRecentDocuments::sharedInstance().fillMenu(menu, window);
                           }),
         Item::separator(),
         Item::item(QStringLiteral("Close"), Name(framework_command::kClose), Command(Qt::Key_W)),
         Item::item(QStringLiteral("Save"), Name(framework_command::kSave), Command(Qt::Key_S)),
         Item::item(QStringLiteral("Save As…"), Name(framework_command::kSaveAs), ShiftCommand(Qt::Key_S)),
         Item::item(QStringLiteral("Save a Copy…"), Name(framework_command::kSaveCopy),
                    QKeySequence(kCommandModifier | kOptionModifier | Qt::Key_S)),
         Item::item(QStringLiteral("Revert to Saved"), Name(framework_command::kRevert)), Item::separator(),
         Item::item(QStringLiteral("Page Setup…"), Name(framework_command::kRunPageLayout),
                    ShiftCommand(Qt::Key_P)),
         Item::item(QStringLiteral("Print…"), Name(framework_command::kPrint), Command(Qt::Key_P)),
         Item::separator(),
         Item::item(QStringLiteral("Quit"), Name(framework_command::kTerminate), QuitKeyEquivalent())}};
}

// Redo's extra name is a literal while Undo's is a constant, so a rename has to look for both
// forms.
KLMenuSpec EditMenu() {
    return {
        QStringLiteral("Edit"),
        Name(kEditMenuName),
        {Item::item(QStringLiteral("Undo"), Name(edit_command::kUndo), Command(Qt::Key_Z),
                    Name(kUndoEditAction)),
         Item::item(QStringLiteral("Redo"), Name(edit_command::kRedo), ShiftCommand(Qt::Key_Z),
                    QStringLiteral("redoEdit")),
         Item::separator(), Item::item(QStringLiteral("Cut"), Name(edit_command::kCut), Command(Qt::Key_X)),
         Item::item(QStringLiteral("Copy"), Name(edit_command::kCopy), Command(Qt::Key_C)),
         Item::item(QStringLiteral("Paste"), Name(edit_command::kPaste), Command(Qt::Key_V)),
         Item::item(QStringLiteral("Delete"), Name(edit_command::kDelete)),
         Item::item(QStringLiteral("Select All"), Name(edit_command::kSelectAll), Command(Qt::Key_A)),
         Item::separator(),
         Item::item(QStringLiteral("Preferences…"), Name(framework_command::kShowPreferences),
                    Command(Qt::Key_Comma))}};
}

// The desktop's keys for the tabs of a window; Shift+Tab arrives as
// Backtab from the window system and as Tab with Shift from elsewhere.
KLMenuItemSpec TabStepItem(const QString& title, const char* action, int pageKey,
                           QList<QKeySequence> tabKeys) {
    // The page key is the item's main shortcut; the Tab chords are added beside it and trigger the
    // same action.
    Item item = Item::item(title, Name(action), Command(pageKey), {}, &KLWindowTabCommands::sharedInstance());
    item.moreShortcuts = std::move(tabKeys);
    return item;
}

// Next Window goes to the general action handler, but the two tab steps go to KLWindowTabCommands
// through TabStepItem.
KLMenuSpec WindowMenu() {
    KLActionHandler* handler = &KLActionHandler::sharedInstance();
    return {QStringLiteral("Window"),
            Name(kWindowMenuName),
            {Item::item(QStringLiteral("Next Window"), Name(framework_command::kNextWindow),
                        Command(Qt::Key_QuoteLeft), {}, handler),
             Item::separator(),
             TabStepItem(QStringLiteral("Show Next Tab"), framework_command::kShowNextTab, Qt::Key_PageDown,
                         {Command(Qt::Key_Tab)}),
             TabStepItem(QStringLiteral("Show Previous Tab"), framework_command::kShowPreviousTab,
                         Qt::Key_PageUp, {ShiftCommand(Qt::Key_Tab), ShiftCommand(Qt::Key_Backtab)})}};
}

KLMenuSpec HelpMenu() {
    KLActionHandler* handler = &KLActionHandler::sharedInstance();
    // Passes the action's name twice, as the action and as the fourth argument, and gives no
    // shortcut. The help item below is built directly, since it needs F1 and names no handler.
    const auto framework = [handler](const QString& title, const char* action) {
        return Item::item(title, Name(action), {}, Name(action), handler);
    };
    // g_appName is read while the spec is built, so it must be set before then; a later change
    // doesn't reach titles already made. With "Demo" they read "Demo Help" and "About Demo".
    return {QStringLiteral("Help"),
            Name(kHelpMenuName),
            {Item::item(QStringLiteral("%1 Help").arg(g_appName), Name(framework_command::kShowAppHelp),
                        QKeySequence(Qt::Key_F1)),
             Item::separator(), framework(QStringLiteral("Copy Logs"), framework_command::kCopyLogs),
             framework(QStringLiteral("Email Logs to Support…"), framework_command::kEmailLogs),
             framework(QStringLiteral("Contact Support…"), framework_command::kContact), Item::separator(),
             // Filled in when the update and news checks are part of the
             // application; disabled until then.
             framework(QStringLiteral("Check for Updates…"), framework_command::kCheckUpdates),
             framework(QStringLiteral("News…"), framework_command::kCheckNews), Item::separator(),
             framework(QStringLiteral("Donate…"), framework_command::kDonations),
             framework(QStringLiteral("Visit Website"), framework_command::kVisitWebsite), Item::separator(),
             framework(QStringLiteral("About %1").arg(g_appName), framework_command::kShowAbout)}};
}

}  // namespace

// Outside the anonymous namespace so that other code can use the same chord as the File menu's
// Quit item; changing it here changes both.
QKeySequence QuitKeyEquivalent() {
    return Command(Qt::Key_Q);
}

// Every call builds a new spec and returns it by value, so a caller can add menus or items to its
// copy without changing what the next caller gets.
KLMenuBarSpec FrameworkMenuBarSpec() {
    return {FileMenu(), EditMenu(), WindowMenu(), HelpMenu()};
}
