#pragma once

// The names of the help window's commands, as its menus and toolbar send them
// and the help window controller answers them. The values are matched at run
// time.
namespace help_command {
inline constexpr const char kSaveHelpFile[] = "saveHelpFile:";
inline constexpr const char kCloseWindow[] = "closeWindow:";
inline constexpr const char kCopy[] = "copy:";
inline constexpr const char kSelectAll[] = "selectAll:";
inline constexpr const char kFind[] = "find:";
inline constexpr const char kFindNext[] = "findNext:";
inline constexpr const char kFindPrevious[] = "findPrevious:";
inline constexpr const char kFindFromStart[] = "findFromStart:";
inline constexpr const char kUseSelectionForFind[] = "useSelectionForFind:";
inline constexpr const char kSetSearchOption[] = "setSearchOption:";
inline constexpr const char kStartSpeaking[] = "startSpeaking:";
inline constexpr const char kZoomIn[] = "zoomIn:";
inline constexpr const char kZoomOut[] = "zoomOut:";
inline constexpr const char kShowFonts[] = "showFonts:";
inline constexpr const char kGoBack[] = "goBack:";
inline constexpr const char kGoForward[] = "goForward:";
inline constexpr const char kJumpPreviousChapter[] = "jumpPreviousChapter:";
inline constexpr const char kJumpNextChapter[] = "jumpNextChapter:";
// Sent by the toolbar's search field and zoom pop-up with themselves.
inline constexpr const char kQuickSearch[] = "quickSearch:";
inline constexpr const char kChangeZoom[] = "changeZoom:";
}  // namespace help_command

// The identifiers of the help toolbar's items, kept in its saved
// configuration (the toolbar's own is KLToolbarView::kHelpToolbarGuid).
namespace help_toolbar {
inline constexpr const char kExportItem[] = "F6256DD4-8003-4085-8542-76AF9947BCCB";
inline constexpr const char kSearchItem[] = "CBDFE5A1-9DA4-444C-AC77-92584691E6BE";
inline constexpr const char kFontsItem[] = "2A9A2737-06B4-44CF-B087-FD2415C833E5";
inline constexpr const char kNavigateItem[] = "6C175095-3CEC-4322-93A5-5CDD1013BC3E";
inline constexpr const char kFindNextItem[] = "80C6015B-7FA3-42E8-A123-311F3553C4AC";
inline constexpr const char kTopicItem[] = "D14FE854-0640-4542-B35E-428BC171A36B";
inline constexpr const char kZoomItem[] = "64E57BBB-A360-47B6-AA60-489B4F9DB3B3";
}  // namespace help_toolbar
