// Thirteen register documents as the tabs of one window, more than its bar
// holds: whichever way a tab comes forward, its tab is laid out in the bar
// of the window shown, and every other tab is in that bar or its pull-down.

#include "platform/lifecycle/open_request_server.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/window_tab_strip_checks.h"

#include <QDir>
#include <QMenu>

namespace register_testing {
namespace {

class WindowTabOverflowTest : public WindowTabsTest {
  protected:
    // The one window shown, with its tab selected and laid out in its bar.
    testing::AssertionResult shownTabIsInItsBar(QMainWindow* expected) {
        const QList<QMainWindow*> shown = shownWindows();
        if (shown != QList<QMainWindow*>{expected}) {
            return testing::AssertionFailure() << shown.size() << " windows shown, not the one expected";
        }
        window_tabbing::WindowTabStrip* strip = TabStripOf(expected);
        if (!strip) {
            return testing::AssertionFailure() << "the window shows no tab strip";
        }
        const int index = static_cast<int>(window_tabbing::tabbedWindows(expected).indexOf(expected));
        if (strip->tabBar()->currentIndex() != index) {
            return testing::AssertionFailure()
                   << "tab " << strip->tabBar()->currentIndex() << " selected, not " << index;
        }
        if (strip->overflowTabs().isEmpty()) {
            return testing::AssertionFailure() << "every tab fits: the window is too wide for this test";
        }
        return testing_support::EveryTabInTheBarOrThePullDown(*strip);
    }
};

TEST_F(WindowTabOverflowTest, ATabChosenInThePullDownIsLaidOutInTheBar) {
    openTabs(ThirteenTabNames());
    QMainWindow* front = windows.back();
    ASSERT_TRUE(shownTabIsInItsBar(front));
    // Each tab listed, chosen in turn from the pull-down of the window shown,
    // twice round so that each is chosen after a tab beside it too.
    for (int round = 0; round < 2; ++round) {
        for (int chosen = 0; chosen < windows.size(); ++chosen) {
            window_tabbing::WindowTabStrip* strip = TabStripOf(front);
            if (!strip->overflowTabs().contains(chosen)) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << "tab " << chosen << " chosen after " << windows.indexOf(front));
            const QList<QAction*> items = strip->overflowMenu()->actions();
            items[strip->overflowTabs().indexOf(chosen)]->trigger();
            Settle();
            EXPECT_TRUE(shownTabIsInItsBar(windows[chosen]));
            front = windows[chosen];
        }
    }
}

// The front tab in the last place of the bar; a tab before it closes by its
// close button, and the first tab of the pull-down moves up into the bar.
TEST_F(WindowTabOverflowTest, ClosingABackgroundTabKeepsTheFrontTabInTheBar) {
    openTabs(ThirteenTabNames());
    // With the first tab in front the bar shows the first tabs.
    window_tabbing::makeKeyAndOrderFront(windows[0]);
    Settle();
    window_tabbing::WindowTabStrip* strip = TabStripOf(windows[0]);
    const int lastInBar = strip->overflowTabs().first() - 1;
    ASSERT_GT(lastInBar, 1);
    clickTab(windows[0], lastInBar);
    QMainWindow* front = windows[lastInBar];
    ASSERT_TRUE(shownTabIsInItsBar(front));

    for (int closing = 1; closing >= 0; --closing) {
        SCOPED_TRACE(testing::Message() << "closing tab " << closing);
        QPointer<PRWindowController> closed = controllerOf(windows[closing]);
        QTabBar* bar = StripBar(front);
        hoverOver(bar, closing);
        QTest::mouseClick(closeButtonOf(bar, closing), Qt::LeftButton);
        ASSERT_TRUE(testing_support::Eventually([&] { return closed.isNull(); }));
        Settle();
        EXPECT_TRUE(shownTabIsInItsBar(front));
    }
}

// A later launch hands several files at once to the running copy, which
// already shows ten tabs.
TEST_F(WindowTabOverflowTest, ABatchOfFilesFromASecondLaunchComesForwardInTheBar) {
    const QString socket =
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("tab-overflow-test.socket"));
    KLOpenRequestServer server(socket);
    ASSERT_TRUE(server.listen());
    server.setHandler([this](const QStringList& requested) { app->handleOpenRequest(requested); });
    const QStringList names = ThirteenTabNames();
    openTabs(names.mid(0, 10));
    QStringList batch;
    for (const QString& name : names.mid(10)) {
        batch.append(copyOfFixture(name));
    }

    ASSERT_TRUE(testing_support::HandOverToRunningCopy(socket, batch));
    ASSERT_TRUE(testing_support::Eventually([&] {
        return window_tabbing::tabbedWindows(windows[0]).size() == names.size() && shownWindows().size() == 1;
    }));
    Settle();
    QMainWindow* front = shownWindows().value(0);
    ASSERT_TRUE(batch.contains(controllerOf(front)->filePath()));
    EXPECT_TRUE(shownTabIsInItsBar(front));
    // Each of the batch's tabs, chosen from the pull-down or the bar.
    for (const QString& path : batch) {
        QMainWindow* window = app->windowForFile(path);
        const int index = static_cast<int>(window_tabbing::tabbedWindows(front).indexOf(window));
        window_tabbing::WindowTabStrip* strip = TabStripOf(front);
        if (strip->overflowTabs().contains(index)) {
            strip->overflowMenu()->actions()[strip->overflowTabs().indexOf(index)]->trigger();
            Settle();
        } else {
            clickTab(front, index);
        }
        EXPECT_TRUE(shownTabIsInItsBar(window)) << path.toStdString();
        front = window;
    }
}

}  // namespace
}  // namespace register_testing
