#include "platform/settings/ini_settings_format.h"

#include "platform/base/program_log.h"
#include "platform/settings/ini_settings_reader.h"
#include "platform/settings/ini_settings_writer.h"

namespace ini_settings {

// A refused entry must not cost the others: the rest are read.
QVariantMap ReadSettingsText(QByteArrayView text, const QString& fileName) {
    IniReading reading = ReadIniText(text);
    if (reading.refusedCount > 0) {
        WriteToProgramLog(
            QStringLiteral("Damaged settings removed from %1: %2").arg(fileName, RefusedNames(reading)));
    }
    if (reading.leftOutCount > 0) {
        WriteToProgramLog(LeftOutMessage(fileName, reading));
    }
    return std::move(reading.values);
}

QByteArray SettingsText(const QVariantMap& values, const QString& fileName) {
    QStringList leftOut;
    QByteArray text = WriteIniText(values, &leftOut);
    if (!leftOut.isEmpty()) {
        WriteToProgramLog(QStringLiteral("Settings of a kind not stored left out of %1: %2")
                              .arg(fileName, leftOut.join(u", ")));
    }
    return text;
}

}  // namespace ini_settings
