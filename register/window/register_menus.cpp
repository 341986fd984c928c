#include "register/window/register_menus.h"

#include "shell/app/framework_menus.h"

#include <algorithm>

namespace {

using Item = KLMenuItemSpec;

constexpr auto kShiftCommand = kCommandModifier | Qt::ShiftModifier;

Item Entry(const char* title, const char* action, const QKeySequence& shortcut = {}) {
    return Item::item(QString::fromUtf8(title), QString::fromLatin1(action), shortcut);
}

// Inserts the items after the item that sends the action (at the end without one).
void InsertAfter(KLMenuSpec& menu, const QString& action, const QList<Item>& items) {
    const auto found = std::find_if(menu.items.begin(), menu.items.end(),
                                    [&action](const Item& item) { return item.action == action; });
    qsizetype at = found == menu.items.end() ? menu.items.size() : (found - menu.items.begin()) + 1;
    for (const Item& item : items) {
        menu.items.insert(at++, item);
    }
}

KLMenuSpec TransactionMenu() {
    return {QStringLiteral("Transaction"),
            QString::fromLatin1(kTransactionMenuName),
            {Entry("New Transaction", "addTransaction", QKeySequence(kCommandModifier | Qt::Key_T)),
             Item::separator(), Entry("Cleared", "changeCleared", QKeySequence(kCommandModifier | Qt::Key_K)),
             Entry("Tax", "toggleTax", QKeySequence(kShiftCommand | Qt::Key_T)),
             Entry("Void", "toggleVoid", QKeySequence(kShiftCommand | Qt::Key_D)),
             Entry("Highlight", "highlight", QKeySequence(kCommandModifier | Qt::Key_H)), Item::separator(),
             Entry("Rename…", "renameSelected", QKeySequence(kCommandModifier | Qt::Key_R)),
             Entry("Transfer…", "transfer"), Entry("Balances…", "editBalances"), Item::separator(),
             Entry("Reconcile…", "reconcile", QKeySequence(kShiftCommand | Qt::Key_R))}};
}

KLMenuSpec ViewMenu() {
    return {
        QStringLiteral("View"),
        QString::fromLatin1(kViewMenuName),
        {Entry("Checking", "switchToChecking", QKeySequence(kCommandModifier | Qt::Key_1)),
         Entry("Savings", "switchToSavings", QKeySequence(kCommandModifier | Qt::Key_2)), Item::separator(),
         Entry("Show All", "showAll", QKeySequence(kShiftCommand | Qt::Key_A)), Entry("Sort Now", "sortNow"),
         Entry("Scroll to Selection", "scrollSelectionToVisible", QKeySequence(kCommandModifier | Qt::Key_L)),
         Item::separator(), Entry("Entry Date", "showEntryDate"), Entry("Change Date", "showChangeDate"),
         Item::separator(), Entry("Hide Toolbar", "toggleToolbar"),
         Entry("Customize Toolbar…", "customizeToolbar")}};
}

}  // namespace

KLMenuBarSpec RegisterMenuBarSpec(const KLMenuBarSpec& framework) {
    KLMenuBarSpec menus = framework;
    for (qsizetype i = 0; i < menus.size(); ++i) {
        KLMenuSpec& menu = menus[i];
        if (menu.objectName == QLatin1String(kFileMenuName)) {
            InsertAfter(menu, QStringLiteral("revertDocumentToSaved"),
                        {Item::separator(), Entry("Export…", "export"),
                         Entry("Archive Old Transactions…", "archiveTransactions")});
        } else if (menu.objectName == QLatin1String(kEditMenuName)) {
            InsertAfter(
                menu, QStringLiteral("selectAll"),
                {Item::separator(), Entry("Find…", "find", QKeySequence(kCommandModifier | Qt::Key_F))});
            menus.insert(i + 1, ViewMenu());
            menus.insert(i + 1, TransactionMenu());
            i += 2;
        }
    }
    return menus;
}
