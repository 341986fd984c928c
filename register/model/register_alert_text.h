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

// Values handed over together (a dialog's) of which one is refused: the alert
// that tells why, and which value it is (its place among them, 0 first).
struct ValueRefusal {
    RegisterAlertText alert;
    int value = 0;
};

// "Invalid amount value." for an amount the user entered that cannot be
// used, with the text as entered and the reason.
RegisterAlertText InvalidAmountAlert(const QString& text, const QString& reason);
// Its reason for an amount that fits but would carry a running balance of an
// account past the largest amount: the amount itself is not too large.
QString BalancesPastLargestReason();
// Its reason for an amount below zero where only a positive one can be used.
QString NegativeAmountReason();
// Its reason for a transfer of less than one cent.
QString TransferBelowOneCentReason();

// The alert for a description or memo (what) longer than the register keeps
// (limit UTF-16 units, which a register file reads back whole, here and in
// every earlier version): the text is refused, never cut. The text's length
// is told in the characters the user sees, and in the units they count as
// where some take more than one.
RegisterAlertText TextTooLongAlert(const QString& what, const QString& text, qsizetype limit);

// The reason given for a register file the parser could not read through (cut
// short, or damaged), followed by the parser's own detail.
QString DamagedFileReason(const QString& detail);
