#pragma once

#include <QString>
#include <QStringList>

// An alert the register has for the user, as text only: the model says what
// to tell or ask, and the window shows it. No button titles: the single OK of
// a refusal; with titles, a question whose answer is the index of the button
// used, 0 for the first.
struct RegisterAlertText {
    QString message;
    QString moreInfo;
    QStringList buttons;

    bool isQuestion() const { return !buttons.isEmpty(); }
};

// "Invalid amount value." for an amount the user entered that cannot be
// used, with the text as entered and the reason.
RegisterAlertText InvalidAmountAlert(const QString& text, const QString& reason);
// Its reason for an amount that fits but would carry a running balance of an
// account past the largest amount: the amount itself is not too large.
QString BalancesPastLargestReason();

// The reason given for a register file the parser could not read through (cut
// short, or damaged), followed by the parser's own detail.
QString DamagedFileReason(const QString& detail);
