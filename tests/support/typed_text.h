#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace testing_support {

// Types the text key by key, as QTest::keyClicks does, also the characters
// no key of QTest stands for ("€", "₹", a digit of another script): these
// arrive as a key press carrying the character, as from an input method.
inline void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, units), Qt::NoModifier);
        i += units - 1;
    }
}

}  // namespace testing_support
