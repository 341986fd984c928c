/*
 * Types into a search field in a shown, focused window and checks when it asks for a search, which
 * terms it remembers and how its menu is built. Typing follows the field's send mode, while Return
 * sends at once and, given an autosave name, adds the text to the recent list kept in the user
 * defaults. The menu is made from that list, optionally through a template, and choosing a term
 * searches for it again.
 */
#include "shell/controls/search_field.h"
#include "platform/settings/user_defaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

struct FieldWindow {
    FieldWindow() {
        field = new KLSearchField(&window);
        field->setGeometry(10, 10, 240, 22);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        field->setFocus();
    }
    QWidget window;
    KLSearchField* field = nullptr;
};

QStringList VisibleTitles(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) {
        // Hidden actions and separators are skipped, so the expected lists hold only what a user
        // can read.
        if (action->isVisible() && !action->isSeparator()) {
            titles << action->text();
        }
    }
    return titles;
}

TEST(SearchField, SendsByItsMode) {
    // Three keys are typed: the first mode sends 3 searches, the second none, and the third a
    // single one after the pause. Return adds exactly one more in each mode, even when the same
    // text was sent already.
    const struct {
        const char* name;
        bool immediately;
        bool whole;
        int afterTyping;
        int afterPause;
        int afterReturn;
    } cases[] = {
        {"each keystroke", true, false, 3, 3, 4},
        {"whole string", false, true, 0, 0, 1},
        {"after a pause", false, false, 0, 1, 2},
    };
    for (const auto& c : cases) {
        FieldWindow w;
        w.field->setSendsSearchStringImmediately(c.immediately);
        w.field->setSendsWholeSearchString(c.whole);
        QSignalSpy sent(w.field, &KLSearchField::searchRequested);
        QTest::keyClicks(w.field, QStringLiteral("abc"));
        EXPECT_EQ(sent.count(), c.afterTyping) << c.name;
        // Only the pausing mode has a search still to come.
        EXPECT_EQ(w.field->isSearchPending(), c.afterPause > c.afterTyping) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.field->isSearchPending(); })) << c.name;
        EXPECT_EQ(sent.count(), c.afterPause) << c.name;
        QTest::keyClick(w.field, Qt::Key_Return);
        EXPECT_EQ(sent.count(), c.afterReturn) << c.name;
    }
}

TEST(SearchField, ClearingSearchesAtOnce) {
    FieldWindow w;
    w.field->setSendsWholeSearchString(true);
    QTest::keyClicks(w.field, QStringLiteral("x"));
    // The spy starts after the typing, so the one search it sees comes from emptying the field,
    // though this mode otherwise waits for Return.
    QSignalSpy sent(w.field, &KLSearchField::searchRequested);
    QTest::keyClick(w.field, Qt::Key_Backspace);
    EXPECT_EQ(sent.count(), 1);
    EXPECT_TRUE(w.field->text().isEmpty());
}

TEST(SearchField, RecentSearchesAreKeptNewestFirstUpToTheMaximum) {
    FieldWindow w;
    w.field->setMaximumRecents(3);
    w.field->setRecentsAutosaveName(QStringLiteral("kl.testRecents"));
    // With room for three the list goes: one; two, one; one, two; three, one, two; four, three,
    // one. The repeated term moves to the front, and the oldest, two, drops off.
    for (const char* term : {"one", "two", "one", "three", "four"}) {
        w.field->clear();
        QTest::keyClicks(w.field, QString::fromLatin1(term));
        QTest::keyClick(w.field, Qt::Key_Return);
    }
    const QStringList expected{"four", "three", "one"};
    EXPECT_EQ(w.field->recentSearches(), expected);
    EXPECT_EQ(KLUserDefaults::standard().stringList(QStringLiteral("kl.testRecents")), expected);

    KLSearchField reread;
    reread.setRecentsAutosaveName(QStringLiteral("kl.testRecents"));
    EXPECT_EQ(reread.recentSearches(), expected);
}

TEST(SearchField, WithoutAutosaveNameNothingIsRemembered) {
    FieldWindow w;
    QTest::keyClicks(w.field, QStringLiteral("rent"));
    QTest::keyClick(w.field, Qt::Key_Return);
    // The name is needed to record a search, not to show recents: the template test sets a list by
    // hand without one.
    EXPECT_TRUE(w.field->recentSearches().isEmpty());
}

TEST(SearchField, MenuListsRecentsAndChoosingOneSearches) {
    FieldWindow w;
    w.field->setRecentsAutosaveName(QStringLiteral("kl.menuRecents"));
    std::unique_ptr<QMenu> empty(w.field->createSearchMenu());
    EXPECT_EQ(VisibleTitles(empty.get()), QStringList{QStringLiteral("No Recent Searches")});

    w.field->setRecentSearches({QStringLiteral("gas"), QStringLiteral("rent")});
    std::unique_ptr<QMenu> menu(w.field->createSearchMenu());
    EXPECT_EQ(VisibleTitles(menu.get()),
              (QStringList{"Recent Searches", "gas", "rent", "Clear Recent Searches"}));
    QSignalSpy sent(w.field, &KLSearchField::searchRequested);
    // Index 0 is the heading and 1 is gas, so 2 is rent.
    menu->actions()[2]->trigger();
    EXPECT_EQ(w.field->text(), QStringLiteral("rent"));
    EXPECT_EQ(sent.count(), 1);

    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == KLSearchField::kClearRecentsTag) {
            // The clear action is found by its tag, not its title, and passed on through the
            // menu's own signal.
            menu->triggered(action);
        }
    }
    EXPECT_TRUE(w.field->recentSearches().isEmpty());
}

TEST(SearchField, TemplateItemsStandInTheMenu) {
    FieldWindow w;
    QMenu menuTemplate;
    menuTemplate.addAction(QStringLiteral("Whole Words"));
    menuTemplate.addAction(QStringLiteral("Recents"))->setData(KLSearchField::kRecentsTag);
    w.field->setSearchMenuTemplate(&menuTemplate);
    w.field->setRecentSearches({QStringLiteral("tax")});
    // The item tagged for recents gives way to the remembered terms in the new menu, while the
    // template keeps its two actions.
    std::unique_ptr<QMenu> menu(w.field->createSearchMenu());
    EXPECT_EQ(VisibleTitles(menu.get()), (QStringList{"Whole Words", "tax"}));
    EXPECT_EQ(menuTemplate.actions().size(), 2);
}

}  // namespace
