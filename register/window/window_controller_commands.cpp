// The register window's commands as the responder chain and the toolbar
// reach them, with their validation.

#include "register/file/register_pasteboard.h"
#include "register/prefs/preferences.h"
#include "register/window/table_view.h"
#include "register/window/window_controller.h"
#include "shell/controls/popover_base_vc.h"
#include "shell/controls/search_field.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "shell/windows/application_windows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMainWindow>
#include <QMimeData>

#include <functional>

namespace {

// When a command may run, by the register's state.
enum class Rule {
    Always,
    Dirty,              // save
    DirtyWithFile,      // revert
    Selection,          // copy
    PasteboardRows,     // paste: not locked, register rows on the pasteboard
    UnlockedSelection,  // changes of the selected rows
    Unlocked,           // new rows and transfers
    UnlockedIdle,       // not locked and no reconciliation running
    Idle,               // no reconciliation running
    UndoList,           // the undo manager's own answer
    Toolbar,            // the toolbar's own answer
};

struct Command {
    Rule rule;
    std::function<void(PRWindowController&)> run;
};

const QHash<QString, Command>& Commands() {
    using C = PRWindowController;
    static const QHash<QString, Command> commands = {
        {QStringLiteral("addTransaction"), {Rule::Unlocked, &C::addTransaction}},
        {QStringLiteral("cut"), {Rule::UnlockedSelection, &C::cut}},
        {QStringLiteral("copy"), {Rule::Selection, &C::copy}},
        {QStringLiteral("paste"), {Rule::PasteboardRows, &C::paste}},
        {QStringLiteral("delete"), {Rule::UnlockedSelection, [](C& c) { c.deleteSelection(); }}},
        {QStringLiteral("selectAll"), {Rule::Always, [](C& c) { c.transactionTable()->selectAll(); }}},
        {QStringLiteral("changeCleared"), {Rule::UnlockedSelection, &C::changeCleared}},
        {QStringLiteral("highlight"), {Rule::UnlockedSelection, &C::highlight}},
        {QStringLiteral("toggleTax"), {Rule::UnlockedSelection, &C::toggleTax}},
        {QStringLiteral("toggleVoid"), {Rule::UnlockedSelection, &C::toggleVoid}},
        {QStringLiteral("renameSelected"), {Rule::UnlockedSelection, &C::renameSelected}},
        {QStringLiteral("transfer"), {Rule::Unlocked, [](C& c) { c.transfer(); }}},
        {QStringLiteral("editBalances"), {Rule::UnlockedIdle, &C::editBalances}},
        {QStringLiteral("reconcile"), {Rule::UnlockedIdle, &C::reconcile}},
        {QStringLiteral("find"), {Rule::Idle, &C::find}},
        {QStringLiteral("showAll"), {Rule::Idle, &C::showAll}},
        {QStringLiteral("switchToChecking"), {Rule::Idle, [](C& c) { c.switchAccount(true); }}},
        {QStringLiteral("switchToSavings"), {Rule::Idle, [](C& c) { c.switchAccount(false); }}},
        {QStringLiteral("sortNow"), {Rule::Always, &C::sortNow}},
        {QStringLiteral("showChangeDate"), {Rule::Always, &C::showChangeDate}},
        {QStringLiteral("showEntryDate"), {Rule::Always, &C::showEntryDate}},
        {QStringLiteral("scrollSelectionToVisible"), {Rule::Always, &C::scrollSelectionToVisible}},
        {QStringLiteral("archiveTransactions"), {Rule::Always, &C::archiveTransactions}},
        {QStringLiteral("export"), {Rule::Always, &C::exportDocument}},
        {QStringLiteral("printDocument"), {Rule::Always, &C::printDocument}},
        {QStringLiteral("saveDocument"), {Rule::Dirty, &C::saveDocument}},
        {QStringLiteral("saveDocumentAs"), {Rule::Always, [](C& c) { c.saveDocumentAs(false); }}},
        {QStringLiteral("saveDocumentTo"), {Rule::Always, &C::saveDocumentCopy}},
        {QStringLiteral("revertDocumentToSaved"), {Rule::DirtyWithFile, &C::revertDocument}},
        {QStringLiteral("undo"), {Rule::UndoList, &C::undoEdit}},
        {QStringLiteral("redo"), {Rule::UndoList, &C::redoEdit}},
        {QStringLiteral("toggleToolbar"), {Rule::Toolbar, [](C& c) { c.toolbarView()->toggleToolbar(); }}},
        {QStringLiteral("customizeToolbar"),
         {Rule::Toolbar, [](C& c) { c.toolbarView()->customizeToolbar(); }}},
    };
    return commands;
}

bool PasteboardHoldsRows() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kTransactionsPasteboardType));
}

}  // namespace

bool PRWindowController::respondsToAction(const QString& action) const {
    return Commands().contains(action) && !isClosed();
}

void PRWindowController::performAction(const QString& action, QAction* sender) {
    const auto command = Commands().constFind(action);
    if (command != Commands().constEnd()) {
        command->run(*this);
    }
}

