#pragma once

#include <cstdint>

class QKeyEvent;

// The platform's hardware key codes that the program's key handling names.
// Qt reports keys as Qt::Key; every code the program compares comes from the
// one table in key_codes.cpp.
namespace key_code {
inline constexpr uint16_t kReturn = 36;
inline constexpr uint16_t kTab = 48;
inline constexpr uint16_t kDelete = 51;  // backspace
inline constexpr uint16_t kEscape = 53;
inline constexpr uint16_t kKeypadClear = 71;
inline constexpr uint16_t kKeypadEnter = 76;
inline constexpr uint16_t kHome = 115;
inline constexpr uint16_t kPageUp = 116;
inline constexpr uint16_t kForwardDelete = 117;
inline constexpr uint16_t kEnd = 119;
inline constexpr uint16_t kPageDown = 121;
// A key the table does not name.
inline constexpr uint16_t kOther = 0xFFFF;
}  // namespace key_code

// The key code of a key event; Shift+Tab (Qt::Key_Backtab) is the Tab key.
uint16_t KeyCodeOfEvent(const QKeyEvent& event);
uint16_t KeyCodeOfKey(int qtKey);
