/*
 * Runs the xdotool program once for each call, on the display given, and turns a failed run into
 * 0, an empty string or false.
 */
#include "tests/support/x_keys.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

bool XKeys::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

std::optional<QString> XKeys::xdotool(const QStringList& arguments) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // The wait also fails when the program never started; a run of over a minute counts as a
    // failure.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

qulonglong XKeys::windowTitled(const QString& title) const {
    // The search takes a regular expression, so "a.b" becomes "^a\.b$"; of several matches the
    // first line is used.
    const std::optional<QString> found =
        xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                 QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    return found ? found->section(QLatin1Char('\n'), 0, 0).toULongLong() : 0;
}

qulonglong XKeys::focusedWindow() const {
    const std::optional<QString> focused = xdotool({QStringLiteral("getwindowfocus")});
    return focused ? focused->toULongLong() : 0;
}

QString XKeys::focusedWindowTitle() const {
    // The first command leaves its window for the second to use.
    return xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}).value_or(QString());
}

bool XKeys::type(const QString& keys) const {
    return xdotool(QStringList{QStringLiteral("key")} + keys.split(u' ', Qt::SkipEmptyParts)).has_value();
}

bool XKeys::write(const QString& text) const {
    // The "--" keeps text that starts with a dash from being read as an option.
    return xdotool({QStringLiteral("type"), QStringLiteral("--"), text}).has_value();
}
