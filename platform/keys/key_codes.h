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
inline constexpr uint16_t kSpace = 49;
inline constexpr uint16_t kLeftArrow = 123;
inline constexpr uint16_t kRightArrow = 124;
inline constexpr uint16_t kDownArrow = 125;
inline constexpr uint16_t kUpArrow = 126;
inline constexpr uint16_t kF1 = 122;
inline constexpr uint16_t kF2 = 120;
inline constexpr uint16_t kF3 = 99;
inline constexpr uint16_t kF4 = 118;
inline constexpr uint16_t kF5 = 96;
inline constexpr uint16_t kF6 = 97;
inline constexpr uint16_t kF7 = 98;
inline constexpr uint16_t kF8 = 100;
inline constexpr uint16_t kF9 = 101;
inline constexpr uint16_t kF10 = 109;
inline constexpr uint16_t kF11 = 103;
inline constexpr uint16_t kF12 = 111;
inline constexpr uint16_t kF13 = 105;
inline constexpr uint16_t kF14 = 107;
inline constexpr uint16_t kF15 = 113;
inline constexpr uint16_t kF16 = 106;
// A key the table does not name.
inline constexpr uint16_t kOther = 0xFFFF;
}  // namespace key_code

// The key code of a key event; Shift+Tab (Qt::Key_Backtab) is the Tab key.
uint16_t KeyCodeOfEvent(const QKeyEvent& event);
uint16_t KeyCodeOfKey(int qtKey);
// The number (1 to 16) of a function key's code; 0 for any other code.
int FunctionKeyNumber(uint16_t keyCode);
