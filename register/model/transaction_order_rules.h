#pragma once

#include "platform/base/platform_types.h"
#include "register/model/transaction.h"

// The sort order of register rows, written once for any row type that offers
// the row's values by the names PRTransaction uses and the three text orders
// NameOrder, MemoOrder and TypeNameOrder: PRTransaction itself compares the
// texts, the sort keys of a whole list compare ranks of them.

namespace transaction_order {

inline KLOrdering Negated(KLOrdering order) {
    return static_cast<KLOrdering>(-static_cast<int>(order));
}

// The # column: checks by number, then checks, debits and deposits by code
// before the named types, which go by name.
template <class Row>
[[gnu::always_inline]] inline KLOrdering CompareNumberColumn(const Row& a, const Row& b) {
    const TransactionType x = a.type();
    const TransactionType y = b.type();
    if (x == kTypeCheck && y == kTypeCheck) {
        return CompareAmounts(int64_t(a.checkNumber()), int64_t(b.checkNumber()), true);
    }
    if (x == y) {
        return KLOrdering::Same;
    }
    if (x >= kTypeCheck || y >= kTypeCheck) {
        if (x >= kTypeCheck && y >= kTypeCheck) {
            return OrderingOf(x, y);
        }
        return x >= kTypeCheck ? KLOrdering::Ascending : KLOrdering::Descending;
    }
    return TypeNameOrder(a, b);
}

template <class Row>
[[gnu::always_inline]] inline KLOrdering CompareColumn(const Row& a, const Row& b, RegisterColumn column) {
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
            return NameOrder(a, b);
        case kColumnCleared:
            return OrderingOf(b.clearState(), a.clearState());
        case kColumnPayment:
            return CompareAmounts(a.amount(), b.amount(), false);
        case kColumnDeposit:
            return CompareAmounts(a.amount(), b.amount(), true);
        case kColumnTax:
            return OrderingOf(a.tax(), b.tax());
        case kColumnVoid:
            return OrderingOf(a.voided(), b.voided());
        case kColumnMemo:
            return MemoOrder(a, b);
        default:
            return KLOrdering::Same;
    }
}

// Ties of the sort column: date, entry time (when asked), the # column, the
// name, the amounts and the type code, each unless it is the sort column.
template <class Row>
[[gnu::always_inline]] inline KLOrdering CompareTieBreaks(const Row& a, const Row& b,
                                                          const TransactionOrder& order) {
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
    if (c != kColumnDescription && (result = NameOrder(a, b)) != KLOrdering::Same) {
        return result;
    }
    if (c == kColumnPayment) {
        result = CompareAmounts(a.amount(), b.amount(), true);
    } else if (c == kColumnDeposit) {
        result = CompareAmounts(a.amount(), b.amount(), false);
    } else if ((result = CompareAmounts(a.amount(), b.amount(), false)) == KLOrdering::Same) {
        result = CompareAmounts(a.amount(), b.amount(), true);
    }
    return result != KLOrdering::Same ? result : OrderingOf(a.type(), b.type());
}

template <class Row>
[[gnu::always_inline]] inline KLOrdering CompareRows(const Row& a, const Row& b,
                                                     const TransactionOrder& order) {
    KLOrdering result = CompareColumn(a, b, order.column);
    if (result == KLOrdering::Same) {
        result = CompareTieBreaks(a, b, order);
    }
    return order.ascending ? result : Negated(result);
}

}  // namespace transaction_order
