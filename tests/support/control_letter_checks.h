#pragma once

// Checks of the letters that Alt presses in a window: every control that
// takes the focus has one, by its own text (buttons, check boxes, radio
// buttons) or by the label that names it as its buddy, and no two share one.

#include "platform/keys/menu_mnemonics.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace testing_support {

// A control of its own, not the editor inside a pop-up or a spin box.
inline bool IsControl(const QWidget* widget) {
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget)) {
        return true;
    }
    const QWidget* parent = widget->parentWidget();
    return qobject_cast<const QLineEdit*>(widget) && !qobject_cast<const QComboBox*>(parent) &&
           !qobject_cast<const QAbstractSpinBox*>(parent);
}

// The faults of the controls shown inside scope; taken holds the texts of
// what else in the window has a letter (the menu bar's titles), following the
// controls that one label names with the first of them and Tab reaches after it.
inline QStringList ControlLetterFaults(const QWidget* scope, const QStringList& taken = {},
                                       const QList<const QWidget*>& following = {}) {
    QStringList faults;
    QHash<QChar, QString> owners;
    const auto claim = [&](const QString& text) {
        const QChar letter = mnemonics::letterOf(text);
        if (letter.isNull()) {
            return false;
        }
        if (owners.contains(letter)) {
            faults.append(QStringLiteral("\"%1\" and \"%2\" share %3").arg(owners[letter], text, letter));
        } else {
            owners.insert(letter, text);
        }
        return true;
    };
    for (const QString& text : taken) {
        claim(text);
    }
    QHash<const QWidget*, QString> buddies;
    for (const QLabel* label : scope->findChildren<QLabel*>()) {
        if (label->buddy() && label->isVisibleTo(scope->window())) {
            buddies.insert(label->buddy(), label->text());
            claim(label->text());
        }
    }
    for (const QWidget* control : scope->findChildren<QWidget*>()) {
        if (!IsControl(control) || !(control->focusPolicy() & Qt::TabFocus) ||
            !control->isVisibleTo(scope->window()) || following.contains(control)) {
            continue;
        }
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        const bool own = button && !button->text().isEmpty() && claim(button->text());
        if (!own && !buddies.contains(control)) {
            const QString name = button && !button->text().isEmpty() ? button->text()
                                 : !control->accessibleName().isEmpty()
                                     ? control->accessibleName()
                                     : QString::fromLatin1(control->metaObject()->className());
            faults.append(QStringLiteral("\"%1\" has no letter").arg(name));
        }
    }
    return faults;
}

inline testing::AssertionResult EveryControlHasALetterOfItsOwn(const QWidget* scope,
                                                               const QStringList& taken = {},
                                                               const QList<const QWidget*>& following = {}) {
    const QStringList faults = ControlLetterFaults(scope, taken, following);
    if (faults.isEmpty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << faults.join(QStringLiteral("; ")).toStdString();
}

}  // namespace testing_support
