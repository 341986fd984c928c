// The register window's commands as the responder chain and the toolbar
// reach them, with their validation.

#include "platform/clipboard/clipboard_contents.h"
#include "platform/keys/edit_commands.h"
#include "register/file/register_pasteboard.h"
#include "register/prefs/preferences.h"
#include "register/table/table_view.h"
#include "register/window/register_commands.h"
#include "register/window/window_controller.h"
#include "shell/commands/framework_commands.h"
#include "shell/controls/popover_base_vc.h"
#include "shell/controls/search_field.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "shell/windows/application_windows.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMainWindow>

#include <functional>

namespace {

// When a command may run, by the register's state.
enum class Rule {
    // Means no condition of its own: validateAction still refuses such a command when the window
    // is closed, the toolbar is being customized, or a modal window or attached sheet is up.
    Always,
    Dirty,              // save
    DirtyWithFile,      // revert
    Selection,          // copy
    // An unknown clipboard answer counts as yes, so paste can be enabled and still find no rows.
    PasteboardRows,     // paste: not locked, register rows on the pasteboard (or not known)
    UnlockedSelection,  // changes of the selected rows
    Unlocked,           // new rows and transfers
    UnlockedIdle,       // not locked and no reconciliation running
    Idle,               // no reconciliation running
    // The switch in validateAction passes this rule and the next one on to another object, so the
    // state read from the document plays no part in them.
    UndoList,           // the undo manager's own answer
    Toolbar,            // the toolbar's own answer
};

// One entry of the command table: the rule that validateAction checks and the call that
// performAction makes. The function takes the controller as its argument, so an entry belongs to
// no particular window. It holds a plain method where one fits, and a lambda where an argument is
// fixed or the call goes to the table or toolbar view.
struct Command {
    Rule rule;
    std::function<void(PRWindowController&)> run;
};

QString Name(const char* name) {
    return QString::fromLatin1(name);
}

// Compares against the Latin-1 literal directly, without building a second QString as Name would.
bool Is(const QString& action, const char* name) {
    return action == QLatin1String(name);
}

// The single list that respondsToAction, performAction and validateAction look names up in. A
// command added here is answered, run and validated together; a name left out is refused by all
// three.
const QHash<QString, Command>& Commands() {
    using C = PRWindowController;
    // Built on the first call and shared by all controllers from then on, so nothing in it may
    // depend on the state of one window.
    static const QHash<QString, Command> commands = {
        {Name(register_command::kAddTransaction), {Rule::Unlocked, &C::addTransaction}},
        {Name(edit_command::kCut), {Rule::UnlockedSelection, &C::cut}},
        {Name(edit_command::kCopy), {Rule::Selection, &C::copy}},
        {Name(edit_command::kPaste), {Rule::PasteboardRows, &C::paste}},
        {Name(edit_command::kDelete), {Rule::UnlockedSelection, [](C& c) { c.deleteSelection(); }}},
        {Name(edit_command::kSelectAll), {Rule::Always, [](C& c) { c.transactionTable()->selectAll(); }}},
        {Name(register_command::kChangeCleared), {Rule::UnlockedSelection, &C::changeCleared}},
        {Name(register_command::kHighlight), {Rule::UnlockedSelection, &C::highlight}},
        {Name(register_command::kToggleTax), {Rule::UnlockedSelection, &C::toggleTax}},
        {Name(register_command::kToggleVoid), {Rule::UnlockedSelection, &C::toggleVoid}},
        {Name(register_command::kRenameSelected), {Rule::UnlockedSelection, &C::renameSelected}},
        {Name(register_command::kTransfer), {Rule::Unlocked, [](C& c) { c.transfer(); }}},
        {Name(register_command::kEditBalances), {Rule::UnlockedIdle, &C::editBalances}},
        {Name(register_command::kReconcile), {Rule::UnlockedIdle, &C::reconcile}},
        {Name(register_command::kFind), {Rule::Idle, &C::find}},
        {Name(register_command::kShowAll), {Rule::Idle, &C::showAll}},
        {Name(register_command::kSwitchToChecking), {Rule::Idle, [](C& c) { c.switchAccount(true); }}},
        {Name(register_command::kSwitchToSavings), {Rule::Idle, [](C& c) { c.switchAccount(false); }}},
        {Name(register_command::kSortNow), {Rule::Always, &C::sortNow}},
        {Name(register_command::kShowChangeDate), {Rule::Always, &C::showChangeDate}},
        {Name(register_command::kShowEntryDate), {Rule::Always, &C::showEntryDate}},
        {Name(register_command::kScrollSelectionToVisible), {Rule::Always, &C::scrollSelectionToVisible}},
        {Name(register_command::kArchiveTransactions), {Rule::Always, &C::archiveTransactions}},
        {Name(register_command::kExport), {Rule::Always, &C::exportDocument}},
        {Name(framework_command::kPrint), {Rule::Always, &C::printDocument}},
        {Name(framework_command::kSave), {Rule::Dirty, &C::saveDocument}},
        {Name(framework_command::kSaveAs), {Rule::Always, [](C& c) { c.saveDocumentAs(false); }}},
        {Name(framework_command::kSaveCopy), {Rule::Always, &C::saveDocumentCopy}},
        {Name(framework_command::kRevert), {Rule::DirtyWithFile, &C::revertDocument}},
        {Name(edit_command::kUndo), {Rule::UndoList, &C::undoEdit}},
        {Name(edit_command::kRedo), {Rule::UndoList, &C::redoEdit}},
        {Name(register_command::kToggleToolbar),
         {Rule::Toolbar, [](C& c) { c.toolbarView()->toggleToolbar(); }}},
        {Name(register_command::kCustomizeToolbar),
         {Rule::Toolbar, [](C& c) { c.toolbarView()->customizeToolbar(); }}},
    };
    return commands;
}

// Known without waiting for the program that holds the clipboard: until it
// has told its forms, it may hold rows, and a paste asks it.
bool PasteboardMayHoldRows() {
    return clipboard_contents::offers(QString::fromLatin1(kTransactionsPasteboardType)) != ClipboardOffer::No;
}

}  // namespace

