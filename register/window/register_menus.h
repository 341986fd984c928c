#pragma once

#include "platform/keys/menu_bar_factory.h"

// The menu bar of a register window: the framework's menus with the
// register's commands added to File and Edit, and the Transaction and View
// menus between Edit and Window.
KLMenuBarSpec RegisterMenuBarSpec(const KLMenuBarSpec& framework);

inline constexpr const char kTransactionMenuName[] = "transactionMenu";
inline constexpr const char kViewMenuName[] = "viewMenu";
