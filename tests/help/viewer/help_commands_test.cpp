// Every command that the help window's menus or toolbar name reaches
// something that carries it out.

#include "help/help_commands.h"
#include "help/help_settings.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "platform/settings/user_defaults.h"
#include "register/dialogs/register_dialog.h"
#include "shell/commands/framework_commands.h"
#include "shell/controls/popup_button.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/shell/commands/command_wiring.h"
#include "text/model/find_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using command_wiring::ClickTool;

// Opens a real help window for each test, then uses its menus and toolbar and looks for the effect
// of each command. The fixture puts its own responder in the application's place and clears the
// stored help settings, and undoes both when the test ends. Settle runs between an action and its
// check: handling one event may post others, hence several rounds, and deferred deletes are sent
// explicitly because processEvents may leave them waiting.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <typename Dialog>
bool Shown(const QWidget* window) {
    // The search covers the window's descendants, so a dialog without this window as an ancestor
    // isn't found. A dialog that exists but is hidden doesn't count as shown.
    const Dialog* dialog = window->findChild<Dialog*>();
    return dialog && dialog->isVisible();
}

// The settings the tools change.
void ForgetHelpSettings() {
    for (const char* key :
         {kHelpTopicKey, kHelpPositionKey, kHelpOpenTopicsKey, kHelpZoomKey, kHelpSearchKey}) {
        KLUserDefaults::standard().remove(QString::fromLatin1(key));
    }
    // The font is kept in the shared defaults, not the standard ones, so the loop above doesn't
    // reach it.
    KLUserDefaults::shared().remove(QString::fromLatin1(kSharedHelpFontKey));
}

// What the application answers of the help window's commands, where no
// application delegate runs: its quit.
class ApplicationQuit : public KLActionResponder {
  public:
    // Answers to quitting alone, so that a menu command the help window fails to handle isn't
    // hidden by an application that accepts everything.
    bool respondsToAction(const QString& action) const override {
        return action == QLatin1String(framework_command::kTerminate);
    }
    // Empty, so that a quit sent during a test doesn't end the test program.
    void performAction(const QString&, QAction*) override {}
};

class HelpCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Kept for TearDown: application_ is a member of the fixture and is gone after the test,
        // so the dispatcher must not go on pointing to it.
        previousApplication_ = action_dispatch::applicationResponder();
        action_dispatch::setApplicationResponder(&application_);
        // Has to come before the window opens, so that it starts from the defaults and not from
        // what an earlier run stored.
        ForgetHelpSettings();
        InstallHelpViewer(SetRegisterHelpHandler);
        KLLumovexHelpWC::displayHelp(0, kNotFound);
        help = KLLumovexHelpWC::builtInHelp();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
        Settle();
    }

    void TearDown() override {
        // Also copes with a SetUp that stopped before any window was there, since TearDown runs
        // even then.
        while (KLLumovexHelpWC* open = KLLumovexHelpWC::builtInHelp()) {
            QPointer<KLLumovexHelpWC> guard(open);
            open->window()->close();
            Settle();
            // The guard turns null once the controller is deleted. If it is still alive after the
            // close, the loop would meet the same one forever, so it gives up.
            if (guard) {
                break;
            }
        }
        // The find state is shared by the whole process, and the quick search test would otherwise
        // leave its search to later tests.
        FindState::shared().findType = kFindNothing;
        // Comes after the windows are closed, so that anything stored up to and during the closing
        // is removed too.
        ForgetHelpSettings();
        action_dispatch::setApplicationResponder(previousApplication_);
    }

    KLLumovexHelpWC* help = nullptr;

  private:
    ApplicationQuit application_;
    KLActionResponder* previousApplication_ = nullptr;
};

TEST_F(HelpCommands, EveryMenuCommandReachesWhatCarriesItOut) {
    const QStringList reached = command_wiring::ExpectEveryMenuCommandAnswered(help->window());
    // Naming a few commands that must turn up keeps the test from passing on a walk that found no
    // menus.
    for (const char* name : {help_command::kSaveHelpFile, help_command::kSetSearchOption,
                             help_command::kJumpNextChapter, framework_command::kTerminate}) {
        EXPECT_TRUE(reached.contains(QLatin1String(name))) << name;
    }
}

TEST_F(HelpCommands, EveryToolOfTheToolbarDoesWhatItsCommandNames) {
    QMainWindow* window = help->window();
    KLToolbarView* toolbar = help->toolbarView();
    // Each entry holds a command, the way to use its tool, and the check that it took effect.
    const std::vector<command_wiring::ToolUse> uses = {
        {help_command::kSaveHelpFile, [&] { ClickTool(toolbar, help_command::kSaveHelpFile); },
         [&] { return Shown<QFileDialog>(window); }},
        {help_command::kShowFonts, [&] { ClickTool(toolbar, help_command::kShowFonts); },
         [&] { return Shown<QFontDialog>(window); }},
        {help_command::kQuickSearch,
         [&] {
             QWidget* field = toolbar->viewForAction(QString::fromLatin1(help_command::kQuickSearch));
             // An assertion inside a lambda leaves only the lambda; the check that follows then
             // fails as well, because no search was made.
             ASSERT_NE(field, nullptr);
             QTest::keyClicks(field, QStringLiteral("balance"));
             QTest::keyClick(field, Qt::Key_Return);
             Settle();
         },
         [&] { return help->searchString() == QStringLiteral("balance"); }},
        {help_command::kChangeZoom,
         [&] {
             // The cast gives null both when the toolbar has no such view and when the view is of
             // another class.
             auto* button = qobject_cast<KLPopUpButton*>(
                 toolbar->viewForAction(QString::fromLatin1(help_command::kChangeZoom)));
             ASSERT_NE(button, nullptr);
             const QList<QAction*> choices = button->itemMenu()->actions();
             // The choice is found by its data and not its label; 200 is the percentage that the
             // check below expects as a zoom of 2.0.
             const auto twice = std::find_if(choices.begin(), choices.end(),
                                             [](const QAction* item) { return item->data().toInt() == 200; });
             ASSERT_NE(twice, choices.end());
             (*twice)->trigger();
             Settle();
         },
         [&] { return help->zoomValue() == 2.0; }},
    };
    // The last argument clears away the dialogs that the save and font tools put up.
    command_wiring::ExpectEveryToolDoesItsCommand(*help, uses, [window] {
        for (QDialog* dialog : window->findChildren<QDialog*>()) {
            dialog->close();
        }
        Settle();
    });
}

}  // namespace
