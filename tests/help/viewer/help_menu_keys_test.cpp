// The help window's menus from the keyboard: Alt with a menu's letter opens
// it wherever the focus is, a letter chooses an item of the open menu, F10
// opens the first menu, and no two entries of a menu share a letter.

#include "help/help_commands.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "platform/keys/menu_bar_factory.h"
#include "register/dialogs/register_dialog.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/support/event_waits.h"
#include "tests/support/menu_mnemonic_checks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

using testing_support::CloseMenus;
using testing_support::KeyOpensMenu;

// Sends key presses to a real help window and checks which menu opens or what the chosen item did.
// The fixture opens the window at topic 0 and makes it active before each test, then closes it;
// shared helpers press the keys, while the tests supply the widget with the focus and the expected
// effect. Settle goes round several times because handling events can post more, and sends the
// deferred deletes itself so that closed windows are really gone.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class HelpMenuKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallHelpViewer(SetRegisterHelpHandler);
        KLLumovexHelpWC::displayHelp(0, kNotFound);
        help = KLLumovexHelpWC::builtInHelp();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
        // Being exposed isn't enough: a widget gets the keyboard focus only in the active window.
        QApplication::setActiveWindow(help->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(help->window()));
        Settle();
    }

    void TearDown() override {
        // Comes first because an open menu is a popup that takes the input meant for the window.
        CloseMenus(help->window());
        // Has to happen before the close, while the controller is still there, so that a test that
        // stopped at 1.25 doesn't leave its zoom behind.
        help->performZoom(1.0);
        help->window()->close();
        Settle();
    }

    // Can be null when the toolbar has no view for the command, so the caller checks it before
    // use.
    QWidget* searchField() const {
        return help->toolbarView()->viewForAction(QString::fromLatin1(help_command::kQuickSearch));
    }

    KLLumovexHelpWC* help = nullptr;
};

TEST_F(HelpMenuKeys, AltAndAMenusLetterOpenItWhereverTheFocusIs) {
    const std::pair<Qt::Key, const char*> menus[] = {
        {Qt::Key_F, "fileMenu"}, {Qt::Key_E, "editMenu"}, {Qt::Key_V, "viewMenu"}, {Qt::Key_G, "goMenu"}};
    // Functions rather than widgets, so each is looked up when its turn comes.
    const std::pair<const char*, std::function<QWidget*()>> places[] = {
        {"the text", [this] { return static_cast<QWidget*>(help->helpView()); }},
        {"the topics", [this] { return static_cast<QWidget*>(help->topicList()); }},
        {"the search field", [this] { return searchField(); }},
    };
    // Three places and four menus make twelve combinations.
    for (const auto& [place, widget] : places) {
        for (const auto& [key, menu] : menus) {
            QWidget* focus = widget();
            ASSERT_NE(focus, nullptr) << place;
            // Set again for each menu, because opening and closing the previous one may have moved
            // the focus.
            focus->setFocus();
            EXPECT_TRUE(KeyOpensMenu(focus, key, Qt::AltModifier, QString::fromLatin1(menu)))
                << place << ", " << menu;
            // Otherwise the next key would go to the menu still open.
            CloseMenus(help->window());
        }
    }
}

TEST_F(HelpMenuKeys, F10OpensTheFileMenuAndClosesItAgain) {
    help->helpView()->setFocus();
    EXPECT_TRUE(
        testing_support::F10OpensTheFirstMenuAndClosesIt(help->helpView(), QStringLiteral("fileMenu")));
}

TEST_F(HelpMenuKeys, ALetterChoosesTheItemOfTheOpenMenu) {
    // Puts the focus back in the text and returns that widget as the one to receive the keys.
    const auto text = [this] {
        help->helpView()->setFocus();
        return static_cast<QWidget*>(help->helpView());
    };
    // The rows build on each other: the zoom goes from 1.0 to 1.25 and back, then the topic from 0
    // to 1 and back. Reordering them would break the expected values.
    testing_support::ExpectLettersChooseItems(
        help->window(), text,
        {
            {Qt::Key_V, "viewMenu", Qt::Key_I, [this] { return help->zoomValue() == 1.25; }},
            {Qt::Key_V, "viewMenu", Qt::Key_O, [this] { return help->zoomValue() == 1.0; }},
            {Qt::Key_G, "goMenu", Qt::Key_N, [this] { return help->currentTopic() == 1; }},
            {Qt::Key_G, "goMenu", Qt::Key_P, [this] { return help->currentTopic() == 0; }},
        });
}

TEST_F(HelpMenuKeys, NoTwoEntriesOfAMenuShareALetter) {
    // Takes in the whole menu bar, including entries that the tests above don't press.
    EXPECT_TRUE(testing_support::EveryEntryHasALetterOfItsOwn(menu_bar_factory::menuBarOf(help->window())));
}

}  // namespace
