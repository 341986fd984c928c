#pragma once

// Notification names shared between subsystems, as the program posts them.
namespace notification {
inline constexpr const char kDarkMode[] = "harrowmint.darkMode";
inline constexpr const char kNormalize[] = "hmpennyroll.normalize";
inline constexpr const char kCase[] = "hmpennyroll.case";
inline constexpr const char kDocumentRename[] = "kldocument.rename";
inline constexpr const char kToolbarCustomize[] = "kltoolbar.customize";
inline constexpr const char kClosePopovers[] = "kl.86popovers";
inline constexpr const char kSegmentsDetach[] = "KLToolbarSegments.detach";
// A window joined or left a tab group, or a group's tabs were reordered.
inline constexpr const char kWindowTabsChange[] = "kl.windowTabs.change";
}  // namespace notification
