#pragma once

#include "register/model/account.h"
#include "register/model/money_text.h"
#include "register/model/transaction.h"

#include <QString>

class PRDocument;

// The register pasteboard: copied transactions as XML under this type, and as
// tab-separated text lines for other applications.
inline constexpr const char kTransactionsPasteboardType[] = "hmpennyroll.transactions";
// The most XML a paste takes from another program: more than a copy of a
// million rows.
inline constexpr qsizetype kMaximumPasteboardBytes = qsizetype(1) << 30;

// The XML declaration and a transactions element with one inline trans per
// row worth saving, in the given order.
QString TransactionsPasteboardXml(const PRTransactionList& transactions);
// One export line per transaction, without a header.
QString TransactionsPasteboardText(const PRTransactionList& transactions);

// What pasting reads: the transactions worth saving, never cleared (clear
// state 0), and the sum of the amounts of those not voided.
struct PastedTransactions {
    PRTransactionList transactions;
    Money sum = 0;
    // Why the rows were refused (a value beyond what the register holds, or
    // damage); null when they were read.
    QString refusal;
};

// Reads pasteboard XML; nothing for a text that is not XML or whose root is not
// a transactions element, nothing with the refusal for damaged rows.
PastedTransactions ReadPastedTransactions(const QString& xml, PRDocument* document);

// The refusal of pasting the rows into the account: null when its balances
// and every running balance stay within the largest amount.
QString PasteRefusal(const PRAccount& account, const PastedTransactions& pasted);
