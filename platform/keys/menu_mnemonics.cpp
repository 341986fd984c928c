/*
 * Chooses the mnemonic letters of menu items and writes them into their texts with the "&" mark.
 * markItems reads the letters already in place, strips the other texts to plain titles, has
 * chooseLetters pick a free letter for each and puts the mark in with marked. The chosen letter is
 * stored on the item, so that it is wished for again when the title changes. Letters are compared
 * in lower case throughout, and no two items of one call are newly given the same one.
 */
#include "platform/keys/menu_mnemonics.h"

#include <QAction>
#include <QHash>
#include <QSet>

#include <utility>

namespace mnemonics {
namespace {

constexpr QChar kMark = QLatin1Char('&');
// The letter an item was last given, kept for its next title.
constexpr char kLetterProperty[] = "kl.mnemonic";

// The letters GNOME and KDE programs give their common menu items and buttons.
const QHash<QString, QChar>& UsualLetters() {
    // Keyed by the title as Bare leaves it, in exactly this case: "Save As…" is looked up as "Save
    // As". Several titles share a letter, and where they meet in one menu chooseLetters gives it
    // to the first.
    static const QHash<QString, QChar> letters = [] {
        const std::pair<const char*, char> table[] = {
            {"File", 'f'},
            {"Edit", 'e'},
            {"View", 'v'},
            {"Go", 'g'},
            {"Window", 'w'},
            {"Help", 'h'},
            {"New", 'n'},
            {"New Tab", 't'},
            {"New Window", 'w'},
            {"Open", 'o'},
            {"Open Recent", 'r'},
            {"Close", 'c'},
            {"Save", 's'},
            {"Save As", 'a'},
            {"Save a Copy", 'y'},
            {"Revert", 'v'},
            {"Revert to Saved", 'v'},
            {"Export", 'e'},
            {"Import", 'i'},
            {"Page Setup", 'u'},
            {"Print", 'p'},
            {"Quit", 'q'},
            {"Undo", 'u'},
            {"Redo", 'r'},
            {"Cut", 't'},
            {"Copy", 'c'},
            {"Paste", 'p'},
            {"Delete", 'd'},
            {"Select All", 'a'},
            {"Find", 'f'},
            {"Find Next", 'n'},
            {"Find Previous", 'v'},
            {"Replace", 'r'},
            {"Preferences", 'e'},
            {"Zoom In", 'i'},
            {"Zoom Out", 'o'},
            {"Back", 'b'},
            {"Forward", 'f'},
            {"OK", 'o'},
            {"Cancel", 'c'},
            {"Yes", 'y'},
            {"No", 'n'},
        };
        QHash<QString, QChar> byTitle;
        for (const auto& [title, letter] : table) {
            byTitle.insert(QString::fromLatin1(title), QLatin1Char(letter));
        }
        return byTitle;
    }();
    return letters;
}

// The title without the "…" of a command that asks for more.
QString Bare(QString title) {
    title = title.trimmed();
    if (title.endsWith(QChar(0x2026))) {
        title.chop(1);
    } else if (title.endsWith(QStringLiteral("..."))) {
        title.chop(3);
    }
    return title.trimmed();
}

bool CanBeMnemonic(QChar c) {
    return c.isLetterOrNumber();
}

// An apostrophe stands inside a word ("Don't").
bool BeginsWord(const QString& title, qsizetype i) {
    if (i == 0) {
        return true;
    }
    const QChar before = title.at(i - 1);
    return !before.isLetterOrNumber() && before != QLatin1Char('\'') && before != QChar(0x2019);
}

// Where the mark of the letter goes; -1 when the title lacks it.
qsizetype PlaceOf(const QString& title, QChar letter) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < title.size(); ++i) {
        // The letter has to come in lower case, as both callers pass it.
        if (!CanBeMnemonic(title.at(i)) || title.at(i).toLower() != letter) {
            continue;
        }
        // The start of a word wins over an earlier place inside one: for 'a' in "Save As", index 1
        // is remembered but 5 is returned.
        if (BeginsWord(title, i)) {
            return i;
        }
        if (first < 0) {
            first = i;
        }
    }
    return first;
}

}  // namespace

