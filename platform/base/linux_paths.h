#pragma once

#include <QString>
#include <QStringList>

// Where the program's files live on Linux. None of these creates a folder.
namespace linux_paths {

// ${XDG_STATE_HOME:-~/.local/state}
QString StateHome();
// The application log folder: <state>/Harrowmint/Logs
QString LogsFolder();
// Unsaved changes kept for the next launch: <state>/Harrowmint/Recovery
QString RecoveryFolder();
// ~/.local/share (Application Support)
QString ApplicationSupportFolder();
QString DownloadsFolder();
// ${XDG_DATA_HOME:-~/.local/share}/Trash/files
QString TrashFilesFolder();
// The program's own crash reports: <state>/Harrowmint/CrashReports
QString OwnCrashReportFolder();
// /var/crash (the desktop's crash reporter) and the own folder
QStringList CrashReportFolders();
// $XDG_CONFIG_HOME/Harrowmint
QString ConfigFolder();
// The system-wide settings' folders, the one that takes precedence first:
// Harrowmint in each folder of $XDG_CONFIG_DIRS (/etc/xdg by default).
QStringList SystemConfigFolders();

}  // namespace linux_paths
