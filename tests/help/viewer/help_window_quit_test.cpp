// Ctrl+Q in the help window quits the application as it does from a register
// window, wherever the focus is in the help window.

#include "help/help_commands.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "register/app/app_controller.h"
#include "register/dialogs/register_dialog.h"
#include "shell/app/document_application.h"
#include "shell/documents/document.h"
#include "shell/documents/document_window_controller.h"
#include "shell/toolbar/toolbar_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// Handling one event can post another, hence three rounds. Deferred deletions are sent by name
// because processEvents() outside a running event loop leaves them waiting.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct FocusCase {
    const char* name;
    // A function and not a widget, because the cases are made before the fixture has opened a help
    // window.
    std::function<QWidget*(KLLumovexHelpWC&)> widget;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its bytes.
void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.name;
}

class HelpWindowQuit : public testing::TestWithParam<FocusCase> {
  protected:
    void SetUp() override {
        app = PRAppController::create();
        ASSERT_TRUE(app);
        // The terminator just counts, so the test can read a quit as a number and go on running
        // afterwards.
        app->quitCoordinator().setTerminator([this] { ++terminations; });
        StartDocumentApplication(*app, {}, nullptr);
        Settle();
        InstallHelpViewer(SetRegisterHelpHandler);
        KLLumovexHelpWC::displayHelp(0, kNotFound);
        help = KLLumovexHelpWC::builtInHelp();
        ASSERT_NE(help, nullptr);
        window = help->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Key presses and focus need an active window, so the fixture activates the help window
        // and waits for it.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        Settle();
    }

    void TearDown() override {
        // The quit under test may already have deleted the window. The QPointer is null then, and
        // close() is skipped.
        if (window) {
            window->close();
        }
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            // Clearing the dirty mark first lets the window close with no unsaved changes in the
            // way.
            controller->doc()->setDirty(false);
            controller->closeWindow();
        }
        // Pending deletions run while the application controller still exists; it goes last.
        Settle();
        app.reset();
    }

    std::unique_ptr<PRAppController> app;
    // Not owned, and used just until the key is pressed, since the quit may close the help window.
    KLLumovexHelpWC* help = nullptr;
    QPointer<QMainWindow> window;
    int terminations = 0;
};

TEST_P(HelpWindowQuit, CtrlQQuitsTheApplication) {
    QWidget* focus = GetParam().widget(*help);
    ASSERT_NE(focus, nullptr);
    focus->setFocus();
    Settle();
    QTest::keyClick(focus, Qt::Key_Q, kCommandModifier);
    Settle();
    // Exactly one: a key handled by both the focused widget and a menu would count twice.
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(KLDocumentWC::openControllers().isEmpty()) << "the register window closed as in a quit";
}

INSTANTIATE_TEST_SUITE_P(
    Focus, HelpWindowQuit,
    testing::Values(
        FocusCase{"in the text", [](KLLumovexHelpWC& help) -> QWidget* { return help.helpView(); }},
        FocusCase{"in the topics", [](KLLumovexHelpWC& help) -> QWidget* { return help.topicList(); }},
        FocusCase{"in the search field", [](KLLumovexHelpWC& help) {
                      return help.toolbarView()->viewForAction(
                          QString::fromLatin1(help_command::kQuickSearch));
                  }}));

}  // namespace
