/*
 * Passes bytes through Qt's IniFormat by way of a file in a temporary folder, which goes when the
 * call returns. The readers hand AskQt a lambda that gathers keys or values from the open
 * settings; WrittenByQt goes from values to bytes. A file that can't be opened gives an empty
 * result.
 */
#include "tests/platform/qt_ini_files.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <utility>

namespace qt_ini {

namespace {

// Runs `ask` on Qt's settings of a file of the text.
template <typename Ask>
auto AskQt(const QByteArray& text, Ask ask) -> decltype(ask(std::declval<QSettings&>())) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("read.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return {};
    }
    // Flushes the buffered text, which QSettings, opening the path by name, could otherwise miss.
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    return ask(settings);
}

}  // namespace

QVariantMap ReadByQt(const QByteArray& text) {
    return AskQt(text, [](QSettings& settings) {
        QVariantMap values;
        for (const QString& key : settings.allKeys()) {
            values.insert(key, settings.value(key));
        }
        return values;
    });
}

QVariantMap LookedUpByQt(const QByteArray& text) {
    return AskQt(text, [](QSettings& settings) {
        QVariantMap found;
        for (const QString& listed : settings.allKeys()) {
            // Drops empty groups: "/a//b" becomes "a/b".
            const QString key = listed.split(u'/', Qt::SkipEmptyParts).join(u'/');
            // Without this check, a key no lookup finds would enter the map with an invalid value.
            if (settings.contains(key)) {
                found.insert(key, settings.value(key));
            }
        }
        return found;
    });
}

QStringList ListedByQt(const QByteArray& text) {
    return AskQt(text, [](QSettings& settings) { return settings.allKeys(); });
}

QByteArray WrittenByQt(const QVariantMap& values) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("written.conf"));
    {
        // The inner scope matters: the destructor writes pending values out before the file is
        // read.
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it) {
            settings.setValue(it.key(), it.value());
        }
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace qt_ini
