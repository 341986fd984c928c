#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

// The text of the program's settings files: the INI syntax of Qt's
// IniFormat, read and written by our own code (ini_settings_reader.h,
// ini_settings_writer.h), so that Qt's reader never sees a file's bytes.
// Entries refused on reading, or left out on writing, are told to the
// program log, naming the file; the rest of the file is kept.
namespace ini_settings {

// The values of the text of the settings file named.
QVariantMap ReadSettingsText(QByteArrayView text, const QString& fileName);

// The text of the values, for the settings file named.
QByteArray SettingsText(const QVariantMap& values, const QString& fileName);

}  // namespace ini_settings
