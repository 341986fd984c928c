/*
 * Runs an Xvfb process for as long as the object lives and answers questions about its windows by
 * running xdotool once for each. start() has to return true before the rest is useful, because it
 * learns the display name that environmentFor() and xdotool() pass on. A failed xdotool run
 * becomes 0 or false in the public functions, so callers can simply ask again. These calls block
 * the calling thread until the tool ends or the patience runs out.
 */
#include "tests/app/private_x_server.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

namespace {

constexpr int kPatienceMs = 60000;

}  // namespace

PrivateXServer::~PrivateXServer() {
    // Asking politely first lets the server remove its lock file and socket; after 10 seconds
    // without an end it is killed.
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }
}

QString PrivateXServer::missingTools() {
    QStringList missing;
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            missing << QString::fromLatin1(tool);
        }
    }
    return missing.join(QStringLiteral(", "));
}

bool PrivateXServer::start() {
    // The server writes the display number it took to the descriptor named.
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x1024x24")});
    if (!server_.waitForStarted(kPatienceMs)) {
        return false;
    }
    QByteArray number;
    const QDeadlineTimer patience(kPatienceMs);
    // The number may arrive in pieces, and the newline alone tells that it is whole: "9" and then
    // "9\n" give display ":99", where stopping at the first piece would give ":9".
    while (!number.contains('\n')) {
        if (server_.state() != QProcess::Running || patience.hasExpired()) {
            return false;
        }
        // The result isn't needed: a timeout just leads to another round, and the short wait lets
        // the loop notice soon that the server ended.
        server_.waitForReadyRead(100);
        number += server_.readAllStandardOutput();
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

QProcessEnvironment PrivateXServer::environmentFor(QProcessEnvironment environment) const {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("DISPLAY"), display_);
    return environment;
}

std::optional<QString> PrivateXServer::xdotool(const QStringList& arguments) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // Also false when the tool couldn't be started. xdotool's search exits with 1 when it finds no
    // window, so "not there yet" ends here as well.
    if (!tool.waitForFinished(kPatienceMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

qulonglong PrivateXServer::windowTitled(const QString& title) const {
    // xdotool takes the name as a regular expression: escaping keeps the dot in "a.b" from
    // matching "axb", and the anchors keep out "a.b - more".
    const std::optional<QString> found =
        xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                 QLatin1Char('^') + QRegularExpression::escape(title) + u'$'});
    // The search prints one window id per line; with several matches the first is taken, so
    // "123\n456" gives 123.
    return found ? found->section(QLatin1Char('\n'), 0, 0).toULongLong() : 0;
}

qulonglong PrivateXServer::focusedWindow() const {
    const std::optional<QString> focused = xdotool({QStringLiteral("getwindowfocus")});
    return focused ? focused->toULongLong() : 0;
}

bool PrivateXServer::type(const QString& keys) const {
    // True means that xdotool sent the keys, not that the program has acted on them yet.
    return xdotool({QStringLiteral("key"), keys}).has_value();
}
