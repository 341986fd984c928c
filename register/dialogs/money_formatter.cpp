/*
 * Converts between amounts in whole cents and the text of an amount field, leaving the parsing and
 * writing of money to the shared helpers.
 */
#include "register/dialogs/money_formatter.h"

#include "register/model/money_text.h"

std::optional<QString> PRMoneyFormatter::stringForObjectValue(const QVariant& value) const {
    const Money cents = IntegerValueOf(value).value_or(0);
    return cents == 0 ? QString() : FormatMoney(cents);
}

bool PRMoneyFormatter::getObjectValue(QVariant* value, const QString& string,
                                      QString* errorDescription) const {
    QString reason;
    const Money cents = ParseMoney(string, &reason);
    // Failure is told by the reason and not by the result, because 0 cents is also a proper
    // amount.
    if (!reason.isNull()) {
        return refuse(
            errorDescription,
            QStringLiteral("The number you entered, \"%1\", is not a valid amount: %2.").arg(string, reason));
    }
    if (value) {
        *value = QVariant::fromValue(static_cast<qint64>(cents));
    }
    return true;
}