// Tells only whether the name is known and the window open. Whether the command may run now is for
// validateAction: a locked register still responds to cut, for example, but does not enable it.
bool PRWindowController::respondsToAction(const QString& action) const {
    return Commands().contains(action) && !isClosed();
}

// Runs the command without looking at its rule, so the caller has to validate first, as
// sendActionIfEnabled does. An unknown name does nothing, and the sender is not used.
void PRWindowController::performAction(const QString& action, QAction* sender) {
    const auto command = Commands().constFind(action);
    if (command != Commands().constEnd()) {
        command->run(*this);
    }
}

// Answers whether a command may run now, first by the conditions common to all commands and then
// by its rule. It is more than a query: it closes popovers even when the answer is no, and it may
// change the item passed in. The item may be null when no menu item is involved; then only the
// answer counts.
bool PRWindowController::validateAction(const QString& action, QAction* item) {
    KLPopoverBaseVC::closePopovers();
    const auto command = Commands().constFind(action);
    // The tests run from left to right, and the unknown name comes first because the rule is read
    // through this iterator below. The closed window is ruled out before window() and the document
    // are used.
    if (command == Commands().constEnd() || isClosed() || KLToolbarEditView::isCustomizingOver(window()) ||
        ModalWindow() || AttachedSheet(window())) {
        return false;
    }
    const PRDocument* doc = document();
    const bool locked = doc->isLocked();
    const bool reconciling = doc->reconciling();
    const bool selection = SelectedRow(transactionTable_) >= 0;
    const bool changeDate = Is(action, register_command::kShowChangeDate);
    // The two date commands show which date is displayed, so their check marks are refreshed here,
    // on each validation. Checkable is set first because a QAction shows a check mark only once it
    // is checkable. Both have the rule Always, so the switch then enables them.
    if (item && (changeDate || Is(action, register_command::kShowEntryDate))) {
        item->setCheckable(true);
        item->setChecked(changeDate ? doc->showChangeDate() : doc->showEntryDate());
    }
    switch (command->rule) {
        case Rule::Always:
            return true;
        case Rule::Dirty:
            return doc->isDirty();
        case Rule::DirtyWithFile:
            return doc->isDirty() && !doc->filePath().isEmpty();
        case Rule::Selection:
            return selection;
        case Rule::PasteboardRows:
            // The lock is tested first, so a locked register answers without asking the clipboard
            // at all.
            return !locked && PasteboardMayHoldRows();
        case Rule::UnlockedSelection:
            // With a row selected in a locked register, copy is enabled by the rule Selection
            // while cut is refused here.
            return !locked && selection;
        case Rule::Unlocked:
            return !locked;
        case Rule::UnlockedIdle:
            return !locked && !reconciling;
        case Rule::Idle:
            return !reconciling;
        // With a menu item the undo manager gets the item itself. Without one, only the yes or no
        // is wanted, so the title it fills in is dropped.
        case Rule::UndoList: {
            if (item) {
                return undoManager_->validateMenuItem(item);
            }
            QString title;
            return undoManager_->validateState(Is(action, edit_command::kUndo), &title);
        }
        case Rule::Toolbar:
            if (item) {
                // Both toolbar commands go to the same validateMenuItem, so the item is first
                // marked with the toolbar's own name for the action it stands for. The mark has to
                // be set before the call.
                item->setProperty(
                    KLToolbarView::kMenuActionProperty,
                    Name(Is(action, register_command::kToggleToolbar) ? toolbar_command::kToggle
                                                                      : toolbar_command::kCustomize));
                return toolbarView_->validateMenuItem(item);
            }
            return true;
    }
    // Each rule returns from its own case; this line serves only a value outside the enumeration.
    return false;
}

