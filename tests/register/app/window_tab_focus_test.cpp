// Whichever way a tab of a register window comes forward or goes, the
// keyboard is in the register rows of the window then shown, as after any
// other activation: typing selects a row and Return edits it.

#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

#include <QApplication>
#include <QMenu>

#include <functional>
#include <ostream>

namespace register_testing {
namespace {

struct FocusCase;

class TabFocusTest : public WindowTabsTest, public testing::WithParamInterface<FocusCase> {
  public:
    using WindowTabsTest::clickTab;
    using WindowTabsTest::closeButtonOf;
    using WindowTabsTest::hoverOver;
};

struct FocusCase {
    const char* way;
    // Acts on the tabs with the front window given; answers the window that
    // is then expected in front.
    std::function<QMainWindow*(TabFocusTest& test, const QList<QMainWindow*>& windows, QMainWindow* front)>
        act;
};

void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.way;
}

int IndexIn(const QList<QMainWindow*>& windows, QMainWindow* window) {
    return static_cast<int>(windows.indexOf(window));
}

void ClickCloseButton(QMainWindow* front, int index) {
    QTabBar* bar = StripBar(front);
    TabFocusTest::hoverOver(bar, index);
    QTest::mouseClick(TabFocusTest::closeButtonOf(bar, index), Qt::LeftButton);
}

void MiddleClick(QMainWindow* front, int index) {
    QTabBar* bar = StripBar(front);
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(index).center());
}

const FocusCase kCases[] = {
    {"a click on another tab",
     [](TabFocusTest& test, const QList<QMainWindow*>& windows, QMainWindow* front) {
         test.clickTab(front, 0);
         return windows[0];
     }},
    {"a tab chosen in the pull-down",
     [](TabFocusTest&, const QList<QMainWindow*>& windows, QMainWindow* front) {
         window_tabbing::WindowTabStrip* strip = TabStripOf(front);
         const int listed = strip->overflowTabs().value(0, -1);
         strip->overflowMenu()->actions().value(0)->trigger();
         return windows.value(listed);
     }},
    {"the close button of a tab behind",
     [](TabFocusTest&, const QList<QMainWindow*>&, QMainWindow* front) {
         ClickCloseButton(front, 0);
         return front;
     }},
    {"the close button of the front tab",
     [](TabFocusTest&, const QList<QMainWindow*>& windows, QMainWindow* front) {
         ClickCloseButton(front, IndexIn(windows, front));
         return windows[IndexIn(windows, front) + 1];
     }},
    {"Ctrl+W",
     [](TabFocusTest&, const QList<QMainWindow*>& windows, QMainWindow* front) {
         QTest::keyClick(front, Qt::Key_W, Qt::ControlModifier);
         return windows[IndexIn(windows, front) + 1];
     }},
    {"Ctrl+Tab",
     [](TabFocusTest&, const QList<QMainWindow*>& windows, QMainWindow* front) {
         QTest::keyClick(front->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
         return windows[IndexIn(windows, front) + 1];
     }},
    {"Ctrl+PgUp",
     [](TabFocusTest&, const QList<QMainWindow*>& windows, QMainWindow* front) {
         QTest::keyClick(front->windowHandle(), Qt::Key_PageUp, Qt::ControlModifier);
         return windows[IndexIn(windows, front) - 1];
     }},
    {"a middle click on a tab behind",
     [](TabFocusTest&, const QList<QMainWindow*>&, QMainWindow* front) {
         MiddleClick(front, 0);
         return front;
     }},
    {"a middle click on the front tab",
     [](TabFocusTest&, const QList<QMainWindow*>& windows, QMainWindow* front) {
         MiddleClick(front, IndexIn(windows, front));
         return windows[IndexIn(windows, front) + 1];
     }},
};

TEST_P(TabFocusTest, TheRegisterRowsOfTheWindowShownHaveTheKeyboard) {
    openTabs(ThirteenTabNames());
    // The front tab the last one in the bar, so that the pull-down lists tabs;
    // with the first tab in front the bar shows the first tabs.
    window_tabbing::makeKeyAndOrderFront(windows[0]);
    Settle();
    const int front = TabStripOf(windows[0])->overflowTabs().value(0) - 1;
    ASSERT_GT(front, 1);
    clickTab(windows[0], front);
    ASSERT_EQ(shownWindows(), QList<QMainWindow*>{windows[front]});
    ASSERT_TRUE(testing_support::Eventually([&] {
        return QApplication::focusWidget() == controllerOf(windows[front])->transactionTable();
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");

    // The window system may activate a tab after it went behind, as it was
    // asked to while the tabs were opening.
    for (QMainWindow* behind : windows) {
        if (behind != windows[front]) {
            QApplication::setActiveWindow(behind);
        }
    }
    QApplication::setActiveWindow(windows[front]);
    ASSERT_EQ(QApplication::focusWidget(), controllerOf(windows[front])->transactionTable());

    QMainWindow* expected = GetParam().act(*this, windows, windows[front]);
    ASSERT_NE(expected, nullptr);
    Settle();

    ASSERT_TRUE(testing_support::Eventually([&] { return shownWindows() == QList<QMainWindow*>{expected}; }));
    EXPECT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == expected; }));
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, controllerOf(expected)->transactionTable())
        << "the keyboard is in " << (focus ? focus->metaObject()->className() : "nothing");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TabFocusTest, testing::ValuesIn(kCases));

}  // namespace
}  // namespace register_testing
