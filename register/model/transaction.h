#pragma once

#include "foundation/dates/day_index.h"
#include "platform/base/platform_types.h"
#include "register/model/money_text.h"
#include "register/model/register_alert_text.h"
#include "register/model/register_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class KLXmlDecoder;
class KLXmlEncoder;
class PRDocument;
struct PRRowTarget;
struct RegisterSaveInfo;
class RegisterFileDates;

// The longest description or memo kept: far beyond what anyone types, and a
// file or paste with longer texts (damage, or made to hang the window) is cut.
inline constexpr qsizetype kMaxTextLength = 4096;

// How a list of transactions is ordered: the sort column, its direction and
// whether entry times break ties of equal dates.
struct TransactionOrder {
    RegisterColumn column = kColumnDate;
    bool ascending = true;
    bool sortWithEntry = false;
};

// What typing into the # cell came to. Refused text changes nothing and
// comes with the alert that tells why.
struct TypeEntry {
    bool changed = false;
    std::optional<RegisterAlertText> alert;
};

// What typing an amount came to: the change of the amount (0 when nothing
// changed), or the alert for text that was refused. A reconciled row's amount
// changes only with the user's consent: until then nothing changes and the
// alert is the question to ask; its first button means consent.
struct AmountEntry {
    Money change = 0;
    std::optional<RegisterAlertText> alert;
};

// Whether the user agreed to change the amount of a reconciled row.
enum class ReconciledChange { Ask, Agreed };

// One row of an account's register: a check, a card or bill payment, a debit,
// a deposit or a transfer. Rows are shared between the account, the shown list
// and the undo selection, and compared by identity there.
class PRTransaction {
  public:
    PRTransaction() = default;

    // A new row with the same values, clear state and modification time; the
    // selected and highlighted marks are not copied.
    std::unique_ptr<PRTransaction> copy() const;

    // Appends one trans element, or nothing for a row not worth saving. With a
    // save info the strings are written as indexes into its tables (the file),
    // without one inline (undo snapshots and the pasteboard).
    void saveToXml(KLXmlEncoder& encoder, const RegisterSaveInfo* saveInfo) const;
    // Reads the children of a trans element whose opening tag the decoder has
    // just read, up to its closing tag. Indexes into the document's string
    // tables are resolved there; a row marked selected joins the document's
    // selection for undo. The document may be null (no tables, no selection).
    static std::shared_ptr<PRTransaction> initWithXml(KLXmlDecoder& decoder, PRDocument* document);
    // The same into a row target (see below).
    static std::shared_ptr<PRTransaction> initWithXml(KLXmlDecoder& decoder, const PRRowTarget& target);

    // Enters the name and memo of a row worth saving into the tables.
    void enumerateStrings(RegisterSaveInfo& saveInfo) const;
    // Whether the row holds anything: a fresh row left empty is never written.
    bool shouldSave() const;

    // The text of a column, or a null string.
    QString displayTextForColumn(RegisterColumn column) const;
    // The row's export line: every column but Balance, tab-separated, "\n".
    void appendExportText(QString& text) const;

    // The # cell was typed: a type letter, a check number, or nullopt for an
    // emptied cell. Changed when the type or number changed.
    TypeEntry setTypeForString(const std::optional<QString>& text);
    // The Payment (payment YES) or Deposit cell was typed.
    AmountEntry setAmountForString(const QString& text, bool payment,
                                   ReconciledChange reconciled = ReconciledChange::Ask);
    // Advances the clear state: 0, 1, 2, 0; with toggle (reconciling) 0 and 1.
    void shiftClearState(bool toggle);
    // Voids (clear state 1) or restores (clear state 0) the row.
    void setVoided(bool voided);
    void updateModificationTime();

    // The order of two rows under the sort of g_sortDocument.
    KLOrdering compare(const PRTransaction& other) const;
    KLOrdering compare(const PRTransaction& other, const TransactionOrder& order) const;

