// The register window's toolbar as the user sees it: the tools drawn as they
// work when a reconciliation starts and ends.

#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/window/reconcile_pane.h"
#include "register/window/register_commands.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/screen_pixels.h"

#include <QPushButton>

#include <functional>

namespace register_testing {
namespace {

using testing_support::ScreenShowsCurrentDrawing;

class RegisterWindowToolbarTest : public RegisterWindowTest {
  protected:
    KLToolbarView& toolbar() const { return *controller->toolbarView(); }

    // The register in front again after a dialog: nothing else activates it
    // on the offscreen platform, and its table takes no click while inactive.
    void activateRegister() {
        controller->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    }

    const ToolbarToolRecord& tool(const char* action) const {
        const ToolbarToolRecord* found = toolbar().toolForAction(QString::fromLatin1(action));
        EXPECT_NE(found, nullptr) << action;
        return *found;
    }

    void clickTool(const char* action) {
        QTest::mouseClick(&toolbar(), Qt::LeftButton, {}, tool(action).rect.center().toPoint());
        settle();
    }

    // Whether the tool is enabled as asked and the screen shows it so.
    void expectTool(const char* action, bool enabled, const char* when) {
        EXPECT_EQ(bool(tool(action).isEnabled), enabled) << action << " " << when;
        EXPECT_TRUE(ScreenShowsCurrentDrawing(toolbar(), tool(action).rect.toAlignedRect()))
            << action << " is drawn " << (enabled ? "disabled" : "enabled") << " " << when;
    }

    // The toolbar up to its search field (whose caret may blink) looks as it
    // draws now: tools and background, whose colours follow whether the
    // window is main, as its sheet comes and goes.
    void expectToolbarAsDrawn(const char* when) {
        const QWidget* field = toolbar().viewForAction(QString::fromLatin1(register_command::kQuickFind));
        const QRect upToField(0, 0, field ? field->x() : toolbar().width(), toolbar().height());
        EXPECT_TRUE(ScreenShowsCurrentDrawing(toolbar(), upToField)) << "the toolbar " << when;
    }

    // The Reconcile tool, a closing balance, and the dialog's Reconcile button.
    void startReconciling(const QString& closingBalance) {
        clickTool(register_command::kReconcile);
        auto* dialog = controller->window()->findChild<PRReconcileDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->closeAmountField, closingBalance);
        ASSERT_TRUE(dialog->okButton()->isEnabled());
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(doc().reconciling());
    }
};

// Nothing but the tools' own redraw shows their new state here: no alert
// or other window passes over the register in between.
TEST_F(RegisterWindowToolbarTest, ReconcileAndShowAllAreDrawnAsTheyWorkWhenAReconciliationEnds) {
    addRows({MakeRow(100000, 20240201, "Opening", kTypeDeposit), MakeRow(-15000, 20240205, "Power")});
    const struct {
        const char* ending;
        std::function<void(PRReconcilePane&)> end;
    } cases[] = {
        {"after Cancel", [](PRReconcilePane& pane) { QTest::mouseClick(pane.cancelButton, Qt::LeftButton); }},
        {"after Finish",
         [this](PRReconcilePane& pane) {
             activateRegister();
             clickCheckBox(0, kColumnCleared);
             ASSERT_TRUE(pane.finishButton->isEnabled());
             QTest::mouseClick(pane.finishButton, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        expectTool(register_command::kReconcile, true, "before reconciling");
        expectTool(register_command::kShowAll, true, "before reconciling");
        startReconciling(QStringLiteral("1000"));
        expectTool(register_command::kReconcile, false, "while reconciling");
        expectTool(register_command::kShowAll, false, "while reconciling");
        expectToolbarAsDrawn("while reconciling");
        c.end(*controller->reconciliation()->pane());
        settle();
        ASSERT_FALSE(doc().reconciling()) << c.ending;
        expectTool(register_command::kReconcile, true, c.ending);
        expectTool(register_command::kShowAll, true, c.ending);
        expectToolbarAsDrawn(c.ending);
        // And they work: Show All shows every row again.
        clickTool(register_command::kShowAll);
        EXPECT_EQ(doc().displayTrans().size(), 2) << c.ending;
    }
    // Finish's congratulations come later; they are let through before the
    // window goes.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return alerts.messages().contains(QStringLiteral("Reconciliation complete.")); }, 5000));
}

}  // namespace
}  // namespace register_testing
