// Which platforms the toolkit will try, and whether any of them can show a
// window, before the application object would abort without one.
#include "platform/lifecycle/display_availability.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace display_availability {
namespace {

// "$RUNTIME" in a value or the expected reason stands for a private folder.
// The platforms installed are these unless the case says otherwise.
const QStringList kInstalled{"eglfs", "minimal", "offscreen", "wayland", "wayland-egl", "xcb"};

// One launch and what is expected of it. The candidates are in the order the toolkit would try
// them; an empty "missing" means no reason to stop the launch was found, either because a
// candidate can be used or because the toolkit must judge. The installed platforms come last so
// that a case can omit them and get the default.
struct DisplayCase {
    const char* name;
    QStringList arguments;
    std::vector<std::pair<const char*, const char*>> environment;
    QStringList candidates;
    std::optional<QString> missing;
    QStringList installed = kInstalled;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of the bytes of the struct.
void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.name;
}

// No X server listens on so high a display number.
constexpr char kDeadDisplay[] = ":987654";

// Arguments after a colon are cut off and names put in lower case, so
// "Offscreen:fontengine=freetype" gives "offscreen". One usable candidate is enough:
// "bogus;offscreen" reports nothing missing, while a Wayland session with neither display gives
// both reasons, joined by a semicolon in the order tried. A relative WAYLAND_DISPLAY is looked up
// in the runtime folder, with "wayland-0" when it is unset; an absolute one needs no runtime
// folder, nor does a socket handed over. With an empty list of installed platforms even "bogus" is
// left to the toolkit.
const DisplayCase kCases[] = {
    {"nothing set", {}, {}, {"xcb"}, QStringLiteral("DISPLAY is not set")},
    {"an X display nobody serves",
     {},
     {{"DISPLAY", kDeadDisplay}},
     {"xcb"},
     QStringLiteral("the X display \":987654\" can't be reached")},
    {"the display option over the variable",
     {"-display", kDeadDisplay},
     {},
     {"xcb"},
     QStringLiteral("the X display \":987654\" can't be reached")},
    {"offscreen asked for", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, {"offscreen"}, std::nullopt},
    {"a platform with its arguments",
     {},
     {{"QT_QPA_PLATFORM", "Offscreen:fontengine=freetype"}},
     {"offscreen"},
     std::nullopt},
    {"the platform option", {"-platform", "offscreen"}, {}, {"offscreen"}, std::nullopt},
    {"the platform option with two dashes and a value after =",
     {"--platform=minimal"},
     {},
     {"minimal"},
     std::nullopt},
    {"the platform option over the variable",
     {"-platform", "xcb"},
     {{"QT_QPA_PLATFORM", "offscreen"}},
     {"xcb"},
     QStringLiteral("DISPLAY is not set")},
    {"a Wayland session without its compositor",
     {},
     {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}},
     {"wayland", "xcb"},
     QStringLiteral("no Wayland compositor answers at \"$RUNTIME/wayland-0\"; DISPLAY is not set")},
    {"a Wayland session with its compositor",
     {},
     {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}, {"WAYLAND_DISPLAY", "listening"}},
     {"wayland", "xcb"},
     std::nullopt},
    {"Wayland asked for, at an absolute path",
     {},
     {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "$RUNTIME/listening"}},
     {"wayland"},
     std::nullopt},
    {"Wayland without a runtime folder",
     {},
     {{"QT_QPA_PLATFORM", "wayland-egl"}},
     {"wayland-egl"},
     QStringLiteral("XDG_RUNTIME_DIR is not set for the Wayland display")},
    {"a Wayland socket handed over",
     {},
     {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "3"}},
     {"wayland"},
     std::nullopt},
    {"a list that ends with offscreen",
     {},
     {{"QT_QPA_PLATFORM", "xcb;offscreen"}},
     {"xcb", "offscreen"},
     std::nullopt},
    {"a platform not installed",
     {},
     {{"QT_QPA_PLATFORM", "bogus"}},
     {"bogus"},
     QStringLiteral("the platform \"bogus\" can't be used, as it is not installed (the installed ones are "
                    "eglfs, minimal, offscreen, wayland, wayland-egl, xcb)")},
    {"a platform not installed, with arguments, in capitals",
     {"-platform", "Bogus:size=10x10"},
     {},
     {"bogus"},
     QStringLiteral("the platform \"bogus\" can't be used, as it is not installed (the installed ones are "
                    "eglfs, minimal, offscreen, wayland, wayland-egl, xcb)")},
    {"a platform not installed, then one that is",
     {},
     {{"QT_QPA_PLATFORM", "bogus;offscreen"}},
     {"bogus", "offscreen"},
     std::nullopt},
    {"a platform installed that only the toolkit can judge",
     {},
     {{"QT_QPA_PLATFORM", "eglfs:size=800x600"}},
     {"eglfs"},
     std::nullopt},
    {"a Wayland session where only X11 is installed",
     {},
     {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}, {"WAYLAND_DISPLAY", "listening"}},
     {"wayland", "xcb"},
     QStringLiteral("the platform \"wayland\" can't be used, as it is not installed (the installed ones are "
                    "offscreen, xcb); DISPLAY is not set"),
     {"offscreen", "xcb"}},
    {"no platform found installed: the toolkit judges",
     {},
     {{"QT_QPA_PLATFORM", "bogus"}},
     {"bogus"},
     std::nullopt,
     {}},
};

