/*
 * Translates a Qt::Key value into a platform key code by scanning a constant table from front to
 * back, so an event's modifiers play no part in the result.
 */
#include "platform/key_codes.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, uint16_t>, 12> kKeyCodes = {{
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
}};

}  // namespace

uint16_t KeyCodeOfKey(int qtKey) {
    for (const auto& [key, code] : kKeyCodes) {
        if (key == qtKey) {
            return code;
        }
    }
    // Qt::Key_A, for example, has no row and ends up here as 0xFFFF.
    return key_code::kOther;
}

uint16_t KeyCodeOfEvent(const QKeyEvent& event) {
    return KeyCodeOfKey(event.key());
}
