/*
 * Builds the wording of the register's alerts and of the reasons that go into them. The reasons
 * for amounts are fragments without a capital or full stop, because InvalidAmountAlert() sets them
 * after a colon and ends the sentence itself.
 */
#include "register/model/register_alert_text.h"

#include "foundation/formatting/format_string.h"
#include "platform/base/text_length.h"
#include "register/model/money_text.h"

#include <QLocale>

RegisterAlertText InvalidAmountAlert(const QString& text, const QString& reason) {
    // The empty button list makes isQuestion() false, so the alert is a plain refusal.
    return {QStringLiteral("Invalid amount value."),
            FormatString(u"The amount you entered, %@, can't be used: %@.", {text, reason}),
            {}};
}

QString BalancesPastLargestReason() {
    return QStringLiteral("the balances of an account would grow larger than any amount can be");
}

QString NegativeAmountReason() {
    return QStringLiteral("value is negative");
}

QString TransferBelowOneCentReason() {
    return FormatString(u"a transfer moves at least %@", {FormatMoney(1)});
}

RegisterAlertText TextTooLongAlert(const QString& what, const QString& text, qsizetype limit) {
    // The arguments fill the placeholders in order, so the kind of text is passed twice.
    return {FormatString(u"The %@ is too long.", {what}),
            FormatString(u"The %@ you entered has %@, more than the %@ a %@ can hold. Please shorten it.",
                         {what, LengthPhrase(text), QLocale().toString(qlonglong(limit)), what}),
            {}};
}

QString DamagedFileReason(const QString& detail) {
    QString reason = QStringLiteral("The file is incomplete or damaged.");
    // The check also guards front(), which needs at least one character.
    if (!detail.isEmpty()) {
        reason += u' ' + detail.front().toUpper() + detail.sliced(1);
    }
    return reason;
}
