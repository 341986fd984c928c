/*
 * Checks a menu bar built from a declarative spec: its items name actions, and each action is
 * resolved through the responder chain or goes to the item's explicit target. The fixture
 * registers the spec, installs the bar on a window with a single text field, and makes that window
 * active with the field focused. Tests then drive the menus by emitting aboutToShow, by pressing
 * keys or by triggering items, and read what the responders recorded. Validation is the common
 * thread: it must run when a menu opens and again just before a shortcut acts, because the enabled
 * state may have changed in between. The last tests cover the letters that Alt and open menus
 * react to.
 */
#include "platform/keys/menu_bar_factory.h"

#include "platform/keys/action_dispatch.h"
#include "platform/keys/menu_mnemonics.h"
#include "platform/keys/text_edit_responder.h"
#include "tests/support/event_waits.h"
#include "tests/support/menu_mnemonic_checks.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Answers a fixed set of actions and lets a test flip its verdict between two steps. The records
// belong to the instance, so a test can tell whether the window's controller or an item's explicit
// target was asked.
class SwitchableResponder : public KLActionResponder {
  public:
    explicit SwitchableResponder(QStringList actions) : actions_(std::move(actions)) {}
    ~SwitchableResponder() override { action_dispatch::removeResponder(this); }

    bool respondsToAction(const QString& action) const override { return actions_.contains(action); }
    void performAction(const QString& action, QAction*) override { performed << action; }
    bool validateAction(const QString& action, QAction* item) override {
        // Recorded before the verdict, so a refused validation counts as well. The key tests rely
        // on this to see which items a press asked about.
        validated << action;
        if (item && retitles.contains(action)) {
            item->setText(retitles.value(action));
        }
        return enabled;
    }

    bool enabled = true;
    // The plain titles validation gives items, by their actions.
    QHash<QString, QString> retitles;
    QStringList performed;
    QStringList validated;

  private:
    QStringList actions_;
};

