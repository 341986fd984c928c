/*
 * Extends the framework's menu bar with the register's commands. RegisterMenuBarSpec walks a copy
 * of the given menus, recognises File and Edit by object name, adds items after a known action in
 * each, and puts the Transaction and View menus right behind Edit. An item carries just a title,
 * an action name and perhaps a shortcut; what the action does is decided where it is answered.
 */
#include "register/window/register_menus.h"

#include "platform/keys/edit_commands.h"
#include "register/window/register_commands.h"
#include "shell/app/framework_menus.h"
#include "shell/commands/framework_commands.h"

#include <algorithm>

namespace {

using Item = KLMenuItemSpec;

// Shift separates two commands on one letter: T adds a transaction and with Shift toggles tax, R
// renames and with Shift reconciles.
constexpr auto kShiftCommand = kCommandModifier | Qt::ShiftModifier;

// Titles are read as UTF-8 because some end in an ellipsis character, which Latin-1 does not have.
Item Entry(const char* title, const char* action, const QKeySequence& shortcut = {}) {
    return Item::item(QString::fromUtf8(title), QString::fromLatin1(action), shortcut);
}

// Inserts the items after the item that sends the action (at the end without one).
void InsertAfter(KLMenuSpec& menu, const QString& action, const QList<Item>& items) {
    const auto found = std::find_if(menu.items.begin(), menu.items.end(),
                                    [&action](const Item& item) { return item.action == action; });
    // The place behind the match: an action at index 2 gives 3. Without a match it is the size, so
    // the items are appended.
    qsizetype at = found == menu.items.end() ? menu.items.size() : (found - menu.items.begin()) + 1;
    for (const Item& item : items) {
        // Moving on by one each time keeps the items in the order given; a fixed place would
        // reverse them.
        menu.items.insert(at++, item);
    }
}

KLMenuSpec TransactionMenu() {
    return {QStringLiteral("Transaction"),
            QString::fromLatin1(kTransactionMenuName),
            {Entry("New Transaction", register_command::kAddTransaction,
                   QKeySequence(kCommandModifier | Qt::Key_T)),
             Item::separator(),
             Entry("Cleared", register_command::kChangeCleared, QKeySequence(kCommandModifier | Qt::Key_K)),
             Entry("Tax", register_command::kToggleTax, QKeySequence(kShiftCommand | Qt::Key_T)),
             Entry("Void", register_command::kToggleVoid, QKeySequence(kShiftCommand | Qt::Key_D)),
             Entry("Highlight", register_command::kHighlight, QKeySequence(kCommandModifier | Qt::Key_H)),
             Item::separator(),
             Entry("Rename…", register_command::kRenameSelected, QKeySequence(kCommandModifier | Qt::Key_R)),
             Entry("Transfer…", register_command::kTransfer),
             Entry("Balances…", register_command::kEditBalances), Item::separator(),
             Entry("Reconcile…", register_command::kReconcile, QKeySequence(kShiftCommand | Qt::Key_R))}};
}

KLMenuSpec ViewMenu() {
    return {
        QStringLiteral("View"),
        QString::fromLatin1(kViewMenuName),
        {Entry("Checking", register_command::kSwitchToChecking, QKeySequence(kCommandModifier | Qt::Key_1)),
         Entry("Savings", register_command::kSwitchToSavings, QKeySequence(kCommandModifier | Qt::Key_2)),
         Item::separator(),
         Entry("Show All", register_command::kShowAll, QKeySequence(kShiftCommand | Qt::Key_A)),
         Entry("Sort Now", register_command::kSortNow),
         Entry("Scroll to Selection", register_command::kScrollSelectionToVisible,
               QKeySequence(kCommandModifier | Qt::Key_L)),
         Item::separator(), Entry("Entry Date", register_command::kShowEntryDate),
         Entry("Change Date", register_command::kShowChangeDate), Item::separator(),
         Entry("Hide Toolbar", register_command::kToggleToolbar),
         Entry("Customize Toolbar…", register_command::kCustomizeToolbar)}};
}

}  // namespace

KLMenuBarSpec RegisterMenuBarSpec(const KLMenuBarSpec& framework) {
    KLMenuBarSpec menus = framework;
    // Goes by index because the loop inserts into the list it walks, which may invalidate
    // iterators; the size is read anew each round.
    for (qsizetype i = 0; i < menus.size(); ++i) {
        KLMenuSpec& menu = menus[i];
        if (menu.objectName == QLatin1String(kFileMenuName)) {
            InsertAfter(menu, QString::fromLatin1(framework_command::kRevert),
                        {Item::separator(), Entry("Export…", register_command::kExport),
                         Entry("Archive Old Transactions…", register_command::kArchiveTransactions)});
        } else if (menu.objectName == QLatin1String(kEditMenuName)) {
            InsertAfter(menu, QString::fromLatin1(edit_command::kSelectAll),
                        {Item::separator(), Entry("Find…", register_command::kFind,
                                                  QKeySequence(kCommandModifier | Qt::Key_F))});
            // Both menus go in at i + 1, so the later one ends up first: with Edit at 1, View
            // lands at 2 and Transaction then pushes it to 3. The reference menu may dangle after
            // the first insertion and must not be used from here on.
            menus.insert(i + 1, ViewMenu());
            menus.insert(i + 1, TransactionMenu());
            // Steps over the two new menus; with the loop's own increment the walk goes on at the
            // menu that followed Edit.
            i += 2;
        }
    }
    return menus;
}
