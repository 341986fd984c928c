// The help window stands apart from the register's window tabs: a document
// opened while the help is the front window joins the register window's
// tabs, or a window of its own, and never the help's window.

#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "register/dialogs/register_dialog.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/qt_printers.h"

namespace register_testing {
namespace {

struct Opening {
    const char* name;
    QStringList tabsBefore;  // the register's tabs open before the help, if any
    QStringList opened;      // then opened with the help in front
    QStringList tabsAfter;   // the register's tabs afterwards, in order
};

void PrintTo(const Opening& o, std::ostream* out) {
    *out << o.name;
}

const Opening kOpenings[] = {
    {"a file beside open tabs", {"A", "B"}, {"C"}, {"A", "B", "C"}},
    {"files beside the untitled window of the launch", {}, {"A", "B"}, {"Untitled", "A", "B"}},
};

class HelpWindowBesideTabsTest : public WindowTabsTest, public testing::WithParamInterface<Opening> {
  protected:
    void SetUp() override {
        WindowTabsTest::SetUp();
        InstallHelpViewer(SetRegisterHelpHandler);
    }
    void TearDown() override {
        if (KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp()) {
            help->window()->close();
        }
        WindowTabsTest::TearDown();
    }
};

TEST_P(HelpWindowBesideTabsTest, DocumentsNeverBecomeTabsOfTheHelp) {
    const Opening& opening = GetParam();
    if (!opening.tabsBefore.isEmpty()) {
        openTabs(opening.tabsBefore);
    }
    QMainWindow* help = KLLumovexHelpWC::displayHelp(kNotFound);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));

    for (const QString& name : opening.opened) {
        paths.append(copyOfFixture(name));
        ASSERT_TRUE(app->openFile(paths.back(), true));
        Settle();
    }

    EXPECT_EQ(window_tabbing::tabGroup(help), nullptr);
    EXPECT_TRUE(help->isVisible());
    QStringList tabs;
    for (QMainWindow* window : window_tabbing::tabbedWindows(app->windowForFile(paths.back()))) {
        tabs.append(window_tabbing::displayedTitle(window).section(u'.', 0, 0));
    }
    EXPECT_EQ(tabs.join(u','), opening.tabsAfter.join(u','));
}

INSTANTIATE_TEST_SUITE_P(Openings, HelpWindowBesideTabsTest, testing::ValuesIn(kOpenings));

}  // namespace
}  // namespace register_testing
