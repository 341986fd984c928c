/*
 * Counts the characters a reader sees and puts the count into words for messages, adding the
 * UTF-16 length where the two differ.
 */
#include "platform/base/text_length.h"

#include <QLocale>
#include <QTextBoundaryFinder>

qsizetype VisibleCharacterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    // The finder starts at 0 and gives the end of each grapheme cluster, then -1 after the last,
    // so an empty text counts 0.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

QString LengthPhrase(QStringView text) {
    const QLocale locale;
    const qsizetype characters = VisibleCharacterCount(text);
    const bool one = characters == 1;
    const QString seen = locale.toString(qlonglong(characters)) +
                         (one ? QStringLiteral(" character") : QStringLiteral(" characters"));
    if (characters == text.size()) {
        return seen;
    }
    // A single emoji of two units gives "1 character, which counts as 2 (...)".
    return QStringLiteral("%1, which %2 as %3 (emoji and some other characters count as two or more)")
        .arg(seen, one ? QStringLiteral("counts") : QStringLiteral("count"),
             locale.toString(qlonglong(text.size())));
}
