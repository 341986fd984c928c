#pragma once

#include "foundation/dates/day_index.h"
#include "register/model/money_text.h"
#include "register/model/register_types.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class PRDocument;
class PRTransaction;
using PRTransactionList = QList<std::shared_ptr<PRTransaction>>;

// What the user asks the register to find. One instance serves the whole
// application, so the find dialog shows the last criteria again.
class PRFindCriteria {
  public:
    static constexpr uint8_t kAnyMark = 23;

    static PRFindCriteria& sharedInstance();

    // Every criterion back to "any"; the date and amount options and the
    // search scope keep their values.
    void reset();
    // Whether any criterion is set (the options and the scope alone are none).
    bool haveCriteria() const;
    // Whether the row matches. In text-only mode only the texts count: the
    // description in the name or the memo text in the memo.
    bool matchesTransaction(const PRTransaction& transaction, const PRDocument* document,
                            bool textOnly) const;
    // The rows that match, in their order. Each text shared by many rows
    // is searched once.
    PRTransactionList matchingTransactions(const PRTransactionList& rows, const PRDocument* document,
                                           bool textOnly) const;
    // The pattern occurs in the text, ignoring case; NO without a text.
    static bool string(const QString& pattern, const std::optional<QString>& text);

    int32_t dateOption() const { return dateOption_; }
    void setDateOption(int32_t option) { dateOption_ = option; }
    DayIndex firstDate() const { return firstDate_; }
    void setFirstDate(DayIndex date) { firstDate_ = date; }
    DayIndex lastDate() const { return lastDate_; }
    void setLastDate(DayIndex date) { lastDate_ = date; }
    int32_t amountOption() const { return amountOption_; }
    void setAmountOption(int32_t option) { amountOption_ = option; }
    Money firstAmount() const { return firstAmount_; }
    void setFirstAmount(Money amount) { firstAmount_ = amount; }
    Money lastAmount() const { return lastAmount_; }
    void setLastAmount(Money amount) { lastAmount_ = amount; }
    TransactionType transType() const { return transType_; }
    void setTransType(TransactionType type) { transType_ = type; }
    ClearState clearState() const { return clearState_; }
    void setClearState(ClearState state) { clearState_ = state; }
    uint64_t checkNumber() const { return checkNumber_; }
    void setCheckNumber(uint64_t number) { checkNumber_ = number; }
    uint8_t taxOption() const { return taxOption_; }
    void setTaxOption(uint8_t option) { taxOption_ = option; }
    uint8_t highlightOption() const { return highlightOption_; }
    void setHighlightOption(uint8_t option) { highlightOption_ = option; }
    bool voided() const { return voided_; }
    void setVoided(bool voided) { voided_ = voided; }
    bool duplicateChecks() const { return duplicateChecks_; }
    void setDuplicateChecks(bool duplicates) { duplicateChecks_ = duplicates; }
    bool searchCurrentOnly() const { return searchCurrentOnly_; }
    void setSearchCurrentOnly(bool currentOnly) { searchCurrentOnly_ = currentOnly; }
    const std::optional<QString>& description() const { return description_; }
    void setDescription(const std::optional<QString>& text) { description_ = text; }
    const std::optional<QString>& memo() const { return memo_; }
    void setMemo(const std::optional<QString>& text) { memo_ = text; }

    // A fresh set of criteria, as reset leaves them with the options at 0.
    PRFindCriteria() { reset(); }

  private:
    class TextTest;
    bool matches(const PRTransaction& transaction, bool textOnly, TextTest& names, TextTest& memos) const;
    bool matchesDate(const PRTransaction& transaction) const;
    bool matchesAmount(const PRTransaction& transaction) const;
    bool matchesMarks(const PRTransaction& transaction) const;

    int32_t dateOption_ = 0;
    DayIndex firstDate_ = 0;
    DayIndex lastDate_ = 0;
    int32_t amountOption_ = 0;
    Money firstAmount_ = 0;
    Money lastAmount_ = 0;
    TransactionType transType_ = kTypeAny;
    ClearState clearState_ = 3;
    uint64_t checkNumber_ = 0;
    uint8_t taxOption_ = kAnyMark;
    uint8_t highlightOption_ = kAnyMark;
    bool voided_ = false;
    bool duplicateChecks_ = false;
    bool searchCurrentOnly_ = false;
    std::optional<QString> description_;
    std::optional<QString> memo_;
};
