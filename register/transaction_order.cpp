/*
 * Decides the order of register rows. The chosen column is compared first; only when that gives
 * Same does a chain of tie-breaks run, and the direction is applied last to whatever came out. An
 * Ascending result means that the first operand goes first. The order is passed in or, in the
 * one-argument compare, taken from g_sortDocument or the settings.
 */
#include "register/register_document.h"
#include "register/register_settings.h"
#include "register/transaction.h"

// Global state read by the one-argument compare: it must be null or point to a living document
// whenever that runs.
const PRDocument* g_sortDocument = nullptr;

namespace {

KLOrdering Sign(int value) {
    return value < 0 ? KLOrdering::Ascending : value > 0 ? KLOrdering::Descending : KLOrdering::Same;
}

// Texts that share their storage are one string object here, as names read
// from a file's table are.
bool IsSameString(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// The same object (both missing too) is equal; a missing text after any text;
// otherwise ignoring case.
KLOrdering CompareNames(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) {
        return !a && !b ? KLOrdering::Same : !a ? KLOrdering::Descending : KLOrdering::Ascending;
    }
    if (IsSameString(*a, *b)) {
        return KLOrdering::Same;
    }
    return Sign(QString::compare(*a, *b, Qt::CaseInsensitive));
}

const std::optional<QString>& TypeNameOf(TransactionType type) {
    static const std::optional<QString> kNone;
    return type >= 0 && type < kTypeCount ? g_typeNames[type] : kNone;
}

// The # column: checks by number, then checks, debits and deposits by code
// before the named types, which go by name.
KLOrdering CompareNumberColumn(const PRTransaction& a, const PRTransaction& b) {
    const TransactionType x = a.type();
    const TransactionType y = b.type();
    if (x == kTypeCheck && y == kTypeCheck) {
        // Deposit order puts smaller numbers first and 0 last: check 101 comes before 205, and
        // both before a check numbered 0.
        return CompareAmounts(int64_t(a.checkNumber()), int64_t(b.checkNumber()), true);
    }
    if (x == y) {
        return KLOrdering::Same;
    }
    if (x >= kTypeCheck || y >= kTypeCheck) {
        return x >= kTypeCheck && y >= kTypeCheck ? OrderingOf(x, y)
               : x >= kTypeCheck                  ? KLOrdering::Ascending
                                                  : KLOrdering::Descending;
    }
    return CompareNames(TypeNameOf(x), TypeNameOf(y));
}

// Unmarked first.
KLOrdering CompareFlags(bool a, bool b) {
    return OrderingOf(a, b);
}

// Relies on Ascending and Descending having opposite values and Same being 0, so equal rows stay
// equal when the direction is turned.
KLOrdering Negated(KLOrdering order) {
    return static_cast<KLOrdering>(-static_cast<int>(order));
}

// The date, entry time, number and name steps are skipped when theirs is the chosen column, since
// that comparison has already given Same.
KLOrdering CompareTieBreaks(const PRTransaction& a, const PRTransaction& b, const TransactionOrder& order) {
    const RegisterColumn c = order.column;
    KLOrdering result = KLOrdering::Same;
    if (c != kColumnDate && (result = OrderingOf(a.date(), b.date())) != KLOrdering::Same) {
        return result;
    }
    if (order.sortWithEntry && c != kColumnEntryDate &&
        (result = OrderingOf(a.entryTime(), b.entryTime())) != KLOrdering::Same) {
        return result;
    }
    if (c != kColumnNumber && (result = CompareNumberColumn(a, b)) != KLOrdering::Same) {
        return result;
    }
    if (c != kColumnDescription && (result = CompareNames(a.name(), b.name())) != KLOrdering::Same) {
        return result;
    }
    // Under Payment, two deposits tie in the main comparison, so deposit order separates them
    // here: 3000 goes before 5000. Under Deposit it is the payments that tied. For other columns
    // payment order runs first, and deposit order then separates two deposits it left equal.
    if (c == kColumnPayment) {
        result = CompareAmounts(a.amount(), b.amount(), true);
    } else if (c == kColumnDeposit) {
        result = CompareAmounts(a.amount(), b.amount(), false);
    } else if ((result = CompareAmounts(a.amount(), b.amount(), false)) == KLOrdering::Same) {
        result = CompareAmounts(a.amount(), b.amount(), true);
    }
    return result != KLOrdering::Same ? result : OrderingOf(a.type(), b.type());
}

}  // namespace

// Zero goes last in either order. With depositOrder, 500 precedes 2000 and both precede -300,
// while -300 and -700 are equal. Without it, -300 precedes -700 and both precede 500, while 500
// and 2000 are equal.
KLOrdering CompareAmounts(int64_t x, int64_t y, bool depositOrder) {
    if (x == y) {
        return KLOrdering::Same;
    }
    if (x == 0 || y == 0) {
        return x == 0 ? KLOrdering::Descending : KLOrdering::Ascending;
    }
    if ((x > 0) == (y > 0)) {
        // Both deposits order by size in deposit order, both payments from the
        // smallest payment in payment order; otherwise they are equal.
        if (x > 0) {
            return depositOrder ? OrderingOf(x, y) : KLOrdering::Same;
        }
        return depositOrder ? KLOrdering::Same : OrderingOf(y, x);
    }
    const bool xFirst = depositOrder ? x > 0 : x < 0;
    return xFirst ? KLOrdering::Ascending : KLOrdering::Descending;
}

KLOrdering CompareTransactions(const PRTransaction& a, const PRTransaction& b, RegisterColumn column) {
    switch (column) {
        case kColumnEntryDate:
            return OrderingOf(a.entryTime(), b.entryTime());
        case kColumnChangeDate:
            return OrderingOf(a.modificationTime(), b.modificationTime());
        case kColumnDate:
            return OrderingOf(a.date(), b.date());
        case kColumnNumber:
            return CompareNumberColumn(a, b);
        case kColumnDescription:
            return CompareNames(a.name(), b.name());
        case kColumnCleared:
            // The operands are swapped, so the higher clear state comes first in ascending order.
            return OrderingOf(b.clearState(), a.clearState());
        case kColumnPayment:
            return CompareAmounts(a.amount(), b.amount(), false);
        case kColumnDeposit:
            return CompareAmounts(a.amount(), b.amount(), true);
        case kColumnTax:
            return CompareFlags(a.tax(), b.tax());
        case kColumnVoid:
            return CompareFlags(a.voided(), b.voided());
        case kColumnMemo:
            return CompareNames(a.memo(), b.memo());
        // Columns with no comparison of their own tie here, so the tie-breaks alone order the
        // rows, by date first.
        default:
            return KLOrdering::Same;
    }
}

KLOrdering PRTransaction::compare(const PRTransaction& other) const {
    TransactionOrder order;
    if (g_sortDocument) {
        order = g_sortDocument->transactionOrder();
    } else {
        order.sortWithEntry = registerSettings().sortWithEntry;
    }
    return compare(other, order);
}

KLOrdering PRTransaction::compare(const PRTransaction& other, const TransactionOrder& order) const {
    KLOrdering result = CompareTransactions(*this, other, order.column);
    if (result == KLOrdering::Same) {
        result = CompareTieBreaks(*this, other, order);
    }
    // The direction turns the tie-breaks around as well: zero amounts, last in an ascending
    // Payment column, come first in a descending one.
    return order.ascending ? result : Negated(result);
}
