#pragma once

#include "register/model/money_sums.h"
#include "register/model/money_text.h"
#include "register/model/transaction.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>

class KLXmlDecoder;
class KLXmlEncoder;
class PRDocument;
struct RegisterSaveInfo;

// A span of years or of array positions: its first element and how many.
struct YearRange {
    int64_t location = 0;
    int64_t length = 0;
};
using PositionRange = YearRange;

// The counted payments and deposits of rows, summed apart: with them the
// running balances of an account can be checked to fit in any order.
struct AmountSpread {
    WideMoney payments = 0;
    WideMoney deposits = 0;

    void add(const PRTransactionList& rows);
    // Whether an account of these rows with the ending balance has every
    // running balance within the largest amount.
    bool fits(WideMoney balance) const;
};

// One of the two accounts of a register: its rows in register order, its
// ending balance and its last bank statement.
class PRAccount {
  public:
    PRAccount() = default;

    const PRTransactionList& transactions() const { return transactions_; }
    PRTransactionList& transactions() { return transactions_; }
    void setTransactions(PRTransactionList transactions) { transactions_ = std::move(transactions); }

    // The balance after all rows, voided rows not counting. Kept, not derived:
    // every amount change moves it, and the running balances follow from it.
    Money balance() const { return balance_; }
    void setBalance(Money balance) { balance_ = balance; }
    Money lastStatementBalance() const { return lastStatementBalance_; }
    void setLastStatementBalance(Money balance) { lastStatementBalance_ = balance; }
    DayIndex lastStatementDate() const { return lastStatementDate_; }
    void setLastStatementDate(DayIndex date) { lastStatementDate_ = date; }

    // Running balances of the rows in the given order, backwards from the
    // ending balance. The positions of rows whose balance changed go into the
    // set when one is given.
    void setBalancesInTransactions(const PRTransactionList& rows, QSet<int64_t>* changedIndexes) const;
    // The running balances of the rows (the whole account, in the order
    // shown) for the ending balance, when every running balance in any order
    // of them stays within the largest amount; false, with nothing changed,
    // when one would not. The check and the walk read the rows once.
    bool setBalancesIfFit(const PRTransactionList& rows, WideMoney balance) const;
    // Adds a change to the ending balance, held to the largest amount.
    void updateBalance(Money change);
    // Whether the balances and every running balance, in any order of the
    // rows, stay within the largest amount.
    bool balancesFit() const;
    // The same for the rows with one more counted amount and another ending
    // balance.
    bool fitsWith(Money extraAmount, WideMoney balance) const;
    // Whether another check of this account has the row's number.
    bool duplicateCheckNumber(const PRTransaction& transaction) const;
    // Finishing a reconciliation: every clear state 1 becomes 2.
    void clearTransactionStates();
    // Cancelling one: every row back to the state it had when it began.
    void resetTransactionStates();
    // Widens the range to the years of the dated rows.
    void updateTransactionRange(YearRange* range) const;
    // Fills this account with copies of the source's leading rows up to and
    // including the year (the source sorted by date, with running balances);
    // the range receives the copied run of the source.
    void copyTransactions(const PRAccount& source, int64_t year, PositionRange* range);
    // Whether any row is one a save writes.
    bool hasSavedTransactions() const;
    // A header of the column titles and one export line per row a save
    // writes; a null string for an account without such rows.
    QString exportText() const;

    void enumerateStrings(RegisterSaveInfo& saveInfo) const;
    // The XML text of an account snapshot, with its type.
    QString archive(bool checking) const;
    void saveToXml(KLXmlEncoder& encoder, const QString& accountType, const RegisterSaveInfo* saveInfo) const;
    // saveToXml in three steps, for rows written in pieces: the account's
    // element up to its open list of rows, the rows from begin up to end, and
    // the closing tags.
    void saveHeadToXml(KLXmlEncoder& encoder, const QString& accountType) const;
    void saveRowsToXml(KLXmlEncoder& encoder, qsizetype begin, qsizetype end,
                       const RegisterSaveInfo* saveInfo) const;
    static void saveTailToXml(KLXmlEncoder& encoder);
    // Reads the children of an account element whose opening tag the decoder
    // has just read, up to its closing tag.
    static std::unique_ptr<PRAccount> initWithXml(KLXmlDecoder& decoder, PRDocument* document);
    // Undo's reader of an account snapshot: null when the text is not one, or
    // is damaged or cut short.
    static std::unique_ptr<PRAccount> fromArchive(const QString& xml, PRDocument* document);

  private:
    // The running balances taken in chunks on several threads; false when
    // one would be held to the largest amount, which only the walk in one
    // piece gives.
    bool setBalancesInChunks(const PRTransactionList& rows, int chunks) const;
    void readTransactions(KLXmlDecoder& decoder, PRDocument* document);

    PRTransactionList transactions_;
    Money balance_ = 0;
    Money lastStatementBalance_ = 0;
    DayIndex lastStatementDate_ = 0;
};