// The checked way to run a command by name, used for toolbar clicks. A refusal is heard as a beep
// and returned as false; true means the command was started, not that it changed anything.
bool PRWindowController::sendActionIfEnabled(const QString& action) {
    if (!validateAction(action, nullptr)) {
        QApplication::beep();
        return false;
    }
    performAction(action, nullptr);
    return true;
}

// --- The toolbar

namespace {

// The register toolbar's items; the fields not given are null or 0.
const ToolbarItemRecord kToolbarItems[] = {
    {kToolbarSpaceItem, nullptr, nullptr, "Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {kToolbarFlexibleSpaceItem, nullptr, nullptr, "Flexible Space", nullptr, nullptr, 0, {0, 0}, 0, 0, 0},
    {register_toolbar::kAccountSwitchItem,
     kSegmentsItemClass,
     "Account",
     nullptr,
     nullptr,
     nullptr,
     1,
     {167, 21},
     1,
     0,
     0},
    {register_toolbar::kHighlightItem,
     "HighlightTool",
     "Highlight",
     nullptr,
     register_command::kHighlight,
     "Toggle highlight on selected transactions",
     0,
     {0, 0},
     0,
     0,
     0},
    {register_toolbar::kReconcileItem,
     "Reconcile",
     "Reconcile",
     nullptr,
     register_command::kReconcile,
     nullptr,
     0,
     {0, 0},
     0,
     0,
     0},
    {register_toolbar::kSearchItem,
     kSearchFieldItemClass,
     nullptr,
     "Search",
     register_command::kQuickFind,
     nullptr,
     0,
     {1, 1},
     0,
     0,
     1},
    {register_toolbar::kShowAllItem,
     "Everything",
     "Show All",
     nullptr,
     register_command::kShowAll,
     nullptr,
     0,
     {0, 0},
     0,
     0,
     0},
    {register_toolbar::kTransferItem,
     "Transfer",
     "Transfer",
     nullptr,
     register_command::kTransfer,
     nullptr,
     0,
     {0, 0},
     0,
     0,
     0},
};

}  // namespace

// The order is the order in the toolbar: the account switch before the first flexible space, the
// search field after the second, and the commands between them. The identifiers have to match
// records in kToolbarItems.
QStringList PRWindowController::defaultToolbarItems() {
    return {Name(register_toolbar::kAccountSwitchItem),
            Name(kToolbarFlexibleSpaceItem),
            Name(register_toolbar::kShowAllItem),
            Name(register_toolbar::kReconcileItem),
            Name(register_toolbar::kTransferItem),
            Name(register_toolbar::kHighlightItem),
            Name(kToolbarFlexibleSpaceItem),
            Name(register_toolbar::kSearchItem)};
}

// Goes with toolbarItems, which returns a bare pointer without a length. Taken from the array
// itself, the count follows when a record is added.
uint64_t PRWindowController::numberOfToolbarItems() {
    return std::size(kToolbarItems);
}

// The array is static and constant, so the pointer stays valid and the caller must not free it.
const ToolbarItemRecord* PRWindowController::toolbarItems() {
    return kToolbarItems;
}

// Sets the enabled state of the tools from the document's lock and reconciliation state. The
// conditions repeat the rules in the command table: reconcile is UnlockedIdle, show all is Idle,
// transfer is Unlocked. A rule changed there has to be changed here too, or a tool would look
// enabled and only beep when clicked.
void PRWindowController::toolbarItemsChanged(KLToolbarView* toolbar) {
    if (!toolbar) {
        return;
    }
    const PRDocument* doc = document();
    const bool locked = doc->isLocked();
    const bool reconciling = doc->reconciling();
    toolbar->setEnabledForToolWithAction(!locked && !reconciling, Name(register_command::kReconcile));
    toolbar->setEnabledForToolWithAction(!reconciling, Name(register_command::kShowAll));
    toolbar->setEnabledForToolWithAction(!locked, Name(register_command::kTransfer));
    updateHighlightTool();
}

// Quick find is taken out first because it is not in the command table: sendActionIfEnabled would
// refuse it with a beep. It also needs the typed text, which comes from the sender; a sender that
// is not a search field is ignored. Other names go through validation.
void PRWindowController::toolbarAction(const QString& actionName, QObject* sender) {
    if (Is(actionName, register_command::kQuickFind)) {
        if (const auto* field = qobject_cast<const KLSearchField*>(sender)) {
            quickFind(field->text());
        }
        return;
    }
    sendActionIfEnabled(actionName);
}

// The order carries meaning: tabWasSelected takes index 0 as checking and any other index as
// savings.
std::vector<KLSegmentTab> PRWindowController::tabsForSegments(KLToolbarSegments* segments) {
    return {QStringLiteral("Checking"), QStringLiteral("Savings")};
}

// A chosen tab does not pass through validateAction, so the rule that the account stays put during
// a reconciliation is kept here as well. Otherwise tab 1 calls switchAccount(false), just as the
// command for savings does.
void PRWindowController::tabWasSelected(uint64_t tab, KLToolbarSegments* segments) {
    if (document()->reconciling()) {
        showAccountTab();
        return;
    }
    switchAccount(tab == 0);
}
