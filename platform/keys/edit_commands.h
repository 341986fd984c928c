#pragma once

// The names of the standard edit commands, as menus send them and responders
// answer them. A text widget answers them itself (text_edit_responder), each
// through its slot of the same name. The values are matched at run time.
namespace edit_command {
inline constexpr const char kUndo[] = "undo";
inline constexpr const char kRedo[] = "redo";
inline constexpr const char kCut[] = "cut";
inline constexpr const char kCopy[] = "copy";
inline constexpr const char kPaste[] = "paste";
inline constexpr const char kDelete[] = "delete";
inline constexpr const char kSelectAll[] = "selectAll";
}  // namespace edit_command
