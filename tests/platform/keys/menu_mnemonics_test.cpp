/*
 * Checks how an ampersand marks the shortcut letter of a menu title: reading the mark, placing it,
 * choosing a different letter for each title, and applying this to the items of a menu. The first
 * three tests run tables of cases through functions on strings; the last builds a QMenu and
 * compares its items' texts after marking. Letters are expected in lower case whatever their case
 * in the title, and a null QChar stands for no letter.
 */
#include "platform/keys/menu_mnemonics.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <vector>

namespace {

TEST(MenuMnemonics, TheMarkIsReadAndWrittenAsTheToolkitReadsIt) {
    struct Case {
        const char* text;
        const char* plain;
        char letter;  // 0: none
    };
    // A doubled ampersand is one literal ampersand and a single one marks the letter after it, so
    // "Tax && &Fees" reads as "Tax & Fees" with f. A single one at the end has nothing to mark and
    // is dropped from the plain text.
    const Case cases[] = {
        {"&File", "File", 'f'},           {"Save &As\u2026", "Save As\u2026", 'a'},
        {"Tax && Fees", "Tax & Fees", 0}, {"Tax && &Fees", "Tax & Fees", 'f'},
        {"&&Co &Ltd", "&Co Ltd", 'l'},    {"Plain", "Plain", 0},
        {"Ends &", "Ends ", 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(mnemonics::plainText(text), QString::fromUtf8(c.plain)) << c.text;
        EXPECT_EQ(mnemonics::letterOf(text), c.letter ? QChar(QLatin1Char(c.letter)) : QChar()) << c.text;
    }
}

TEST(MenuMnemonics, TheLetterIsMarkedWhereItBeginsAWordElseWhereItFirstStands) {
    struct Case {
        const char* title;
        char letter;
        const char* marked;
    };
    // Titles here are plain text, so their own ampersands come out doubled even when no letter is
    // marked. In "Don't Try" the t after the apostrophe does not begin a word, so the T of "Try"
    // gets the mark; the wanted E matches the small e of "Preferences".
    const Case cases[] = {
        {"Save As\u2026", 'a', "Save &As\u2026"},
        {"Page Setup\u2026", 'u', "Page Set&up\u2026"},
        {"Preferences\u2026", 'E', "Pr&eferences\u2026"},
        {"Tax & Fees", 'f', "Tax && &Fees"},
        {"Don't Try", 't', "Don't &Try"},
        {"Don’t Try", 't', "Don’t &Try"},
        {"Tax & Fees", 'z', "Tax && Fees"},  // not in the title
        {"Tax & Fees", 0, "Tax && Fees"},
    };
    for (const Case& c : cases) {
        const QChar letter = c.letter ? QChar(QLatin1Char(c.letter)) : QChar();
        EXPECT_EQ(mnemonics::marked(QString::fromUtf8(c.title), letter), QString::fromUtf8(c.marked))
            << c.title;
    }
}

TEST(MenuMnemonics, EachTitleGetsALetterNoOtherHas) {
    struct Case {
        const char* name;
        QStringList titles;
        QString wanted;  // one character per title, " " for none
        QString taken;
        QString letters;  // " " where none is free
    };
    // For "Abc", "Ab", "A1" the first takes a, the second finds a gone and takes b, and the third
    // is left with the digit 1.
    const Case cases[] = {
        {"the desktop's letters", {"File", "Edit", "View", "Window", "Help"}, "     ", "", "fevwh"},
        {"usual letters off the first word",
         {"Save", "Save As\u2026", "Page Setup\u2026", "Cut", "Select All"},
         "     ",
         "",
         "saute"},  // Select All's a is Save As's
        {"a usual letter is kept for a later title", {"Archive", "Save As\u2026"}, "  ", "", "ra"},
        {"the first free letter that begins a word",
         {"Show All", "Sort Now", "Scroll to Selection"},
         "   ",
         "",
         "snt"},
        {"then any free letter or digit", {"Abc", "Ab", "A1"}, "   ", "", "ab1"},
        {"a wanted letter first", {"Undo Paste", "Paste"}, "u ", "", "up"},
        {"a wanted letter the title lacks", {"Show Toolbar"}, "i", "s", "t"},
        {"taken letters are left out", {"Copy", "Cancel"}, "  ", "c", "oa"},
        {"no free letter", {"ab", "ba", "a"}, "   ", "", "ab "},
    };
    for (const Case& c : cases) {
        QList<mnemonics::Wish> wishes;
        for (qsizetype i = 0; i < c.titles.size(); ++i) {
            const QChar wanted = c.wanted.at(i);
            // The string of wanted letters needs one character for each title, as it is indexed by
            // the title's position.
            wishes.append({c.titles.at(i), wanted == QLatin1Char(' ') ? QChar() : wanted});
        }
        QList<QChar> taken(c.taken.begin(), c.taken.end());
        QString letters;
        for (QChar letter : mnemonics::chooseLetters(wishes, taken)) {
            letters.append(letter.isNull() ? QChar(QLatin1Char(' ')) : letter);
        }
        EXPECT_EQ(letters, c.letters) << c.name;
    }
}

TEST(MenuMnemonics, MarkingItemsKeepsTheMarksTheyHave) {
    QMenu menu;
    menu.addAction(QStringLiteral("&Sort Now"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Save"));
    menu.addAction(QStringLiteral("a&&b.note"));
    // "Sort Now" already holds s, so "Save" gets a. That leaves b for the last item, whose text
    // then has three ampersands: two for the literal one and one for the mark. The separator's
    // empty text stays empty.
    mnemonics::markItems(menu.actions());
    QStringList texts;
    for (QAction* item : menu.actions()) {
        texts.append(item->text());
    }
    EXPECT_EQ(texts, QStringList({"&Sort Now", "", "S&ave", "a&&&b.note"}));
}

}  // namespace