class MenuBarFactoryTest : public testing::Test {
  protected:
    // The order matters: the controller and the spec are in place before install, which is given
    // only the window, and the focus is set once the window is active.
    void SetUp() override {
        field_ = new QLineEdit;
        window_.setCentralWidget(field_);
        action_dispatch::setResponder(&window_, &windowController_);
        using Item = KLMenuItemSpec;
        // Tests rely on this layout: Save at index 0, the separator at 1, then About and the
        // Recent submenu. About carries handler_ as its own target; Save names none and is looked
        // up along the chain.
        KLMenuSpec file{
            "File",
            "fileMenu",
            {Item::item("Save", "saveDocument", QKeySequence(Qt::CTRL | Qt::Key_S)), Item::separator(),
             Item::item("About", "showAbout", QKeySequence(Qt::CTRL | Qt::Key_I), "about", &handler_),
             Item::dynamicMenu("Recent", "recentMenu", [this](QMenu* menu, QMainWindow* window) {
                 // Counted before the clear, so the list shows whether the entries of the previous
                 // fill were still there.
                 fills_ << menu->actions().size();
                 menu->clear();
                 menu_bar_factory::addItem(menu, Item::item("Clear Menu", "clearRecent"), window);
             })}};
        KLMenuSpec edit{
            "Edit", "editMenu", {Item::item("Undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "undoEdit")}};
        menu_bar_factory::setSpec([file, edit] { return KLMenuBarSpec{file, edit}; });
        bar_ = menu_bar_factory::install(&window_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        // Key presses reach shortcuts only in an active window. A failed assertion here also keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        field_->setFocus();
    }

    QMenu* menu(const char* name) const { return bar_->findChild<QMenu*>(name); }
    // Compares titles without their mnemonic marks, so "Save" finds "&Save". Gives null when no
    // title matches; the menu itself must exist. An item renamed by a validator is no longer found
    // under its old title.
    QAction* item(const char* menuName, const QString& title) const {
        for (QAction* action : menu(menuName)->actions()) {
            if (mnemonics::plainText(action->text()) == title) {
                return action;
            }
        }
        return nullptr;
    }

    QMainWindow window_;
    QLineEdit* field_ = nullptr;
    QMenuBar* bar_ = nullptr;
    SwitchableResponder windowController_{{"saveDocument", "clearRecent", "undo", "pasteRows",
                                           "pasteMatching", "zoomIn", "checking", "sortRows"}};
    SwitchableResponder handler_{{"showAbout"}};
    QList<qsizetype> fills_;
};

TEST_F(MenuBarFactoryTest, BuildsTheDescribedMenusOnTheWindow) {
    EXPECT_EQ(window_.menuBar(), bar_);
    ASSERT_TRUE(menu("fileMenu"));
    // The separator and the submenu's own action count too: Save, separator, About, Recent.
    EXPECT_EQ(menu("fileMenu")->actions().size(), 4);
    EXPECT_TRUE(menu("fileMenu")->actions()[1]->isSeparator());
    ASSERT_TRUE(bar_->findChild<QAction*>("undoEdit"));
    EXPECT_EQ(bar_->findChild<QAction*>("undoEdit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST_F(MenuBarFactoryTest, OpeningAMenuValidatesItsItems) {
    windowController_.enabled = false;
    // Emitting the signal stands for opening the menu, without a popup that would take the
    // keyboard.
    Q_EMIT menu("fileMenu")->aboutToShow();
    EXPECT_FALSE(item("fileMenu", "Save")->isEnabled());
    // The explicit target validates its own item.
    EXPECT_TRUE(item("fileMenu", "About")->isEnabled());
    EXPECT_EQ(handler_.validated, QStringList({"showAbout"}));
    windowController_.enabled = true;
    Q_EMIT menu("fileMenu")->aboutToShow();
    EXPECT_TRUE(item("fileMenu", "Save")->isEnabled());
}

TEST_F(MenuBarFactoryTest, ShortcutIsValidatedJustBeforeItActs) {
    // Left disabled by the last opening of the menu, enabled by now.
    windowController_.enabled = false;
    Q_EMIT menu("fileMenu")->aboutToShow();
    windowController_.enabled = true;
    // A disabled QAction ignores its shortcut, so this works only if the press itself validates
    // Save again before the key is matched.
    QTest::keyClick(field_, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(windowController_.performed, QStringList({"saveDocument"}));

    // Enabled when the menu last opened, refused by now.
    windowController_.enabled = false;
    // The previous press left Save enabled, so only a fresh validation can stop this one. The list
    // stays at one entry.
    QTest::keyClick(field_, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(windowController_.performed, QStringList({"saveDocument"}));

    // The window's controller still refuses, but About belongs to handler_, whose own switch is
    // on.
    QTest::keyClick(field_, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(handler_.performed, QStringList({"showAbout"}));
}

TEST_F(MenuBarFactoryTest, EveryKeyOfAnItemIsValidatedJustBeforeItActs) {
    // The second key is the one pressed below; validation tied to the primary shortcut alone would
    // miss it.
    item("fileMenu", "Save")
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    windowController_.enabled = false;
    Q_EMIT menu("fileMenu")->aboutToShow();
    windowController_.enabled = true;
    QTest::keyClick(field_, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(windowController_.performed, QStringList({"saveDocument"}));

    windowController_.enabled = false;
    QTest::keyClick(field_, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(windowController_.performed, QStringList({"saveDocument"}));
}

TEST_F(MenuBarFactoryTest, AKeyFindsTheItemAmongAllMenusThatHasItAmongItsKeys) {
    item("fileMenu", "Save")
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // Only looks the item up; nothing is triggered. The modifiers must fit as well: Ctrl+S finds
    // Save, while plain S and Ctrl+Shift+S find nothing.
    const auto found = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        const QKeyEvent press(QEvent::KeyPress, key, modifiers);
        return menu_bar_factory::itemForKey(&window_, press);
    };
    EXPECT_EQ(found(Qt::Key_S, Qt::ControlModifier), item("fileMenu", "Save"));
    EXPECT_EQ(found(Qt::Key_Equal, Qt::ControlModifier), item("fileMenu", "Save"));
    EXPECT_EQ(found(Qt::Key_Z, Qt::ControlModifier), item("editMenu", "Undo"));
    EXPECT_EQ(found(Qt::Key_S, Qt::NoModifier), nullptr);
    EXPECT_EQ(found(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier), nullptr);
    // A window on which no menu bar was installed has no items to search, so the answer is null.
    QMainWindow bare;
    EXPECT_EQ(
        menu_bar_factory::itemForKey(&bare, QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier)),
        nullptr);
}

// A validation may be costly (Paste asks what the clipboard holds), so a
// press validates only the items whose shortcut it is, modifiers and all.
TEST_F(MenuBarFactoryTest, APressValidatesOnlyTheItemsWhoseShortcutItIs) {
    QMenu* edit = menu("editMenu");
    using Item = KLMenuItemSpec;
    menu_bar_factory::addItem(edit, Item::item("Paste", "pasteRows", QKeySequence(Qt::CTRL | Qt::Key_V)),
                              &window_);
    menu_bar_factory::addItem(
        edit, Item::item("Paste Matching", "pasteMatching", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)),
        &window_);
    // A shifted symbol: Ctrl and the key that Shift gives "+" on.
    menu_bar_factory::addItem(edit, Item::item("Zoom In", "zoomIn", QKeySequence(Qt::CTRL | Qt::Key_Plus)),
                              &window_);
    menu_bar_factory::addItem(edit, Item::item("Checking", "checking", QKeySequence(Qt::CTRL | Qt::Key_1)),
                              &window_);
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList validated;
    };
    // Each row lists the exact actions a press may validate. Ctrl+V and Ctrl+Shift+V share a key
    // but must each ask only their own item. The keypad flag is ignored, so Ctrl with keypad 1
    // matches Ctrl+1. Shift is forgiven for plus, since it may be needed to type that symbol.
    const Case cases[] = {
        {"v", Qt::Key_V, Qt::NoModifier, {}},
        {"Shift+v", Qt::Key_V, Qt::ShiftModifier, {}},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, {"pasteRows"}},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, {"pasteMatching"}},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, {}},
        {"Ctrl+Alt+V", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, {}},
        {"Ctrl+keypad 1", Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, {"checking"}},
        {"1", Qt::Key_1, Qt::NoModifier, {}},
        {"Ctrl+Shift+plus", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, {"zoomIn"}},
        {"plus", Qt::Key_Plus, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        // The record accumulates, so without this a row would also see the validations of the rows
        // before it.
        windowController_.validated.clear();
        QTest::keyClick(field_, c.key, c.modifiers);
        EXPECT_EQ(windowController_.validated, c.validated) << c.name;
    }
    // Typing a word validates nothing, whatever shortcuts share its letters.
    windowController_.validated.clear();
    // The text holds v, s and z, each the key of some Ctrl shortcut, and a capital that needs
    // Shift.
    QTest::keyClicks(field_, "Movie vsz");
    EXPECT_TRUE(windowController_.validated.isEmpty());
    // Compares only the end, because the unmodified presses above may have typed into the field
    // already.
    EXPECT_TRUE(field_->text().endsWith("Movie vsz"));
}

TEST_F(MenuBarFactoryTest, DisabledShortcutLeavesTheKeyToTheFocusedField) {
    windowController_.enabled = false;
    field_->setText("text");
    field_->selectAll();
    // setText clears the field's undo history, so at this point neither the refusing controller
    // nor the field has anything to undo.
    QTest::keyClick(field_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(windowController_.performed.isEmpty());
    // Deletes the selected text, which gives the field one undo step for the next Ctrl+Z to take
    // back.
    QTest::keyClick(field_, Qt::Key_Delete);
    QTest::keyClick(field_, Qt::Key_Z, Qt::ControlModifier);
    // The field's own undo took the key.
    EXPECT_EQ(field_->text(), "text");
}

TEST_F(MenuBarFactoryTest, DynamicSubmenuIsFilledThenValidatedEachTimeItOpens) {
    QMenu* recent = bar_->findChild<QMenu*>("recentMenu");
    ASSERT_TRUE(recent);
    windowController_.enabled = false;
    Q_EMIT recent->aboutToShow();
    Q_EMIT recent->aboutToShow();
    EXPECT_EQ(fills_, QList<qsizetype>({0, 1}));  // what the menu held before each fill
    // Two openings still leave one entry, since the filler clears the menu before adding to it.
    ASSERT_EQ(recent->actions().size(), 1);
    // A new QAction starts out enabled, so the disabled state shows that validation ran after the
    // fill, not before it.
    EXPECT_FALSE(recent->actions()[0]->isEnabled());
    windowController_.enabled = true;
    Q_EMIT recent->aboutToShow();
    ASSERT_TRUE(recent->actions()[0]->isEnabled());
    // The action is fetched again after each opening, because every fill replaces the one before.
    recent->actions()[0]->trigger();
    EXPECT_EQ(windowController_.performed, QStringList({"clearRecent"}));
}

// The responder an item goes to is the one that validates and performs it.
TEST_F(MenuBarFactoryTest, EachItemGoesToItsOwnTargetOrTheFirstResponderThatAnswers) {
    // No responder here answers print, and the fixture sets no application responder, so the
    // search for a target ends with null.
    QAction* unanswered =
        menu_bar_factory::addItem(menu("editMenu"), KLMenuItemSpec::item("Print", "print"), &window_);
    struct Case {
        const char* menuName;
        QString title;
        KLActionResponder* target;
    };
    const Case cases[] = {
        {"fileMenu", "Save", &windowController_},
        {"fileMenu", "About", &handler_},          // its own target, outside the chain
        {"editMenu", "Undo", &windowController_},  // the field has no step of its own yet
        {"editMenu", "Print", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_bar_factory::targetOfItem(item(c.menuName, c.title), &window_), c.target)
            << c.title.toStdString();
    }
    EXPECT_EQ(menu_bar_factory::targetOfItem(menu("fileMenu")->actions()[1], &window_), nullptr)
        << "separator";

    // Typing gives the field something to undo. Its text responder comes before the window's
    // controller in the chain, so Undo changes its target from windowController_ to the field.
    QTest::keyClicks(field_, "typed");
    EXPECT_EQ(menu_bar_factory::targetOfItem(item("editMenu", "Undo"), &window_),
              TextEditResponderFor(field_));

    Q_EMIT menu("editMenu")->aboutToShow();
    EXPECT_FALSE(unanswered->isEnabled());
    // Triggering a disabled QAction does nothing, so neither responder may record a call.
    unanswered->trigger();
    EXPECT_TRUE(windowController_.performed.isEmpty());
    EXPECT_TRUE(handler_.performed.isEmpty());
}

}  // namespace

namespace {

using testing_support::CloseMenus;
using testing_support::KeyOpensMenu;
using testing_support::OpenMenu;

TEST_F(MenuBarFactoryTest, EveryMenuAndItemShowsItsOwnLetter) {
    EXPECT_EQ(bar_->actions()[0]->text(), "&File");
    EXPECT_EQ(bar_->actions()[1]->text(), "&Edit");
    // Recent is a submenu, so its letter is read from the menu's title instead of an item's text.
    const QStringList shown = {item("fileMenu", "Save")->text(), item("fileMenu", "About")->text(),
                               menu("recentMenu")->title()};
    EXPECT_EQ(shown, QStringList({"&Save", "&About", "&Recent"}));
}

TEST_F(MenuBarFactoryTest, AltAndTheLetterOfAMenuOpenIt) {
    const std::pair<Qt::Key, const char*> cases[] = {{Qt::Key_F, "fileMenu"}, {Qt::Key_E, "editMenu"}};
    for (const auto& [key, name] : cases) {
        EXPECT_TRUE(KeyOpensMenu(field_, key, Qt::AltModifier, QString::fromLatin1(name))) << name;
        // An open popup takes the keyboard, so the File menu has to be gone before Alt+E is tried.
        CloseMenus(&window_);
    }
}

TEST_F(MenuBarFactoryTest, TheLetterOfAnItemChoosesItInItsOpenMenu) {
    ASSERT_TRUE(KeyOpensMenu(field_, Qt::Key_F, Qt::AltModifier, QStringLiteral("fileMenu")));
    // Sent to the open menu without a modifier: there the bare letter chooses Save, while in the
    // field it would just be typed.
    QTest::keyClick(OpenMenu(), Qt::Key_S);
    // The choice may take effect after the key click has returned, so the test waits for the
    // record before comparing it.
    EXPECT_TRUE(testing_support::Eventually([&] { return !windowController_.performed.isEmpty(); }));
    EXPECT_EQ(windowController_.performed, QStringList({"saveDocument"}));
    EXPECT_EQ(OpenMenu(), nullptr);
}

TEST_F(MenuBarFactoryTest, F10OpensTheFirstMenuAndClosesItAgain) {
    EXPECT_TRUE(testing_support::F10OpensTheFirstMenuAndClosesIt(field_, QStringLiteral("fileMenu")));
    EXPECT_FALSE(menu("fileMenu")->isVisible());
}

// A validator names an item for the moment in plain text; the item keeps its
// letter, and a title without it takes a letter no other item has.
TEST_F(MenuBarFactoryTest, AnItemRenamedByItsValidatorKeepsALetterOfItsOwn) {
    // Occupies the letter S, which Undo would otherwise be free to take when it is renamed to
    // "Sort & Fill".
    menu_bar_factory::addItem(menu("editMenu"), KLMenuItemSpec::item("Sort Now", "sortRows"), &window_);
    struct Case {
        const char* title;
        const char* shown;
    };
    // The rows run in order on the same item. The middle title has no u and finds S taken, so it
    // gets F, and its literal ampersand is doubled to stay visible. The last row shows that U
    // comes back once the title has it again.
    const Case cases[] = {
        {"Undo Typing", "&Undo Typing"},
        {"Sort & Fill", "Sort && &Fill"},  // no u, and s is Sort Now's
        {"Undo", "&Undo"},
    };
    Q_EMIT menu("editMenu")->aboutToShow();
    ASSERT_EQ(item("editMenu", "Sort Now")->text(), "&Sort Now");
    for (const Case& c : cases) {
        // The field is untouched and has no undo step, so validating undo reaches
        // windowController_, which sets this title as plain text. The letter must therefore be
        // added after the validator has run.
        windowController_.retitles["undo"] = QString::fromUtf8(c.title);
        Q_EMIT menu("editMenu")->aboutToShow();
        // Looked up by object name, because the title changes with each row.
        EXPECT_EQ(bar_->findChild<QAction*>("undoEdit")->text(), QString::fromUtf8(c.shown)) << c.title;
    }
}

}  // namespace