class DisplayAvailabilityTest : public testing::TestWithParam<DisplayCase> {};

// Each case gets its own runtime folder with one listening socket in it, so the cases that name
// "listening" find a compositor and the one that falls back to "wayland-0" does not.
TEST_P(DisplayAvailabilityTest, FindsWhatTheToolkitWouldFind) {
    const DisplayCase& c = GetParam();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QLocalServer compositor;
    // Given an absolute path, QLocalServer listens at exactly that path. The system queues
    // connections to a listening socket by itself, so no event loop has to run here to accept
    // them.
    ASSERT_TRUE(compositor.listen(runtime.filePath(QStringLiteral("listening"))));
    // The folder's path is known only at run time, after the table was built, so it is put in
    // here. The text is taken by value, which leaves the table's strings unchanged.
    const auto placed = [&](QString text) { return text.replace(QLatin1String("$RUNTIME"), runtime.path()); };
    // This starts empty rather than as a copy of the process's environment, so a DISPLAY or
    // QT_QPA_PLATFORM set where the tests run can't change the outcome.
    QProcessEnvironment environment;
    for (const auto& [name, value] : c.environment) {
        environment.insert(QString::fromLatin1(name), placed(QString::fromLatin1(value)));
    }

    EXPECT_EQ(platformCandidates(c.arguments, environment), c.candidates);
    const std::optional<QString> missing = missingDisplay(c.arguments, environment, c.installed);
    EXPECT_EQ(missing.has_value(), c.missing.has_value()) << missing.value_or(QString()).toStdString();
    // Both are checked before they are read: a mismatch was already reported above, and reading an
    // empty optional is undefined.
    if (missing && c.missing) {
        EXPECT_EQ(*missing, placed(*c.missing));
    }
}

// Without a name generator the tests are numbered by their place in the table, so inserting a case
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Launches, DisplayAvailabilityTest, testing::ValuesIn(kCases));

// The platforms of the toolkit's plugins, as it names them; a folder named by
// the environment adds its own.
TEST(InstalledPlatforms, AreThePlatformPluginsTheToolkitFinds) {
    // With no arguments and an empty environment this is the toolkit's own set, which serves as
    // the baseline for the comparison at the end.
    const QStringList installed = installedPlatforms({}, QProcessEnvironment());
    for (const char* name : {"minimal", "offscreen", "xcb"}) {
        EXPECT_TRUE(installed.contains(QString::fromLatin1(name)))
            << name << " " << installed.join(' ').toStdString();
    }
    EXPECT_FALSE(installed.contains(QStringLiteral("bogus")));
    // Comparing with a sorted copy checks the order without fixing the full list, which differs
    // between installations.
    QStringList sorted = installed;
    sorted.sort();
    EXPECT_EQ(installed, sorted);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkdir(QStringLiteral("platforms"));
    // The file is named and placed as a platform plugin would be, but its content is not a
    // library, so its name alone must not make "bogus" count as installed.
    QFile notAPlugin(folder.filePath(QStringLiteral("platforms/libqbogus.so")));
    ASSERT_TRUE(notAPlugin.open(QIODevice::WriteOnly));
    notAPlugin.write("not a plugin");
    // Closing writes out the buffered text, so the lookup below meets the file with its content.
    notAPlugin.close();
    QProcessEnvironment environment;
    // The two variables reach the same file by different routes: the first names a folder with a
    // "platforms" folder inside, the second names the folder of the platform plugins itself.
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), folder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"),
                       folder.filePath(QStringLiteral("platforms")));
    // Equality also rules out duplicates and a changed order, not just the false plugin.
    EXPECT_EQ(installedPlatforms({}, environment), installed);
}

}  // namespace
}  // namespace display_availability
