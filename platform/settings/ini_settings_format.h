#pragma once

#include <QSettings>

// The QSettings format of the program's settings files: the INI syntax of
// Qt's IniFormat, read and written by our own code (ini_settings_reader.h,
// ini_settings_writer.h), so that Qt's reader never sees a file's bytes.
// Entries refused on reading, or left out on writing, are told to the
// system log; the rest of the file is kept.
namespace ini_settings {

QSettings::Format IniSettingsFormat();

}  // namespace ini_settings
