/*
 * Plugs the INI text reader and writer into QSettings as a format, logging the entries either one
 * drops while the rest go through.
 */
#include "platform/ini_settings_format.h"

#include "platform/ini_settings_reader.h"
#include "platform/ini_settings_writer.h"
#include "platform/program_log.h"

#include <QFileDevice>

namespace ini_settings {
namespace {

// The cast gives null for a device that isn't a file.
QString DeviceName(const QIODevice& device) {
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file ? file->fileName() : QStringLiteral("a settings file");
}

// Always YES: a refused entry must not cost the others, and Qt drops every
// entry of a file whose reader says NO.
bool ReadSettings(QIODevice& device, QSettings::SettingsMap& map) {
    IniReading reading = ReadIniText(device.readAll());
    if (reading.refusedCount > 0) {
        WriteToProgramLog(QStringLiteral("Damaged settings removed from %1: %2")
                              .arg(DeviceName(device), RefusedNames(reading)));
    }
    // Moved only after the log call above, which still reads `reading`.
    map = std::move(reading.values);
    return true;
}

bool WriteSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    QStringList leftOut;
    const QByteArray text = WriteIniText(map, &leftOut);
    if (!leftOut.isEmpty()) {
        WriteToProgramLog(QStringLiteral("Settings of a kind not stored left out of %1: %2")
                              .arg(DeviceName(device), leftOut.join(u", ")));
    }
    // A short write, or -1 on error, differs from the size and reports failure.
    return device.write(text) == text.size();
}

}  // namespace

QSettings::Format IniSettingsFormat() {
    // Each registerFormat call uses up one of Qt's few custom formats, so the static registers
    // just once.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), ReadSettings, WriteSettings, Qt::CaseSensitive);
    return format;
}

}  // namespace ini_settings
