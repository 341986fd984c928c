#include "register/model/register_alert_text.h"

#include "foundation/formatting/format_string.h"

RegisterAlertText InvalidAmountAlert(const QString& text, const QString& reason) {
    return {QStringLiteral("Invalid amount value."),
            FormatString(u"The amount you entered, %@, can't be used: %@.", {text, reason}),
            {}};
}

QString BalancesPastLargestReason() {
    return QStringLiteral("the balances of an account would grow larger than any amount can be");
}

QString DamagedFileReason(const QString& detail) {
    QString reason = QStringLiteral("The file is incomplete or damaged.");
    if (!detail.isEmpty()) {
        reason += u' ' + detail.front().toUpper() + detail.sliced(1);
    }
    return reason;
}
