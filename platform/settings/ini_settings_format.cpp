#include "platform/settings/ini_settings_format.h"

#include "platform/base/program_log.h"
#include "platform/files/file_ownership.h"
#include "platform/settings/ini_settings_reader.h"
#include "platform/settings/ini_settings_writer.h"

#include <QFileDevice>

namespace ini_settings {
namespace {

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
    if (reading.leftOutCount > 0) {
        WriteToProgramLog(LeftOutMessage(DeviceName(device), reading));
    }
    map = std::move(reading.values);
    return true;
}

// Saving writes a new file that takes the old one's place: it takes the old
// file's owner, group and mode first, so that settings saved by root with a
// user's home stay the user's. NO when they can't be given; the old file
// then stays.
bool KeepOwnership(QIODevice& device) {
    auto* file = qobject_cast<QFileDevice*>(&device);
    const std::optional<FileOwnership> replaced =
        file && file->handle() >= 0 ? OwnershipOfFile(file->fileName()) : std::nullopt;
    KLError error;
    if (!replaced || GiveOwnership(file->handle(), *replaced, &error)) {
        return true;
    }
    WriteToProgramLog(QStringLiteral("The settings in %1 were not saved: the new file can't be given the "
                                     "old one's owner and group (%2).")
                          .arg(file->fileName(), error.failureReason));
    return false;
}

bool WriteSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    if (!KeepOwnership(device)) {
        return false;
    }
    QStringList leftOut;
    const QByteArray text = WriteIniText(map, &leftOut);
    if (!leftOut.isEmpty()) {
        WriteToProgramLog(QStringLiteral("Settings of a kind not stored left out of %1: %2")
                              .arg(DeviceName(device), leftOut.join(u", ")));
    }
    return device.write(text) == text.size();
}

}  // namespace

QSettings::Format IniSettingsFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), ReadSettings, WriteSettings, Qt::CaseSensitive);
    return format;
}

}  // namespace ini_settings
