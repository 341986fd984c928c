/*
 * Finds a readable system name by parsing an os-release file into a table of assignments and
 * choosing among its keys. An unreadable file gives an empty table and so an empty description,
 * which is what sends RunningSystemDescription on to the second path.
 */
#include "platform/base/os_release.h"

#include <QFile>
#include <QHash>
#include <QStringList>

namespace {

// Values follow shell quoting: one pair of single or double quotes, and
// inside double quotes a backslash escapes the next character.
QString UnquotedValue(QStringView raw) {
    raw = raw.trimmed();
    // The size check keeps a lone quote from counting as both ends of a pair. Unquoted or
    // mismatched values are returned as they are, trimmed.
    if (raw.size() < 2 || raw.front() != raw.back() || (raw.front() != u'"' && raw.front() != u'\'')) {
        return raw.toString();
    }
    const bool doubleQuoted = raw.front() == u'"';
    const QStringView inner = raw.mid(1, raw.size() - 2);
    QString value;
    value.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Within double quotes, a\"b becomes a"b. Within single quotes the backslash stays, as
        // does one that ends the value.
        if (doubleQuoted && inner[i] == u'\\' && i + 1 < inner.size()) {
            ++i;
        }
        value.append(inner[i]);
    }
    return value;
}

QHash<QString, QString> ReadAssignments(const QString& path) {
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return values;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const QStringView text = QStringView(line).trimmed();
        const qsizetype equals = text.indexOf(u'=');
        // Drops comments, lines without an equals sign (-1) and lines with nothing before it (0).
        if (text.startsWith(u'#') || equals <= 0) {
            continue;
        }
        // A repeated key replaces the earlier value, so the last assignment wins.
        values.insert(text.left(equals).trimmed().toString(), UnquotedValue(text.mid(equals + 1)));
    }
    return values;
}

}  // namespace

QString OsReleaseDescription(const QString& path) {
    const QHash<QString, QString> values = ReadAssignments(path);
    const QString pretty = values.value(QStringLiteral("PRETTY_NAME")).trimmed();
    if (!pretty.isEmpty()) {
        return pretty;
    }
    const QString name = values.value(QStringLiteral("NAME")).trimmed();
    const QString version = values.value(QStringLiteral("VERSION_ID")).trimmed();
    if (name.isEmpty() || version.isEmpty()) {
        // At least one is empty here, so joining them yields the other, or nothing.
        return name + version;
    }
    return name + QLatin1Char(' ') + version;
}

QString RunningSystemDescription() {
    const QString description = OsReleaseDescription(QStringLiteral("/etc/os-release"));
    return description.isEmpty() ? OsReleaseDescription(QStringLiteral("/usr/lib/os-release")) : description;
}