    TransactionType type() const { return type_; }
    void setType(TransactionType type) { type_ = type; }
    DayIndex date() const { return date_; }
    void setDate(DayIndex date) { date_ = date; }
    uint64_t entryTime() const { return entryTime_; }
    void setEntryTime(uint64_t time) { entryTime_ = time; }
    uint64_t modificationTime() const { return modificationTime_; }
    void setModificationTime(uint64_t time) { modificationTime_ = time; }
    Money amount() const { return amount_; }
    void setAmount(Money amount) { amount_ = amount; }
    Money balance() const { return balance_; }
    void setBalance(Money balance) { balance_ = balance; }
    uint64_t checkNumber() const { return checkNumber_; }
    void setCheckNumber(uint64_t number) { checkNumber_ = number; }
    const std::optional<QString>& name() const { return name_; }
    void setName(const std::optional<QString>& name) { name_ = name; }
    const std::optional<QString>& memo() const { return memo_; }
    void setMemo(const std::optional<QString>& memo) { memo_ = memo; }
    ClearState clearState() const { return clearState_; }
    void setClearState(ClearState state) { clearState_ = state; }
    ClearState originalClearState() const { return originalClearState_; }
    void setOriginalClearState(ClearState state) { originalClearState_ = state; }
    bool tax() const { return tax_; }
    void setTax(bool tax) { tax_ = tax; }
    bool voided() const { return voided_; }
    bool duplicate() const { return duplicate_; }
    void setDuplicate(bool duplicate) { duplicate_ = duplicate; }
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  private:
    void readChild(KLXmlDecoder& decoder, const PRRowTarget& target,
                   const std::shared_ptr<PRTransaction>& self);
    TypeEntry setTypeForNumber(const QString& digits);

    // What the running balances and their checks read of every row comes
    // first, in one cache line: those walks pass over all rows at each edit.
    Money amount_ = 0;
    Money balance_ = 0;
    bool voided_ = false;
    bool tax_ = false;
    bool duplicate_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    TransactionType type_ = 0;
    DayIndex date_ = 0;
    ClearState clearState_ = kNotCleared;
    ClearState originalClearState_ = kNotCleared;
    uint64_t entryTime_ = 0;
    uint64_t modificationTime_ = 0;
    uint64_t checkNumber_ = 0;
    std::optional<QString> name_;
    std::optional<QString> memo_;
};

using PRTransactionRef = std::shared_ptr<PRTransaction>;
using PRTransactionList = QList<PRTransactionRef>;

// Where rows read from a text resolve their string indexes and leave their
// selection marks: a document's tables and selection for undo, or those of
// one part of a file read on its own thread. Null members: no tables (no
// index is resolved), no selection.
struct PRRowTarget {
    const QStringList* names = nullptr;
    const QStringList* memos = nullptr;
    PRTransactionList* selection = nullptr;
    // Set when a row refers to a string the tables do not hold.
    bool* damaged = nullptr;
    // The order the text's dates are read in; none: the locale's, without
    // the checks of a file.
    RegisterFileDates* dates = nullptr;

    // The entry of the table; none, with the damage noted, outside it.
    std::optional<QString> stringAt(const QStringList& table, int64_t index) const {
        if (index < 0 || index >= table.size()) {
            *damaged = true;
            return std::nullopt;
        }
        return table[qsizetype(index)];
    }
};

// The document being sorted; set only for the duration of one sort.
extern const PRDocument* g_sortDocument;

// The order of two rows in one column alone (a above 11 gives Same).
KLOrdering CompareTransactions(const PRTransaction& a, const PRTransaction& b, RegisterColumn column);
// Amounts in deposit order (deposits by size, then payments) or payment order
// (payments from the smallest, then deposits); 0 after any other amount.
KLOrdering CompareAmounts(int64_t x, int64_t y, bool depositOrder);
// Descriptions and memos: missing texts after any text, otherwise ignoring case.
KLOrdering CompareTexts(const std::optional<QString>& a, const std::optional<QString>& b);
KLOrdering NameOrder(const PRTransaction& a, const PRTransaction& b);
KLOrdering MemoOrder(const PRTransaction& a, const PRTransaction& b);
// The names of two types in g_typeNames.
KLOrdering TypeNameOrder(const PRTransaction& a, const PRTransaction& b);

// Sorts the rows stably in the order of compare().
void SortTransactionList(PRTransactionList& rows, const TransactionOrder& order);
