/*
 * Holds the names of transaction types and columns, and the clock for the rows' time stamps. Both
 * tables are indexed by the enum values, so their entries must stay in enum order.
 */
#include "register/model/register_types.h"

#include "foundation/dates/app_calendar.h"

#include <QDateTime>

std::array<std::optional<QString>, kTypeCount> g_typeNames = {
    QStringLiteral("amex"),
    QStringLiteral("billpay"),
    QStringLiteral("credit"),
    QStringLiteral("discover"),
    QStringLiteral("master"),
    QStringLiteral("transfer"),
    QStringLiteral("visa"),
    std::nullopt,
    std::nullopt,
    std::nullopt,
    std::nullopt,
    QStringLiteral(""),
    QStringLiteral("check"),
    QStringLiteral("debit"),
    QStringLiteral("deposit"),
};

// Names {"Gas", "", "Rent"} give slot 7 "gas" and slot 9 "rent", and leave 8 and 10 without a
// name. Lower case is needed because typed letters are lowered before they are compared.
void SetCustomTypeNames(const QList<QString>& names) {
    for (TransactionType slot = kTypeFirstCustom; slot <= kTypeLastCustom; ++slot) {
        const qsizetype i = slot - kTypeFirstCustom;
        if (i < names.size() && !names[i].isEmpty()) {
            g_typeNames[slot] = names[i].toLower();
        } else {
            // Drops a name left by an earlier call.
            g_typeNames[slot] = std::nullopt;
        }
    }
}

const std::array<QString, kColumnCount> g_columNames = {
    QStringLiteral("Entry date"), QStringLiteral("Change date"), QStringLiteral("Date"),
    QStringLiteral("#"),          QStringLiteral("Description"), QStringLiteral("Cleared"),
    QStringLiteral("Payment"),    QStringLiteral("Deposit"),     QStringLiteral("Balance"),
    QStringLiteral("Tax"),        QStringLiteral("Void"),        QStringLiteral("Memo"),
};

uint64_t CurrentTimeStamp() {
    return static_cast<uint64_t>(QDateTime::currentSecsSinceEpoch() - kReferenceDateOffset);
}
