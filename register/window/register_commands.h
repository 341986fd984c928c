#pragma once

// The names of the register window's own commands, as its menus and toolbar
// send them and the window controller answers them; the window answers the
// framework's and the edit commands too. The values are matched at run time.
namespace register_command {
inline constexpr const char kAddTransaction[] = "addTransaction";
inline constexpr const char kChangeCleared[] = "changeCleared";
inline constexpr const char kToggleTax[] = "toggleTax";
inline constexpr const char kToggleVoid[] = "toggleVoid";
inline constexpr const char kHighlight[] = "highlight";
inline constexpr const char kRenameSelected[] = "renameSelected";
inline constexpr const char kTransfer[] = "transfer";
inline constexpr const char kEditBalances[] = "editBalances";
inline constexpr const char kReconcile[] = "reconcile";
inline constexpr const char kFind[] = "find";
inline constexpr const char kQuickFind[] = "quickFind";
inline constexpr const char kShowAll[] = "showAll";
inline constexpr const char kSwitchToChecking[] = "switchToChecking";
inline constexpr const char kSwitchToSavings[] = "switchToSavings";
inline constexpr const char kSortNow[] = "sortNow";
inline constexpr const char kScrollSelectionToVisible[] = "scrollSelectionToVisible";
inline constexpr const char kShowEntryDate[] = "showEntryDate";
inline constexpr const char kShowChangeDate[] = "showChangeDate";
inline constexpr const char kToggleToolbar[] = "toggleToolbar";
inline constexpr const char kCustomizeToolbar[] = "customizeToolbar";
inline constexpr const char kExport[] = "export";
inline constexpr const char kArchiveTransactions[] = "archiveTransactions";
}  // namespace register_command

// The identifiers of the register window's toolbar and of its items, kept in
// the saved toolbar configurations.
namespace register_toolbar {
inline constexpr const char kToolbar[] = "B3A0AC07-B73C-422D-ADE8-3AC2885B690A";
inline constexpr const char kAccountSwitchItem[] = "76723F40-FC99-4BCB-931D-3E7898AF93E4";
inline constexpr const char kHighlightItem[] = "DDC59E8B-0142-4C82-86C6-73109FB0A80B";
inline constexpr const char kReconcileItem[] = "0690AD2C-6662-4A37-BB1C-AAB17473CA12";
inline constexpr const char kSearchItem[] = "3CD3F7CD-E57D-4937-A853-155F8EBB3280";
inline constexpr const char kShowAllItem[] = "A88787AB-D9F8-40B1-B264-8C405E0A41A0";
inline constexpr const char kTransferItem[] = "F7AF6B8A-A917-4F50-8A9C-A39C4D630829";
}  // namespace register_toolbar
