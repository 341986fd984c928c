#pragma once

#include <QString>

#include <optional>

// Shows the file (or folder) selected in the desktop's file manager; when the
// file manager cannot select it, the folder that holds it is opened. No path,
// or a path that does not exist, answers false without involving the desktop.
bool ShowInFinder(const std::optional<QString>& path);
