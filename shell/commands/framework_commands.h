#pragma once

// The names of the framework's commands, as its menus send them and the
// responders answer them; the standard edit commands are the platform's
// (platform/keys/edit_commands.h). The values are matched at run time.
namespace framework_command {
// The application delegate.
inline constexpr const char kNewDocument[] = "newUntitledDocument";
inline constexpr const char kOpenDocument[] = "openDocument";
inline constexpr const char kClearRecentDocuments[] = "clearRecentDocuments";
inline constexpr const char kTerminate[] = "terminate";
inline constexpr const char kShowAppHelp[] = "showAppHelp";
inline constexpr const char kNewWindowForTab[] = "newWindowForTab";
// Named by the framework's menus, answered by the application's own delegate.
inline constexpr const char kRunPageLayout[] = "runPageLayout";
inline constexpr const char kShowPreferences[] = "showPreferences";
// A document window.
inline constexpr const char kClose[] = "performClose";
inline constexpr const char kSave[] = "saveDocument";
inline constexpr const char kSaveAs[] = "saveDocumentAs";
inline constexpr const char kSaveCopy[] = "saveDocumentTo";
inline constexpr const char kRevert[] = "revertDocumentToSaved";
inline constexpr const char kPrint[] = "printDocument";
// The framework's action handler.
inline constexpr const char kNextWindow[] = "nextWindow";
// The tabs of the window whose menu sends them.
inline constexpr const char kShowNextTab[] = "selectNextTab";
inline constexpr const char kShowPreviousTab[] = "selectPreviousTab";
inline constexpr const char kCopyLogs[] = "copyLogs";
inline constexpr const char kEmailLogs[] = "emailLogs";
inline constexpr const char kContact[] = "contactHarrowmint";
inline constexpr const char kCheckUpdates[] = "checkUpdates";
inline constexpr const char kCheckNews[] = "checkNewsUpdates";
inline constexpr const char kShowAbout[] = "showAbout";
inline constexpr const char kDonations[] = "donations";
inline constexpr const char kVisitWebsite[] = "visitWebsite";
}  // namespace framework_command

// The commands of the toolbar's own menu, which its menu items name in the
// property KLToolbarView::kMenuActionProperty.
namespace toolbar_command {
inline constexpr const char kToggle[] = "toggleToolbar:";
inline constexpr const char kCustomize[] = "customizeToolbar:";
inline constexpr const char kChangeDisplayMode[] = "changeDisplayMode:";
}  // namespace toolbar_command