bool PRWindowController::validateAction(const QString& action, QAction* item) {
    KLPopoverBaseVC::closePopovers();
    const auto command = Commands().constFind(action);
    if (command == Commands().constEnd() || isClosed() || KLToolbarEditView::isCustomizingOver(window()) ||
        ModalWindow() || AttachedSheet(window())) {
        return false;
    }
    const PRDocument* doc = document();
    const bool locked = doc->isLocked();
    const bool reconciling = doc->reconciling();
    const bool selection = SelectedRow(transactionTable_) >= 0;
    if (item && (action == QLatin1String("showChangeDate") || action == QLatin1String("showEntryDate"))) {
        item->setCheckable(true);
        item->setChecked(action == QLatin1String("showChangeDate") ? doc->showChangeDate()
                                                                   : doc->showEntryDate());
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
            return !locked && PasteboardHoldsRows();
        case Rule::UnlockedSelection:
            return !locked && selection;
        case Rule::Unlocked:
            return !locked;
        case Rule::UnlockedIdle:
            return !locked && !reconciling;
        case Rule::Idle:
            return !reconciling;
        case Rule::UndoList: {
            if (item) {
                return undoManager_->validateMenuItem(item);
            }
            QString title;
            return undoManager_->validateState(action == QLatin1String("undo"), &title);
        }
        case Rule::Toolbar:
            if (item) {
                // The toolbar names its commands with the colon.
                item->setProperty(KLToolbarView::kMenuActionProperty, action + QLatin1Char(':'));
                return toolbarView_->validateMenuItem(item);
            }
            return true;
    }
    return false;
}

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
    {PRWindowController::kAccountSwitchGuid,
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
    {"DDC59E8B-0142-4C82-86C6-73109FB0A80B",
     "HighlightTool",
     "Highlight",
     nullptr,
     "highlight",
     "Toggle highlight on selected transactions",
     0,
     {0, 0},
     0,
     0,
     0},
    {"0690AD2C-6662-4A37-BB1C-AAB17473CA12",
     "Reconcile",
     "Reconcile",
     nullptr,
     "reconcile",
     nullptr,
     0,
     {0, 0},
     0,
     0,
     0},
    {"3CD3F7CD-E57D-4937-A853-155F8EBB3280",
     kSearchFieldItemClass,
     nullptr,
     "Search",
     "quickFind",
     nullptr,
     0,
     {1, 1},
     0,
     0,
     1},
    {"A88787AB-D9F8-40B1-B264-8C405E0A41A0",
     "Everything",
     "Show All",
     nullptr,
     "showAll",
     nullptr,
     0,
     {0, 0},
     0,
     0,
     0},
    {"F7AF6B8A-A917-4F50-8A9C-A39C4D630829",
     "Transfer",
     "Transfer",
     nullptr,
     "transfer",
     nullptr,
     0,
     {0, 0},
     0,
     0,
     0},
};

}  // namespace

QStringList PRWindowController::defaultToolbarItems() {
    return {QString::fromLatin1(kAccountSwitchGuid),        QString::fromLatin1(kToolbarFlexibleSpaceItem),
            QString::fromLatin1(kToolbarItems[6].guid),     QString::fromLatin1(kToolbarItems[4].guid),
            QString::fromLatin1(kToolbarItems[7].guid),     QString::fromLatin1(kToolbarItems[3].guid),
            QString::fromLatin1(kToolbarFlexibleSpaceItem), QString::fromLatin1(kToolbarItems[5].guid)};
}

uint64_t PRWindowController::numberOfToolbarItems() {
    return std::size(kToolbarItems);
}

const ToolbarItemRecord* PRWindowController::toolbarItems() {
    return kToolbarItems;
}

void PRWindowController::toolbarItemsChanged(KLToolbarView* toolbar) {
    if (!toolbar) {
        return;
    }
    const PRDocument* doc = document();
    const bool locked = doc->isLocked();
    const bool reconciling = doc->reconciling();
    toolbar->setEnabledForToolWithAction(!locked && !reconciling, QStringLiteral("reconcile"));
    toolbar->setEnabledForToolWithAction(!reconciling, QStringLiteral("showAll"));
    toolbar->setEnabledForToolWithAction(!locked, QStringLiteral("transfer"));
    updateHighlightTool();
}

void PRWindowController::toolbarAction(const QString& actionName, QObject* sender) {
    if (actionName == QLatin1String("quickFind")) {
        if (const auto* field = qobject_cast<const KLSearchField*>(sender)) {
            quickFind(field->text());
        }
        return;
    }
    sendActionIfEnabled(actionName);
}

std::vector<KLSegmentTab> PRWindowController::tabsForSegments(KLToolbarSegments* segments) {
    return {QStringLiteral("Checking"), QStringLiteral("Savings")};
}

void PRWindowController::tabWasSelected(uint64_t tab, KLToolbarSegments* segments) {
    if (document()->reconciling()) {
        showAccountTab();
        return;
    }
    switchAccount(tab == 0);
}
