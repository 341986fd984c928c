// A dialog's Help, then the help window closed with its own shortcut: the
// keyboard focus is back in the dialog's field, typing goes on there, and
// Return is the dialog's default button, not the help again. Every register
// dialog with a help button: the sheets (window-modal) and the Find dialog,
// over which the help runs modally; with the help window opened fresh, and
// already open before. Input goes through the window system's path (QTest
// on the QWindow), which is where the active window and modality count.

#include "platform/keys/menu_bar_factory.h"
#include "tests/help/viewer/help_over_register.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace register_testing {
namespace {

constexpr int kPatienceMs = 5000;

void TypeThroughWindow(QWidget* window, const char* text) {
    for (const char* key = text; *key; ++key) {
        QTest::keyClick(window->windowHandle(), *key);
    }
}

// What became of one round of Help from a dialog.
struct Round {
    bool dialogUp = false;
    bool fieldFocused = false;
    bool helpActive = false;
    bool focusBack = false;
    QString focusedAfter;  // the class of what has the focus once the help closed
    QString textAfter;
    bool endedByReturn = false;
    bool helpAgain = false;
    bool done = false;
};

// Runs once the command has put its dialog up: types into the focused field,
// asks for help, closes the help, and types on.
void HelpAndBack(Round& round) {
    PRRegisterDialog* dialog = nullptr;
    round.dialogUp = QTest::qWaitFor(
        [&] { return (dialog = qobject_cast<PRRegisterDialog*>(QApplication::activeWindow())) != nullptr; },
        kPatienceMs);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    round.fieldFocused = dialog && field && dialog->isAncestorOf(field);
    if (!round.fieldFocused) {
        if (dialog) {
            dialog->reject();
        }
        round.done = true;
        return;
    }
    QPointer<PRRegisterDialog> guard(dialog);
    field->clear();
    TypeThroughWindow(dialog, "12");
    // The help is used and closed from the event loop: over a modal dialog
    // the click returns only once the help has closed.
    bool helpClosed = false;
    QTimer::singleShot(0, [&] {
        KLLumovexHelpWC* help = nullptr;
        round.helpActive = QTest::qWaitFor(
            [&] { return (help = KLLumovexHelpWC::builtInHelp()) && help->window()->isActiveWindow(); },
            kPatienceMs);
        if (help) {
            QTest::keyClick(help->window()->windowHandle(), Qt::Key_W, kCommandModifier);
        }
        helpClosed = true;
    });
    ClickThroughWindow(dialog->helpButton(), dialog->helpButton()->rect().center());
    (void)QTest::qWaitFor([&] { return helpClosed; }, kPatienceMs * 2);
    round.focusBack = QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, kPatienceMs);
    const QWidget* focused = QApplication::focusWidget();
    round.focusedAfter =
        focused ? QString::fromLatin1(focused->metaObject()->className()) : QStringLiteral("nothing");
    TypeThroughWindow(dialog, "3");
    round.textAfter = field->text();
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    round.endedByReturn = QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, kPatienceMs);
    round.helpAgain = KLLumovexHelpWC::builtInHelp() != nullptr;
    if (guard && guard->isVisible()) {
        guard->reject();
    }
    round.done = true;
}

struct DialogCase {
    const char* name;
    std::function<void(PRWindowController&)> open;
};

const DialogCase kDialogs[] = {
    {"Balances", [](PRWindowController& c) { c.editBalances(); }},
    {"Find", [](PRWindowController& c) { c.find(); }},
    {"Reconcile", [](PRWindowController& c) { c.reconcile(); }},
    {"Rename", [](PRWindowController& c) { c.renameSelected(); }},
    {"Transfer", [](PRWindowController& c) { c.transfer(); }},
};

class HelpFocusReturn : public HelpOverRegisterTest {
  protected:
    void SetUp() override {
        HelpOverRegisterTest::SetUp();
        addRows({MakeRow(-1250, 20240301, "Grocer"), MakeRow(-4000, 20240302, "Rent")});
    }

    // The register window in front with a row selected (Rename needs one).
    void backToRegister() {
        controller->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        selectRow(0);
    }

    void checkEveryDialog(bool helpOpenBefore) {
        for (const DialogCase& c : kDialogs) {
            SCOPED_TRACE(c.name);
            closeHelp();
            if (helpOpenBefore) {
                KLLumovexHelpWC::displayHelp(0);
                KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
                ASSERT_NE(help, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
            }
            backToRegister();
            Round round;
            QTimer::singleShot(0, [&] { HelpAndBack(round); });
            c.open(*controller);
            ASSERT_TRUE(QTest::qWaitFor([&] { return round.done; }, kPatienceMs * 6));
            ASSERT_TRUE(round.dialogUp);
            ASSERT_TRUE(round.fieldFocused) << "the dialog starts in a field";
            EXPECT_TRUE(round.helpActive);
            EXPECT_TRUE(round.focusBack) << "focus on " << round.focusedAfter.toStdString();
            EXPECT_EQ(round.textAfter, QStringLiteral("123")) << "typing goes on in the field";
            EXPECT_TRUE(round.endedByReturn) << "Return is the default button";
            EXPECT_FALSE(round.helpAgain) << "Return opened the help again";
            settle();
        }
    }
};

TEST_F(HelpFocusReturn, ClosingTheHelpGivesTheFocusBackToTheDialogsField) {
    checkEveryDialog(false);
}

TEST_F(HelpFocusReturn, ClosingTheHelpThatWasAlreadyOpenGivesTheFocusBackToo) {
    checkEveryDialog(true);
}

}  // namespace
}  // namespace register_testing
