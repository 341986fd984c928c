// The desktop's keys for tabs over thirteen register documents in one window,
// more than its bar holds: each key brings the tab it names forward, wrapping
// at both ends and reaching the tabs listed in the pull-down, and the
// register rows of the tab shown keep the keyboard. The keys are pressed
// where the user presses them: in the rows, and in a cell being edited.

#include "platform/keys/menu_mnemonics.h"
#include "shell/app/framework_menus.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <ostream>

namespace register_testing {
namespace {

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from;  // -1: the last tab
    int to;    // -1: the last tab
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

const KeyCase kKeys[] = {
    {"Ctrl+Tab to the next", Qt::Key_Tab, kCtrl, 2, 3},
    {"Ctrl+PgDn to the next", Qt::Key_PageDown, kCtrl, 4, 5},
    {"Ctrl+Shift+Tab to the previous", Qt::Key_Tab, kCtrlShift, 3, 2},
    // Shift+Tab as the window system sends it.
    {"Ctrl+Shift+Backtab to the previous", Qt::Key_Backtab, kCtrlShift, 3, 2},
    {"Ctrl+PgUp to the previous", Qt::Key_PageUp, kCtrl, 5, 4},
    {"Ctrl+Tab from the last wraps to the first", Qt::Key_Tab, kCtrl, -1, 0},
    {"Ctrl+PgDn from the last wraps to the first", Qt::Key_PageDown, kCtrl, -1, 0},
    {"Ctrl+Shift+Tab from the first wraps to the last", Qt::Key_Tab, kCtrlShift, 0, -1},
    {"Ctrl+PgUp from the first wraps to the last", Qt::Key_PageUp, kCtrl, 0, -1},
};

class WindowTabKeysTest : public WindowTabsTest, public testing::WithParamInterface<KeyCase> {
  protected:
    int indexOf(int index) const { return index < 0 ? static_cast<int>(windows.size()) - 1 : index; }

    // The tab shown, from its own strip; -1 unless exactly one window shows.
    int shownTab() const {
        const QList<QMainWindow*> shown = shownWindows();
        return shown.size() == 1 ? static_cast<int>(windows.indexOf(shown.front())) : -1;
    }

    void bringForward(int index) {
        window_tabbing::makeKeyAndOrderFront(windows[index]);
        Settle();
        ASSERT_TRUE(testing_support::BecomesEqual([this] { return shownTab(); }, index));
        ASSERT_TRUE(testing_support::Eventually(
            [&] { return QApplication::focusWidget() == controllerOf(windows[index])->transactionTable(); }));
    }

    // Thirteen tabs, the case's first tab in front.
    void openFromCase() {
        openTabs(ThirteenTabNames());
        from = indexOf(GetParam().from);
        to = indexOf(GetParam().to);
        bringForward(from);
    }

    // The tab shown in its rows, where the key goes, from the window shown.
    void expectShownWithTheRows() {
        ASSERT_TRUE(testing_support::BecomesEqual([this] { return shownTab(); }, to));
        EXPECT_TRUE(testing_support::BecomesEqual(
            [] { return QApplication::focusWidget(); },
            static_cast<QWidget*>(controllerOf(windows[to])->transactionTable())));
    }

    int from = -1;
    int to = -1;

    void press(const KeyCase& c) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus->window()->windowHandle(), c.key, c.modifiers);
        Settle();
    }
};

TEST_P(WindowTabKeysTest, InTheRowsTheKeyShowsItsTabAndTheRowsKeepTheKeyboard) {
    const KeyCase& c = GetParam();
    openFromCase();
    // The tab that comes forward waits in the pull-down in the wraps, so
    // that the key reaches tabs the bar does not show.
    if (c.from < 0 || c.to < 0) {
        ASSERT_TRUE(TabStripOf(windows[from])->overflowTabs().contains(to))
            << "tab " << to << " is in the bar";
    }

    press(c);

    expectShownWithTheRows();
    EXPECT_TRUE(testing_support::EveryTabInTheBarOrThePullDown(*TabStripOf(windows[to])));
}

// A cell being edited keeps Tab and Shift+Tab for moving between cells; with
// Ctrl they are the window's, as in every tabbed program: the tab changes,
// and the edit ends as it does when a tab is clicked.
TEST_P(WindowTabKeysTest, WhileACellIsEditedTheKeyShowsItsTabToo) {
    openFromCase();
    PRWindowController* editing = controllerOf(windows[from]);
    editing->addTransaction();
    Settle();
    QWidget* editor = editing->transactionTable()->currentEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::focusWidget() == editor; }));

    press(GetParam());

    expectShownWithTheRows();
}

INSTANTIATE_TEST_SUITE_P(DesktopKeys, WindowTabKeysTest, testing::ValuesIn(kKeys));

// The Window menu offers the same steps, for a window with tabs only.
TEST_F(WindowTabsTest, TheWindowMenuStepsThroughTheTabsOfItsWindowOnly) {
    openThreeTabs();
    const auto item = [](QMainWindow* window, const QString& title) -> QAction* {
        for (QAction* top : menu_bar_factory::menuBarOf(window)->actions()) {
            if (top->menu() && top->menu()->objectName() == QLatin1String(kWindowMenuName)) {
                Q_EMIT top->menu()->aboutToShow();
                for (QAction* candidate : top->menu()->actions()) {
                    if (mnemonics::plainText(candidate->text()) == title) {
                        return candidate;
                    }
                }
            }
        }
        return nullptr;
    };
    QAction* next = item(windows[2], QStringLiteral("Show Next Tab"));
    QAction* previous = item(windows[2], QStringLiteral("Show Previous Tab"));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_PageDown));
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_PageUp));

    next->trigger();
    Settle();
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
    item(windows[0], QStringLiteral("Show Previous Tab"))->trigger();
    Settle();
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[2]});

    // A window of its own has no tab to step to.
    KLWindowTabManager::sharedInstance().setTabOverride(1);
    paths.append(copyOfFixture(QStringLiteral("Alone")));
    ASSERT_TRUE(app->openFile(paths.last(), true));
    Settle();
    QMainWindow* alone = app->windowForFile(paths.last());
    ASSERT_NE(alone, nullptr);
    ASSERT_EQ(window_tabbing::tabGroup(alone), nullptr);
    EXPECT_FALSE(item(alone, QStringLiteral("Show Next Tab"))->isEnabled());
    EXPECT_FALSE(item(alone, QStringLiteral("Show Previous Tab"))->isEnabled());
}

}  // namespace
}  // namespace register_testing
