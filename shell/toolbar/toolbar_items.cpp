/*
 * Holds the measures of the three display modes and small checks on identifiers and modes.
 * g_modeSpecs is indexed by mode number, and what ValidDisplayMode returns is within its rows.
 */
#include "shell/toolbar/toolbar_items.h"

const ToolbarModeSpec g_modeSpecs[4] = {
    {0, 0, 0, ""},
    {56, 8, 4, "Icon and Text"},
    {41, 8, 4, "Icon Only"},
    {21, 16, 3, "Text Only"},
};

bool ItemGuidEquals(const ToolbarItemRecord* item, const QString& guid) {
    return item && item->guid && QString::fromUtf8(item->guid) == guid;
}

bool IsSpaceGuid(const QString& guid) {
    return guid == QLatin1String(kToolbarSpaceItem) || guid == QLatin1String(kToolbarFlexibleSpaceItem);
}

uint64_t ValidDisplayMode(int64_t mode) {
    return mode >= 1 && mode <= 3 ? static_cast<uint64_t>(mode) : kToolbarIconAndText;
}
