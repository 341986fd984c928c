/*
 * Sets a file dialog's directory from a path; a null panel or an unset path is let through without
 * effect.
 */
#include "shell/documents/save_panel_folder.h"

#include <QFileDialog>
#include <QFileInfo>

void JumpToFolder(QFileDialog* panel, const std::optional<QString>& path) {
    if (!panel || !path) {
        return;
    }
    const QFileInfo file(*path);
    if (!file.exists()) {
        return;
    }
    panel->setDirectory(file.isDir() ? file.absoluteFilePath() : file.absolutePath());
}
