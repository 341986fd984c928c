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
