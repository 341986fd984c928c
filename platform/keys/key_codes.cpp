/*
 * Maps Qt::Key values to platform key codes, and the codes of function keys to their numbers. Both
 * lookups are linear scans over constant tables, with kOther and 0 as the answers for no match.
 */
#include "platform/keys/key_codes.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

// The position gives the number, so the order matters. The codes themselves do not run in sequence
// (F1 is 122, F2 is 120), which rules out plain arithmetic.
constexpr std::array<uint16_t, 16> kFunctionKeys = {
    key_code::kF1,  key_code::kF2,  key_code::kF3,  key_code::kF4,  key_code::kF5,  key_code::kF6,
    key_code::kF7,  key_code::kF8,  key_code::kF9,  key_code::kF10, key_code::kF11, key_code::kF12,
    key_code::kF13, key_code::kF14, key_code::kF15, key_code::kF16,
};

// The size in the type has to follow the rows: one row too many does not compile, one too few
// leaves a {0, 0} pair that would match key 0.
constexpr std::array<std::pair<int, uint16_t>, 33> kKeyCodes = {{
    {Qt::Key_Return, key_code::kReturn},
    {Qt::Key_Tab, key_code::kTab},
    {Qt::Key_Backtab, key_code::kTab},
    {Qt::Key_Backspace, key_code::kDelete},
    {Qt::Key_Escape, key_code::kEscape},
    {Qt::Key_Clear, key_code::kKeypadClear},
    {Qt::Key_Enter, key_code::kKeypadEnter},
    {Qt::Key_Home, key_code::kHome},
    {Qt::Key_PageUp, key_code::kPageUp},
    {Qt::Key_Delete, key_code::kForwardDelete},
    {Qt::Key_End, key_code::kEnd},
    {Qt::Key_PageDown, key_code::kPageDown},
    {Qt::Key_Space, key_code::kSpace},
    {Qt::Key_Left, key_code::kLeftArrow},
    {Qt::Key_Right, key_code::kRightArrow},
    {Qt::Key_Down, key_code::kDownArrow},
    {Qt::Key_Up, key_code::kUpArrow},
    {Qt::Key_F1, key_code::kF1},
    {Qt::Key_F2, key_code::kF2},
    {Qt::Key_F3, key_code::kF3},
    {Qt::Key_F4, key_code::kF4},
    {Qt::Key_F5, key_code::kF5},
    {Qt::Key_F6, key_code::kF6},
    {Qt::Key_F7, key_code::kF7},
    {Qt::Key_F8, key_code::kF8},
    {Qt::Key_F9, key_code::kF9},
    {Qt::Key_F10, key_code::kF10},
    {Qt::Key_F11, key_code::kF11},
    {Qt::Key_F12, key_code::kF12},
    {Qt::Key_F13, key_code::kF13},
    {Qt::Key_F14, key_code::kF14},
    {Qt::Key_F15, key_code::kF15},
    {Qt::Key_F16, key_code::kF16},
}};

}  // namespace

uint16_t KeyCodeOfKey(int qtKey) {
    for (const auto& [key, code] : kKeyCodes) {
        if (key == qtKey) {
            return code;
        }
    }
    return key_code::kOther;
}

int FunctionKeyNumber(uint16_t keyCode) {
    for (size_t i = 0; i < kFunctionKeys.size(); ++i) {
        if (kFunctionKeys[i] == keyCode) {
            // Code 99 (kF3) is found at index 2 and gives 3.
            return int(i) + 1;
        }
    }
    return 0;
}

uint16_t KeyCodeOfEvent(const QKeyEvent& event) {
    return KeyCodeOfKey(event.key());
}
