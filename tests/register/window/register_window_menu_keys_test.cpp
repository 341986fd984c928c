// The register window's menus from the keyboard: Alt with a menu's letter
// opens it wherever the focus is, a letter chooses an item of the open menu,
// F10 opens the first menu, and no two entries of a menu share a letter.

#include "platform/keys/menu_bar_factory.h"
#include "register/window/register_commands.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "shell/documents/recent_documents.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/menu_mnemonic_checks.h"

#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

#include <functional>

namespace register_testing {
namespace {

using testing_support::CloseMenus;
using testing_support::KeyOpensMenu;

// Sends keys to a register of two rows under a menu bar built for the test, and judges the result
// by the menu that opens or by the state of the document. The fixture builds the bar on the window
// that the base set-up provides, so that call comes first. Each test has to end its open menus and
// cell edits before the next key, or the key would go to them instead. One test checks the entries
// of the bar itself, in two states of the window.
class RegisterMenuKeys : public RegisterWindowTest {
  protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        bar = menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
        // The letter test counts on exactly these two rows: its new transaction must bring the
        // list to 3.
        addRows({MakeRow(-1250, 20240301, "Grocer"), MakeRow(-4000, 20240302, "Rent")});
    }

    // Menus are closed before the base tear-down, while the controller can still give its window.
    // A test that stopped early may have left one open.
    void TearDown() override {
        CloseMenus(controller->window());
        RegisterWindowTest::TearDown();
    }

    QWidget* searchField() const {
        return controller->toolbarView()->viewForAction(QString::fromLatin1(register_command::kQuickFind));
    }

    QMenuBar* bar = nullptr;
};

TEST_F(RegisterMenuKeys, AltAndAMenusLetterOpenItWhereverTheFocusIs) {
    const std::pair<Qt::Key, const char*> menus[] = {
        {Qt::Key_F, kFileMenuName}, {Qt::Key_E, kEditMenuName},   {Qt::Key_T, kTransactionMenuName},
        {Qt::Key_V, kViewMenuName}, {Qt::Key_W, kWindowMenuName}, {Qt::Key_H, kHelpMenuName},
    };
    // Moves the focus and gives the widget that the key is then sent to.
    struct Focus {
        const char* name;
        std::function<QWidget*()> take;
    };
    const Focus places[] = {
        {"the rows",
         [this] {
             table().setFocus();
             return static_cast<QWidget*>(&table());
         }},
        {"a cell being edited",
         [this]() -> QWidget* {
             doubleClickCell(0, kColumnDescription);
             return editor();
         }},
        {"the search field",
         [this] {
             QWidget* field = searchField();
             field->setFocus();
             return field;
         }},
    };
    for (const Focus& place : places) {
        for (const auto& [key, menu] : menus) {
            // The focus is taken anew for each of the 18 pairs of place and menu, so that whatever
            // the last menu did to the focus or to the open editor does not carry over.
            QWidget* focus = place.take();
            ASSERT_NE(focus, nullptr) << place.name;
            // A failed pair is reported and the loop goes on, so one run shows every menu that
            // does not open.
            EXPECT_TRUE(KeyOpensMenu(focus, key, Qt::AltModifier, QString::fromLatin1(menu)))
                << place.name << ", " << menu;
            CloseMenus(controller->window());
            settle();
        }
    }
}

TEST_F(RegisterMenuKeys, F10OpensTheFileMenuAndClosesItAgain) {
    EXPECT_TRUE(
        testing_support::F10OpensTheFirstMenuAndClosesIt(&table(), QString::fromLatin1(kFileMenuName)));
}

TEST_F(RegisterMenuKeys, ALetterChoosesTheItemOfTheOpenMenu) {
    // Puts the focus back on the rows. An edit left open is ended with Escape first, since a
    // letter typed into its cell would be text.
    const auto rows = [this] {
        if (table().isEditing()) {
            press(Qt::Key_Escape);
        }
        table().setFocus();
        return static_cast<QWidget*>(&table());
    };
    // The order matters: S must leave checking hidden, or the check after C would hold without C
    // having done anything.
    testing_support::ExpectLettersChooseItems(
        controller->window(), rows,
        {
            {Qt::Key_V, kViewMenuName, Qt::Key_S, [this] { return !doc().showChecking(); }},
            {Qt::Key_V, kViewMenuName, Qt::Key_C, [this] { return doc().showChecking(); }},
            {Qt::Key_T, kTransactionMenuName, Qt::Key_N,
             [this] { return checking().transactions().size() == 3; }},
        });
}

// Every menu as the user sees it: with the titles validation gives its items
// at each turn (Undo with its step, Show Toolbar) and files in Open Recent.
TEST_F(RegisterMenuKeys, NoTwoEntriesOfAMenuShareALetter) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Four names with the same first letter, so their entries cannot all be told apart by it.
    for (const char* name : {"Checking", "Cash", "Cards", "Clear"}) {
        QFile file(folder.filePath(QStringLiteral("%1.HMpennyroll").arg(QLatin1String(name))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The list of recent documents is shared by the whole process, so the test empties it at
        // its end.
        KLRecentDocuments::sharedInstance().noteNewRecentDocument(file.fileName());
    }
    EXPECT_TRUE(testing_support::EveryEntryHasALetterOfItsOwn(bar)) << "as built";
    controller->addTransaction();
    settle();
    // Escape leaves the cell edit that adding a transaction may have begun, before the menus are
    // checked again.
    press(Qt::Key_Escape);
    controller->toolbarView()->toggleToolbar();
    settle();
    EXPECT_TRUE(testing_support::EveryEntryHasALetterOfItsOwn(bar))
        << "with a step to undo, the toolbar hidden";
    controller->toolbarView()->toggleToolbar();
    settle();
    KLRecentDocuments::sharedInstance().clear();
}

}  // namespace
}  // namespace register_testing
