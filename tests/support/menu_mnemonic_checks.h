#pragma once

// Checks of the letters that open a window's menus and choose their items
// from the keyboard, for every window built on the menu bar factory.

#include "platform/keys/menu_mnemonics.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <vector>

namespace testing_support {

// The entries of one menu (or bar) that have no letter or share one.
inline QStringList EntriesWithoutALetterOfTheirOwn(const QList<QAction*>& entries) {
    QStringList faults;
    QHash<QChar, QString> owners;
    for (const QAction* entry : entries) {
        if (entry->isSeparator()) {
            continue;
        }
        const QChar letter = mnemonics::letterOf(entry->text());
        if (letter.isNull()) {
            faults.append(QStringLiteral("\"%1\" has no letter").arg(entry->text()));
        } else if (owners.contains(letter)) {
            faults.append(
                QStringLiteral("\"%1\" and \"%2\" share %3").arg(owners[letter], entry->text(), letter));
        } else {
            owners.insert(letter, entry->text());
        }
    }
    return faults;
}

// Every menu and submenu, filled and validated as when it opens, and the bar
// itself: each entry has a letter no other entry of its menu has.
inline void CheckMenuLetters(QMenu* menu, QStringList* faults) {
    Q_EMIT menu->aboutToShow();
    for (const QString& fault : EntriesWithoutALetterOfTheirOwn(menu->actions())) {
        faults->append(mnemonics::plainText(menu->title()) + QStringLiteral(": ") + fault);
    }
    for (QAction* entry : menu->actions()) {
        if (entry->menu()) {
            CheckMenuLetters(entry->menu(), faults);
        }
    }
}

inline testing::AssertionResult EveryEntryHasALetterOfItsOwn(QMenuBar* bar) {
    QStringList faults = EntriesWithoutALetterOfTheirOwn(bar->actions());
    for (QAction* title : bar->actions()) {
        if (title->menu()) {
            CheckMenuLetters(title->menu(), &faults);
        }
    }
    if (faults.isEmpty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << faults.join(QStringLiteral("; ")).toStdString();
}

// The menu open now, or null.
inline QMenu* OpenMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Gives the window back its activation once a menu has closed: the
// offscreen platform leaves it with the menu, where a window system gives it
// back.
inline void ActivateAfterMenu(QWidget* window) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000))
        << "the window did not become active again";
}

// Closes the open menus as the user does, with Escape.
inline void CloseMenus(QWidget* window) {
    for (int i = 0; i < 5 && OpenMenu(); ++i) {
        QTest::keyClick(OpenMenu(), Qt::Key_Escape);
    }
    ActivateAfterMenu(window);
}

// Presses the key where the user's focus is and waits for the menu to be
// the one open.
inline testing::AssertionResult KeyOpensMenu(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers,
                                             const QString& menuName) {
    QTest::keyClick(focus, key, modifiers);
    if (QTest::qWaitFor([&] { return OpenMenu() && OpenMenu()->objectName() == menuName; }, 5000)) {
        return testing::AssertionSuccess() << "open";
    }
    return testing::AssertionFailure()
           << "open: " << (OpenMenu() ? OpenMenu()->objectName().toStdString() : "nothing");
}

// F10 where the focus is opens the first menu; F10 in it closes it again.
inline testing::AssertionResult F10OpensTheFirstMenuAndClosesIt(QWidget* focus, const QString& firstMenu) {
    testing::AssertionResult opened = KeyOpensMenu(focus, Qt::Key_F10, Qt::NoModifier, firstMenu);
    if (!opened) {
        return opened;
    }
    QTest::keyClick(OpenMenu(), Qt::Key_F10);
    if (!QTest::qWaitFor([] { return OpenMenu() == nullptr; }, 5000)) {
        return testing::AssertionFailure() << "F10 left the menu open";
    }
    return testing::AssertionSuccess();
}

// Alt with a menu's letter, then an item's letter, and what shows that the
// item did its command.
struct LetterUse {
    Qt::Key menuKey;
    const char* menuName;
    Qt::Key itemKey;
    std::function<bool()> done;
};

// Each use from the focus the function gives, in order.
inline void ExpectLettersChooseItems(QWidget* window, const std::function<QWidget*()>& focus,
                                     const std::vector<LetterUse>& uses) {
    for (const LetterUse& use : uses) {
        QWidget* target = focus();
        ASSERT_TRUE(KeyOpensMenu(target, use.menuKey, Qt::AltModifier, QString::fromLatin1(use.menuName)));
        QTest::keyClick(OpenMenu(), use.itemKey);
        ActivateAfterMenu(window);
        EXPECT_TRUE(QTest::qWaitFor(use.done, 5000)) << use.menuName << " " << use.itemKey;
        EXPECT_EQ(OpenMenu(), nullptr);
    }
}

}  // namespace testing_support
