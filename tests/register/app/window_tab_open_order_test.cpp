// Launches with tabs on, as a user starts the program: the files named on the
// command line, or handed to a copy that is running, stand as tabs in the
// order they were named, after the tabs of the reopened session in their
// saved order.

#include "platform/lifecycle/open_request_server.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <ostream>

namespace register_testing {
namespace {

const QStringList kNamed{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                         QStringLiteral("Delta")};
const QStringList kSession{QStringLiteral("Session 1"), QStringLiteral("Session 2"),
                           QStringLiteral("Session 3")};

class OpenOrderTest;

struct Launches {
    const char* name;
    // Brings the program to the launch and makes it; answers the tab names
    // then expected in the window.
    std::function<QStringList(OpenOrderTest& test)> launch;
};

void PrintTo(const Launches& c, std::ostream* out) {
    *out << c.name;
}

class OpenOrderTest : public WindowTabsTest, public testing::WithParamInterface<Launches> {
  public:
    using WindowTabsTest::app;
    using WindowTabsTest::openTabs;
    using WindowTabsTest::paths;
    using WindowTabsTest::windows;

    QStringList copies(const QStringList& names) {
        QStringList made;
        for (const QString& name : names) {
            made.append(copyOfFixture(name));
        }
        return made;
    }

    // A launch of the program with the files on its command line.
    void launchWith(const QStringList& files) {
        quit();
        app = PRAppController::create();
        app->quitCoordinator().setTerminator([] {});
        StartDocumentApplication(*app, files, nullptr);
        Settle();
    }

    // The names of the tabs of the window that shows the file, in tab order.
    QStringList tabNames(const QString& path) const {
        QStringList names;
        for (QMainWindow* window : window_tabbing::tabbedWindows(app->windowForFile(path))) {
            names.append(QFileInfo(controllerOf(window)->filePath()).completeBaseName());
        }
        return names;
    }

    QString firstPath;
};

const Launches kLaunches[] = {
    {"files named, no session",
     [](OpenOrderTest& test) {
         const QStringList files = test.copies(ThirteenTabNames());
         test.firstPath = files.first();
         test.launchWith(files);
         return ThirteenTabNames();
     }},
    {"files named after a session of tabs",
     [](OpenOrderTest& test) {
         test.openTabs(kSession);
         test.firstPath = test.paths.first();
         test.launchWith(test.copies(kNamed));
         return kSession + kNamed;
     }},
    {"that mixed session again at the next launch",
     [](OpenOrderTest& test) {
         test.openTabs(kSession);
         test.firstPath = test.paths.first();
         test.launchWith(test.copies(kNamed));
         test.launchWith({});
         return kSession + kNamed;
     }},
    {"files handed to the running copy",
     [](OpenOrderTest& test) {
         const QString socket =
             QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("open-order-test.socket"));
         KLOpenRequestServer server(socket);
         EXPECT_TRUE(server.listen());
         server.setHandler([&test](const QStringList& requested) { test.app->handleOpenRequest(requested); });
         test.openTabs(kSession.mid(0, 2));
         test.firstPath = test.paths.first();
         EXPECT_TRUE(testing_support::HandOverToRunningCopy(socket, test.copies(kNamed)));
         EXPECT_TRUE(testing_support::Eventually(
             [&] { return window_tabbing::tabbedWindows(test.windows[0]).size() == 6; }));
         Settle();
         return kSession.mid(0, 2) + kNamed;
     }},
};

TEST_P(OpenOrderTest, TheTabsStandInTheOrderTheFilesWereNamed) {
    const QStringList expected = GetParam().launch(*this);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(tabNames(firstPath), expected);
}

INSTANTIATE_TEST_SUITE_P(Launches, OpenOrderTest, testing::ValuesIn(kLaunches));

}  // namespace
}  // namespace register_testing
