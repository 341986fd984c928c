#pragma once

#include <QString>

#include <optional>

class QFileDialog;

// Points the panel at the folder, or at the folder that holds the file; a
// missing path changes nothing.
void JumpToFolder(QFileDialog* panel, const std::optional<QString>& path);
