// A reconciliation from the keyboard: once the statement is entered the keys
// go to the rows, and the pane's buttons have letters of their own beside the
// menus' and take Return while they have the focus. Alongside, every window
// the register opens without the dialogs' frame has a letter for each of its
// controls, none shared.

#include "platform/keys/menu_bar_factory.h"
#include "register/app/pref_window.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/model/money_text.h"
#include "register/window/reconcile_pane.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/control_letter_checks.h"
#include "tests/support/event_waits.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QPushButton>

namespace register_testing {
namespace {

class RegisterReconcileKeysTest : public RegisterWindowTest {
  protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        bar = menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
        addRows({MakeRow(100000, 20240201, "Opening", kTypeDeposit), MakeRow(-15000, 20240205, "Power"),
                 MakeRow(-2500, 20240210, "Books")});
    }

    QStringList menuTitles() const {
        QStringList titles;
        for (const QAction* title : bar->actions()) {
            titles.append(title->text());
        }
        return titles;
    }

    // Transaction > Reconcile…, the statement's closing balance typed and
    // Return, as the user does.
    void beginFromTheDialog() {
        controller->reconciliation()->runDialog(controller->window());
        auto* dialog = controller->window()->findChild<PRReconcileDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->closeAmountField->setFocus();
        dialog->closeAmountField->selectAll();
        // Closing where it opened: the statement matches at once.
        QTest::keyClicks(dialog->closeAmountField, FormatMoney(dialog->openAmountField->money()));
        QTest::keyClick(dialog->closeAmountField, Qt::Key_Return);
        settle();
        QApplication::setActiveWindow(controller->window());
        ASSERT_TRUE(doc().reconciling());
    }

    PRReconcilePane& pane() const { return *controller->reconciliation()->pane(); }

    QMenuBar* bar = nullptr;
};

TEST_F(RegisterReconcileKeysTest, TheRowsHaveTheKeyboardOnceTheReconciliationBegins) {
    beginFromTheDialog();
    EXPECT_TRUE(testing_support::BecomesEqual([] { return QApplication::focusWidget(); },
                                              static_cast<QWidget*>(&table())));
    QTest::keyClick(&table(), Qt::Key_Down);
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1) << "Down chose no row";
}

TEST_F(RegisterReconcileKeysTest, ThePanesButtonsAnswerTheirLettersAndReturn) {
    struct Case {
        const char* name;
        QPushButton* PRReconcilePane::*button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool ends;
    };
    const Case cases[] = {
        {"Alt+I finishes", &PRReconcilePane::finishButton, Qt::Key_I, Qt::AltModifier, true},
        {"Alt+C cancels", &PRReconcilePane::cancelButton, Qt::Key_C, Qt::AltModifier, true},
        {"Return on Cancel cancels", &PRReconcilePane::cancelButton, Qt::Key_Return, Qt::NoModifier, true},
        {"Enter on Finish finishes", &PRReconcilePane::finishButton, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Return on Restart restarts", &PRReconcilePane::restartButton, Qt::Key_Return, Qt::NoModifier,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginFromTheDialog();
        QPushButton* button = pane().*c.button;
        ASSERT_TRUE(button->isEnabled());
        int clicks = 0;
        const QMetaObject::Connection counting =
            QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        QWidget* target = &table();
        if (c.modifiers != Qt::AltModifier) {
            button->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(button->isDefault()) << "the focused button is not drawn as the default";
            target = button;
        }
        QTest::keyClick(target, c.key, c.modifiers);
        // A letter presses the button as a click does, drawn down a moment first.
        EXPECT_TRUE(testing_support::BecomesEqual([&clicks] { return clicks; }, 1));
        settle();
        QObject::disconnect(counting);
        EXPECT_EQ(doc().reconciling(), !c.ends);
        if (doc().reconciling()) {
            controller->reconciliation()->cancel();
            settle();
        }
    }
}

// The windows that are not built on the dialogs' frame, each beside what
// else holds letters in it.
class ControlLettersTest : public RegisterReconcileKeysTest {};

TEST_F(ControlLettersTest, EveryWindowsControlsHaveLettersOfTheirOwn) {
    {
        SCOPED_TRACE("Preferences");
        PRPrefWindow preferences;
        preferences.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preferences));
        // The other custom types stand beside the first under its label.
        const QList<const QWidget*> following(preferences.customFields.begin() + 1,
                                              preferences.customFields.end());
        EXPECT_TRUE(testing_support::EveryControlHasALetterOfItsOwn(&preferences, {}, following));
    }
    {
        SCOPED_TRACE("the reconciliation pane, beside the register window's menus");
        beginFromTheDialog();
        EXPECT_TRUE(testing_support::EveryControlHasALetterOfItsOwn(&pane(), menuTitles()));
    }
}

}  // namespace
}  // namespace register_testing
