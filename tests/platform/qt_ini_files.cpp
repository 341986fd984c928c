#include "tests/platform/qt_ini_files.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace qt_ini {

QVariantMap ReadByQt(const QByteArray& text) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("read.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return {};
    }
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : settings.allKeys()) {
        values.insert(key, settings.value(key));
    }
    return values;
}

QByteArray WrittenByQt(const QVariantMap& values) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("written.conf"));
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it) {
            settings.setValue(it.key(), it.value());
        }
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace qt_ini
