/*
 * Turns text typed into a register row into its fields, and the fields back into cell and export
 * text. The setters for typed text test everything first and touch the row only once the input is
 * accepted; a refusal comes back as an alert. Accepted changes stamp the modification time. An
 * amount entry also returns the difference, because the row's own balance is not adjusted here.
 */
#include "register/model/transaction.h"

#include "foundation/dates/time_stamp.h"
#include "foundation/formatting/format_string.h"
#include "foundation/strings/char_types.h"
#include "foundation/strings/foreign_digits.h"
#include "register/model/money_sums.h"

#include <limits>

namespace {

// Digits only; the empty string counts as a number too.
bool IsAllDigits(const QString& text) {
    for (QChar c : text) {
        // Compares with the ASCII digits on purpose: CheckNumberOf() subtracts u'0' and would get
        // wrong values from other scripts' digits.
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// The number of a digit string; nullopt when it does not fit in 63 bits.
std::optional<int64_t> CheckNumberOf(const QString& digits) {
    int64_t number = 0;
    for (QChar c : digits) {
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so the product cannot overflow. After 922337203685477580 a
        // digit 7 still fits and gives the maximum; for a digit 8 the bound drops to
        // 922337203685477579 and the number is refused.
        if (number > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

// The first slot 0 to 10 whose name begins with the letter, or kTypeCount.
TransactionType TypeForLetter(QChar letter) {
    const QChar lower = letter.toLower();
    // The lowest slot wins, so a custom name beginning with "d" is not reached by its letter:
    // "discover" in slot 3 matches first. Blank, check, debit and deposit lie beyond the loop.
    for (TransactionType slot = 0; slot <= kTypeLastCustom; ++slot) {
        const std::optional<QString>& name = g_typeNames[slot];
        if (name && !name->isEmpty() && name->front() == lower) {
            return slot;
        }
    }
    return kTypeCount;
}

// What a text that names no type is told: a number typed in an input
// method's full-width mode or in another script's digits is no type's letter.
RegisterAlertText InvalidTypeAlert(const QString& text) {
    const QString digits = ForeignDigitsName(text);
    if (!digits.isNull()) {
        return {QStringLiteral("Invalid check number."),
                FormatString(u"Use a positive number for the check, in the digits 0 to 9: %@ are not read.",
                             {digits}),
                {}};
    }
    return {
        QStringLiteral("Invalid transaction type."),
        QStringLiteral("Use a[mex], b[illpay], c[redit], d[iscover], m[aster], t[ransfer], v[isa], blank or "
                       "a number.\n\nIf you've defined custom types, those are also valid."),
        {}};
}

// A tab or a line break typed or pasted into a description or memo would
// split its row or line for whatever reads the text; it stands as a space.
void AppendExportField(QString& text, const QString& field) {
    // Only the appended part is scanned; the tabs and line ends already in the text are separators
    // and must stay.
    const qsizetype start = text.size();
    text += field;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\t' || IsLineBreak(u)) {
            text[i] = u' ';
        }
    }
}

}  // namespace

std::unique_ptr<PRTransaction> PRTransaction::copy() const {
    auto copy = std::make_unique<PRTransaction>(*this);
    copy->selected_ = false;
    copy->highlighted_ = false;
    return copy;
}

// A name or memo counts by being present, even if its string is empty. Type and date alone do not
// make a row worth saving.
bool PRTransaction::shouldSave() const {
    // A nameless row keeps its original clear state: clearing it here would
    // let a cancelled reconciliation unreconcile the row. A number is only
    // written for a check, so only a check's number makes a row worth it.
    return amount_ != 0 || tax_ || voided_ || clearState_ != kNotCleared ||
           (type_ == kTypeCheck && checkNumber_ != 0) || name_ || memo_;
}

QString PRTransaction::displayTextForColumn(RegisterColumn column) const {
    switch (column) {
        case kColumnEntryDate:
            return FormatTimeForApp(double(entryTime_));
        case kColumnChangeDate:
            return FormatTimeForApp(double(modificationTime_));
        case kColumnDate:
            return FormatDayIndex(date_, true);
        case kColumnNumber:
            if (type_ == kTypeCheck) {
                QString number = QString::number(checkNumber_);
                // A star after the number marks a duplicate.
                return duplicate_ ? number + QChar(0x2605) : number;
            }
            if (type_ >= 0 && type_ <= kTypeLastCustom) {
                if (const std::optional<QString>& name = g_typeNames[type_]) {
                    return *name;
                }
                // Counts from 0: slot 7 without a name shows "custom 0", slot 10 "custom 3".
                return FormatString(u"custom %d", {type_ - kTypeFirstCustom});
            }
            // Blank, debit and deposit rows leave the cell empty, whatever g_typeNames holds for
            // them.
            return QString();
        case kColumnDescription:
            return name_.value_or(QString());
        case kColumnCleared:
            if (clearState_ == kClearedNow) {
                return QStringLiteral("-");
            }
            return clearState_ == kReconciled ? QStringLiteral("\u2713") : QString();
        case kColumnPayment:
            // Payments are stored as negative amounts and shown without the sign. A zero amount
            // leaves both the Payment and Deposit cells empty.
            return amount_ < 0 ? FormatMoney(-amount_) : QString();
        case kColumnDeposit:
            return amount_ > 0 ? FormatMoney(amount_) : QString();
        case kColumnBalance:
            return FormatMoney(balance_);
        case kColumnTax:
            return tax_ ? QStringLiteral("\u2713") : QString();
        case kColumnVoid:
            return voided_ ? QStringLiteral("\u2713") : QString();
        case kColumnMemo:
            return memo_.value_or(QString());
        default:
            return QString();
    }
}

void PRTransaction::appendExportText(QString& text) const {
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        // Skipped before the tab is written, so Tax follows Deposit directly: 11 fields with 10
        // tabs.
        if (column == kColumnBalance) {
            continue;
        }
        if (column != 0) {
            text += u'\t';
        }
        AppendExportField(text, displayTextForColumn(column));
    }
    text += u'\n';
}

TypeEntry PRTransaction::setTypeForString(const std::optional<QString>& text) {
    if (!text) {
        // An emptied cell takes its type from the sign of the amount; zero counts as a debit.
        const TransactionType type = amount_ > 0 ? kTypeDeposit : kTypeDebit;
        if (type == type_) {
            return {};
        }
        type_ = type;
        // The duplicate mark belongs to a check number, so it goes when the type changes.
        // checkNumber_ keeps its old value, which display and shouldSave() ignore for other types.
        duplicate_ = false;
    } else if (IsAllDigits(*text)) {
        // An empty string, unlike nullopt, also comes here, is read as 0 and is refused.
        TypeEntry entry = setTypeForNumber(*text);
        if (!entry.changed) {
            return entry;
        }
    } else {
        // Only the first letter counts: "mortgage" gives the same type as "m".
        const TransactionType type = text->isEmpty() ? kTypeCount : TypeForLetter(text->front());
        if (type == kTypeCount) {
            return {false, InvalidTypeAlert(*text)};
        }
        if (type == type_) {
            return {};
        }
        type_ = type;
        duplicate_ = false;
    }
    // Entries that changed nothing have returned by now, so they leave the modification time
    // alone.
    updateModificationTime();
    return {true, std::nullopt};
}

TypeEntry PRTransaction::setTypeForNumber(const QString& digits) {
    const std::optional<int64_t> number = CheckNumberOf(digits);
    if (!number || *number < 1) {
        return {false, RegisterAlertText{QStringLiteral("Invalid check number."),
                                         QStringLiteral("Use a positive number for the check."),
                                         {}}};
    }
    // Typing the same number again on a row marked duplicate still counts as a change, since it
    // clears the mark.
    if (type_ == kTypeCheck && checkNumber_ == uint64_t(*number) && !duplicate_) {
        return {};
    }
    type_ = kTypeCheck;
    duplicate_ = false;
    checkNumber_ = uint64_t(*number);
    return {true, std::nullopt};
}

AmountEntry PRTransaction::setAmountForString(const QString& text, bool payment,
                                              ReconciledChange reconciled) {
    // The Payment cell of a deposit is blank anyway, and so is the Deposit cell of a payment.
    // Without this return, blank text would go on to the parser and could replace the amount on
    // the other side.
    if (text.isEmpty() && (payment ? amount_ > 0 : amount_ < 0)) {
        return {};
    }
    QString reason;
    Money value = ParseMoney(text, &reason);
    // The column gives the sign, so a negative value is refused in both. A null reason means that
    // no test has failed yet.
    if (reason.isNull() && value < 0) {
        reason = NegativeAmountReason();
    }
    // The change moves the balances; it must be an amount itself.
    if (reason.isNull() && !IsAmountInRange(WideMoney(payment ? -value : value) - amount_)) {
        // Both amounts can be in range while their difference is not: going from -M to M is a
        // change of 2M.
        reason = QStringLiteral("value is too large");
    }
    if (!reason.isNull()) {
        return {0, InvalidAmountAlert(text, reason)};
    }
    const Money amount = payment ? -value : value;
    if (amount == amount_) {
        return {};
    }
    // Asked last, so that neither refused text nor an unchanged amount raises the question. A row
    // in state kClearedNow changes without it.
    if (clearState_ == kReconciled && reconciled == ReconciledChange::Ask) {
        return {0,
                RegisterAlertText{
                    QStringLiteral("Change cleared transaction?"),
                    QStringLiteral("You're modifying a transaction that has already been cleared. This may "
                                   "cause problems with your next reconciliation.\n\nDo you want to change "
                                   "it anyway?"),
                    {QStringLiteral("OK"), QStringLiteral("Cancel")}}};
    }
    // Taken before amount_ is overwritten: going from -300 to 500 returns 800.
    const Money change = amount - amount_;
    amount_ = amount;
    // Only debit and deposit follow the sign; a check or card row keeps its type, and a zero
    // amount changes neither.
    if (amount_ < 0 && type_ == kTypeDeposit) {
        type_ = kTypeDebit;
    } else if (amount_ > 0 && type_ == kTypeDebit) {
        type_ = kTypeDeposit;
    }
    updateModificationTime();
    return {change, std::nullopt};
}

void PRTransaction::shiftClearState(bool toggle) {
    if (toggle) {
        // A reconciled row also goes to kNotCleared here, not to kClearedNow.
        clearState_ = clearState_ == kNotCleared ? kClearedNow : kNotCleared;
    } else {
        clearState_ = clearState_ == kNotCleared   ? kClearedNow
                      : clearState_ == kClearedNow ? kReconciled
                                                   : kNotCleared;
    }
    updateModificationTime();
}

void PRTransaction::setVoided(bool voided) {
    voided_ = voided;
    // The earlier clear state is not remembered: voiding and then restoring a reconciled row
    // leaves it not cleared. The amount stays as it is.
    clearState_ = voided ? kClearedNow : kNotCleared;
    updateModificationTime();
}

void PRTransaction::updateModificationTime() {
    modificationTime_ = CurrentTimeStamp();
}
