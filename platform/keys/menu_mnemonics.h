#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QAction;

// Mnemonics: the underlined letter of a menu title, a menu item or a button
// that Alt with the letter chooses (in an open menu the letter alone). A text
// marks its letter with "&" before it, as the toolkit reads it, and writes a
// "&" of its own as "&&". Letters are compared in lower case.
namespace mnemonics {

// The text as the user reads it: without its mark, "&&" as "&".
QString plainText(const QString& text);
// The letter the text marks, in lower case; null when it marks none.
QChar letterOf(const QString& text);
// The plain title with the letter marked where it begins a word, else where
// it first stands; without a mark when the title lacks the letter.
QString marked(const QString& title, QChar letter);

// A title with the letter its caller wants for it (null: no wish).
struct Wish {
    QString title;
    QChar letter;
};

// One letter for each title, none twice and none of taken: the wanted one,
// else the desktop's usual letter for the title (File F, Save As A, Cut T,
// Select All A, Page Setup U, Cancel C ...), else the first free letter that
// begins one of its words, else its first free letter or digit; null for a
// title with no free letter. Wanted and usual letters are given out before
// the others, so that a title earlier in the list cannot take them.
QList<QChar> chooseLetters(const QList<Wish>& titles, const QList<QChar>& taken = {});

// Marks every item of one menu or menu bar that shows no mark yet, keeping the
// marks of the others; an item that is given a new title keeps its letter
// when the new title holds it.
void markItems(const QList<QAction*>& items);

}  // namespace mnemonics
