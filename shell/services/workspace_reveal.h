#pragma once

#include <QString>

#include <optional>

// Shows the file selected in the desktop's file manager (the folder is opened
// when the file manager cannot select it). No path, or a path that does not
// exist, answers false without involving the desktop.
bool ShowInFinder(const std::optional<QString>& path);
