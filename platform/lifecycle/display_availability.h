#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Whether the toolkit will find a display, asked before the application
// object is made: without one Qt aborts, which would read as a crash. The
// platforms are chosen as QGuiApplication chooses them (the "-platform"
// option, else QT_QPA_PLATFORM, else the session type's with the X11
// platform after it); a platform must be installed, X11 and Wayland are
// tried for real, any other platform (offscreen, minimal, vnc, a
// framebuffer) is left to the toolkit to judge.
namespace display_availability {

// The platform names the toolkit tries, in order, lower case and without
// their arguments ("xcb", "wayland", "offscreen").
QStringList platformCandidates(const QStringList& toolkitArguments, const QProcessEnvironment& environment);

// The platforms the toolkit can load, sorted: the keys of the platform
// plugins in the folders it searches (its own, QT_PLUGIN_PATH's, the
// program's, and QT_QPA_PLATFORM_PLUGIN_PATH or the "-platformpluginpath"
// option).
QStringList installedPlatforms(const QStringList& toolkitArguments, const QProcessEnvironment& environment);

// Why none of those platforms can show a window, as a phrase ("DISPLAY is
// not set"); nothing when one can, or may. A platform that is not installed
// can't; with no platform found installed at all, the toolkit judges.
std::optional<QString> missingDisplay(const QStringList& toolkitArguments,
                                      const QProcessEnvironment& environment);
std::optional<QString> missingDisplay(const QStringList& toolkitArguments,
                                      const QProcessEnvironment& environment, const QStringList& installed);

}  // namespace display_availability
