/*
 * Tells whether one of the platforms the toolkit would be asked for can reach a display, and if
 * none can, why. platformCandidates lists the wanted names in order, installedPlatforms collects
 * the names the plugins offer, and missingDisplay goes through the candidates, trying a real
 * connection for X11 and Wayland. The first candidate with nothing missing ends the search with an
 * empty result; otherwise the reasons are joined into one text. Where a command-line option is
 * read, it goes before its environment variable.
 */
#include "platform/lifecycle/display_availability.h"

#include "platform/lifecycle/open_request_arguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace display_availability {
namespace {

// What the toolkit's platform plugins implement.
constexpr char kPlatformInterface[] = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

// The result is the reason why the display is missing; nullopt means that it can be reached.
std::optional<QString> MissingX11Display(const QStringList& toolkitArguments,
                                         const QProcessEnvironment& environment) {
    QString name = open_request_arguments::toolkitOptionValue(toolkitArguments, QStringLiteral("display"));
    if (name.isEmpty()) {
        name = environment.value(QStringLiteral("DISPLAY"));
    }
    if (name.isEmpty()) {
        return QStringLiteral("DISPLAY is not set");
    }
    // The connection the X11 platform would make, authentication included.
    xcb_connection_t* connection = xcb_connect(name.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, so the error is asked of it, and
    // xcb_disconnect is needed in both cases to free it.
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) {
        return QStringLiteral("the X display \"%1\" can't be reached").arg(name);
    }
    return std::nullopt;
}

// A socket file can outlive the compositor that made it, so being there is not enough: connect
// succeeds only while a process listens on it.
bool UnixSocketAnswers(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    // A path as long as sun_path is refused too, since the zero after it comes from the
    // zero-filled address.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// Where the Wayland client library looks for its compositor.
std::optional<QString> MissingWaylandDisplay(const QProcessEnvironment& environment) {
    if (environment.contains(QStringLiteral("WAYLAND_SOCKET"))) {
        return std::nullopt;  // a socket handed over by whoever launched the program
    }
    QString socket = environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    // With XDG_RUNTIME_DIR "/run/user/1000" the name "wayland-0" becomes
    // "/run/user/1000/wayland-0"; an absolute path needs no runtime folder.
    if (!socket.startsWith(QLatin1Char('/'))) {
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime.isEmpty()) {
            return QStringLiteral("XDG_RUNTIME_DIR is not set for the Wayland display");
        }
        socket = runtime + QLatin1Char('/') + socket;
    }
    if (!UnixSocketAnswers(socket)) {
        return QStringLiteral("no Wayland compositor answers at \"%1\"").arg(socket);
    }
    return std::nullopt;
}

// The names a folder's platform plugins answer to, lower case, as the
// toolkit matches them; read from the plugins' metadata, none is loaded.
QStringList PlatformPluginKeys(const QString& folder) {
    QStringList keys;
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
        const QJsonObject metaData = QPluginLoader(dir.filePath(file)).metaData();
        // The interface name is followed by a version in a plugin's IID, hence the comparison of
        // the beginning. A library that is no plugin has no IID and is passed over.
        if (!metaData.value(QStringLiteral("IID")).toString().startsWith(QLatin1String(kPlatformInterface))) {
            continue;
        }
        const QJsonArray names =
            metaData.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
        for (const QJsonValue& name : names) {
            keys.append(name.toString().toLower());
        }
    }
    return keys;
}

}  // namespace

QStringList platformCandidates(const QStringList& toolkitArguments, const QProcessEnvironment& environment) {
    QString names = open_request_arguments::toolkitOptionValue(toolkitArguments, QStringLiteral("platform"));
    if (names.isEmpty()) {
        names = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    }
    if (names.isEmpty()) {
        const bool wayland =
            environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
        // In a Wayland session X11 stays as the second choice, so missingDisplay can still succeed
        // when only an X server answers.
        names = wayland ? QStringLiteral("wayland;xcb") : QStringLiteral("xcb");
    }
    QStringList candidates;
    // "Wayland; xcb:a:b" gives "wayland" and "xcb": arguments are cut off, and the names are in
    // lower case like the keys from PlatformPluginKeys, with which they are compared.
    for (const QString& entry : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "name:argument:argument"
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        if (!name.isEmpty()) {
            candidates.append(name);
        }
    }
    return candidates;
}

QStringList installedPlatforms(const QStringList& toolkitArguments, const QProcessEnvironment& environment) {
    QStringList folders;
    QString direct =
        open_request_arguments::toolkitOptionValue(toolkitArguments, QStringLiteral("platformpluginpath"));
    if (direct.isEmpty()) {
        direct = environment.value(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"));
    }
    if (!direct.isEmpty()) {
        // This path names the folder of the platform plugins itself, while the general plugin
        // paths below get "/platforms" added.
        folders.append(direct);
    }
    for (const QString& path :
         environment.value(QStringLiteral("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders.append(path + QLatin1String("/platforms"));
    }
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms"));
    // The program's own folder, read from the link so that no application object has to exist yet.
    folders.append(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1String("/platforms"));
    QStringList names;
    for (const QString& folder : folders) {
        for (const QString& name : PlatformPluginKeys(folder)) {
            if (!names.contains(name)) {
                names.append(name);
            }
        }
    }
    names.sort();
    return names;
}

std::optional<QString> missingDisplay(const QStringList& toolkitArguments,
                                      const QProcessEnvironment& environment) {
    return missingDisplay(toolkitArguments, environment, installedPlatforms(toolkitArguments, environment));
}

// An empty installed list switches the installation test off, so that the display alone decides.
std::optional<QString> missingDisplay(const QStringList& toolkitArguments,
                                      const QProcessEnvironment& environment, const QStringList& installed) {
    QStringList reasons;
    for (const QString& platform : platformCandidates(toolkitArguments, environment)) {
        std::optional<QString> missing;
        if (!installed.isEmpty() && !installed.contains(platform)) {
            missing = QStringLiteral(
                          "the platform \"%1\" can't be used, as it is not installed (the installed "
                          "ones are %2)")
                          .arg(platform, installed.join(QStringLiteral(", ")));
        } else if (platform == QLatin1String("xcb")) {
            missing = MissingX11Display(toolkitArguments, environment);
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            missing = MissingWaylandDisplay(environment);
        }
        // Still empty for a platform that is neither X11 nor Wayland, such as "offscreen", which
        // therefore counts as usable. With "wayland;xcb", no compositor and a working X server,
        // the Wayland reason is dropped here.
        if (!missing) {
            return std::nullopt;
        }
        // Two names that begin with "wayland" can fail for the same reason, which is then given
        // once.
        if (!reasons.contains(*missing)) {
            reasons.append(*missing);
        }
    }
    if (reasons.isEmpty()) {
        return std::nullopt;  // no platform named: the toolkit says why
    }
    return reasons.join(QStringLiteral("; "));
}

}  // namespace display_availability