// Reverses marked: "&Save && Quit" becomes "Save & Quit". A single mark at the very end has
// nothing to mark and is dropped.
QString plainText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == kMark) {
            if (i + 1 >= text.size()) {
                break;
            }
            ++i;
        }
        plain.append(text.at(i));
    }
    return plain;
}

QChar letterOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != kMark) {
            continue;
        }
        if (text.at(i + 1) != kMark) {
            return text.at(i + 1).toLower();
        }
        // Steps over the second half of a doubled "&&", which would otherwise count as a mark for
        // the character after it.
        ++i;
    }
    return {};
}

QString marked(const QString& title, QChar letter) {
    const qsizetype place = letter.isNull() ? -1 : PlaceOf(title, letter.toLower());
    QString text;
    text.reserve(title.size() + 4);
    for (qsizetype i = 0; i < title.size(); ++i) {
        // Marking 'd' in "R&D" gives "R&&&D": the doubled "&" shown as itself, then the mark
        // before the D.
        if (i == place || title.at(i) == kMark) {
            text.append(kMark);
        }
        text.append(title.at(i));
    }
    return text;
}

// Claims letters in falling order of preference: the wished one, the usual one, the start of a
// word, then any character of the title. The first two rounds cover all titles before the next
// begins, so a later item's wish beats an earlier item's fallback. With no wishes, "Copy" and
// "Close" get 'c' and 'l'. A title with no free letter keeps a null one.
QList<QChar> chooseLetters(const QList<Wish>& titles, const QList<QChar>& taken) {
    QSet<QChar> used;
    for (QChar letter : taken) {
        used.insert(letter.toLower());
    }
    QList<QChar> letters(titles.size());
    const auto claim = [&](qsizetype index, QChar letter) {
        letter = letter.toLower();
        // PlaceOf also turns down spaces and punctuation, so the loops below may offer any
        // character.
        if (letter.isNull() || used.contains(letter) || PlaceOf(titles[index].title, letter) < 0) {
            return false;
        }
        letters[index] = letter;
        used.insert(letter);
        return true;
    };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        claim(i, titles[i].letter);
    }
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (letters[i].isNull()) {
            // An unknown title yields a null letter, which claim refuses.
            claim(i, UsualLetters().value(Bare(titles[i].title)));
        }
    }
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString& title = titles[i].title;
        for (qsizetype c = 0; letters[i].isNull() && c < title.size(); ++c) {
            if (BeginsWord(title, c)) {
                claim(i, title.at(c));
            }
        }
        for (qsizetype c = 0; letters[i].isNull() && c < title.size(); ++c) {
            claim(i, title.at(c));
        }
    }
    return letters;
}

void markItems(const QList<QAction*>& items) {
    QList<QChar> taken;
    QList<QAction*> unmarked;
    QList<Wish> wishes;
    for (QAction* item : items) {
        if (item->isSeparator() || item->text().isEmpty()) {
            continue;
        }
        const QChar letter = letterOf(item->text());
        // An item that has a mark keeps it and blocks its letter for the others, so a second call
        // on the same menu changes nothing for it.
        if (!letter.isNull()) {
            taken.append(letter);
            continue;
        }
        const QString before = item->property(kLetterProperty).toString();
        unmarked.append(item);
        // The title is made plain first because marked doubles each "&" again; otherwise "&&"
        // would grow with every call.
        wishes.append({plainText(item->text()), before.isEmpty() ? QChar() : before.at(0)});
    }
    const QList<QChar> letters = chooseLetters(wishes, taken);
    for (qsizetype i = 0; i < unmarked.size(); ++i) {
        unmarked[i]->setText(marked(wishes[i].title, letters[i]));
        // An item left without a letter keeps its stored one, which it may get back under a later
        // title.
        if (!letters[i].isNull()) {
            unmarked[i]->setProperty(kLetterProperty, QString(letters[i]));
        }
    }
}

}  // namespace mnemonics
