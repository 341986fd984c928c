// Every command that a register window's menus or toolbar name reaches
// something that carries it out.

#include "register/window/register_commands.h"
#include "platform/keys/edit_commands.h"
#include "platform/settings/user_defaults.h"
#include "register/app/app_controller.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/find_criteria.h"
#include "shell/app/document_application.h"
#include "shell/commands/framework_commands.h"
#include "shell/windows/application_windows.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/shell/commands/command_wiring.h"

namespace register_testing {
namespace {

using command_wiring::ClickTool;

TEST(RegisterCommands, EveryMenuCommandOfARegisterWindowReachesWhatCarriesItOut) {
    AlertRecorder alerts;
    std::unique_ptr<PRAppController> app = PRAppController::create();
    ASSERT_TRUE(app);
    // The terminator does nothing, so a quit that the walk sets off does not end the test process.
    app->quitCoordinator().setTerminator([] {});
    KLUserDefaults::standard().setValue(QString::fromLatin1(PRAppController::kRunKey), false);
    StartDocumentApplication(*app, {}, nullptr);
    Settle();
    // No file is passed to the start, yet one window must be open. This has to be an assertion
    // because front() below needs an element.
    ASSERT_EQ(KLDocumentWC::openControllers().size(), 1);

    const QStringList reached =
        command_wiring::ExpectEveryMenuCommandAnswered(KLDocumentWC::openControllers().front()->window());
    // The walk went through the commands of each kind of owner.
    for (const char* name : {framework_command::kRunPageLayout, framework_command::kShowAppHelp,
                             framework_command::kCheckUpdates, framework_command::kClearRecentDocuments,
                             edit_command::kCopy, register_command::kReconcile, register_command::kExport}) {
        // Without these names a walk that skipped a whole group of commands would still pass.
        EXPECT_TRUE(reached.contains(QLatin1String(name))) << name;
    }

    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        // The commands just carried out may have changed the document. Clearing the flag first
        // leaves no unsaved changes to hold up the closing.
        controller->doc()->setDirty(false);
        controller->closeWindow();
    }
    // Lets the closing finish while the application object, destroyed at the end of this scope,
    // still exists.
    Settle();
}

using RegisterToolbarTest = RegisterWindowTest;

// In an order in which each tool finds the register as it needs it.
TEST_F(RegisterToolbarTest, EveryToolOfTheToolbarDoesWhatItsCommandNames) {
    addRows({MakeRow(-100, 20240301, "Coffee shop"), MakeRow(-300, 20240302, "Rent"),
             MakeRow(-200, 20240303, "Coffee beans")});
    KLToolbarView* toolbar = controller->toolbarView();
    QMainWindow* window = controller->window();
    // Each entry gives a command, a way to use its tool and a check of the effect. The order
    // matters: Quick Find narrows the list from three rows to two, which is what makes the return
    // to three a proof of Show All.
    const std::vector<command_wiring::ToolUse> uses = {
        {register_command::kHighlight,
         [&] {
             selectRow(1);
             ClickTool(toolbar, register_command::kHighlight);
         },
         [&] { return doc().displayTrans()[1]->isHighlighted(); }},
        {register_command::kQuickFind,
         [&] {
             // Quick Find is a field and not a button, so it is used by typing and pressing
             // Return. The assertion leaves just this lambda.
             QWidget* field = toolbar->viewForAction(QString::fromLatin1(register_command::kQuickFind));
             ASSERT_NE(field, nullptr);
             QTest::keyClicks(field, QStringLiteral("coffee"));
             QTest::keyClick(field, Qt::Key_Return);
             Settle();
         },
         [&] { return doc().displayTrans().size() == 2; }},
        {register_command::kShowAll, [&] { ClickTool(toolbar, register_command::kShowAll); },
         [&] { return doc().displayTrans().size() == 3; }},
        {register_command::kTransfer, [&] { ClickTool(toolbar, register_command::kTransfer); },
         [&] { return qobject_cast<PRTransferDialog*>(AttachedSheet(window)) != nullptr; }},
        {register_command::kReconcile, [&] { ClickTool(toolbar, register_command::kReconcile); },
         [&] { return qobject_cast<PRReconcileDialog*>(AttachedSheet(window)) != nullptr; }},
    };
    // Transfer and Reconcile leave a sheet on the window. It is rejected, so the dialog goes away
    // without being accepted; with no sheet attached this merely settles.
    command_wiring::ExpectEveryToolDoesItsCommand(*controller, uses, [window] {
        if (auto* sheet = qobject_cast<QDialog*>(AttachedSheet(window))) {
            sheet->reject();
        }
        Settle();
    });
    // The search text is kept in a shared object that outlives this test.
    PRFindCriteria::sharedInstance().reset();
}

}  // namespace
}  // namespace register_testing
