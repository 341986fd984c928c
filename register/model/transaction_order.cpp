/*
 * Decides which of two transactions comes first in a register sort. The compare methods hand both
 * rows to the shared column and tie-break rules, which call back into the text and amount orders
 * here. SortTransactionList applies these same orders through text ranks and packed bits, so a
 * change to either side must be matched in the other.
 */
#include "register/model/register_document.h"
#include "register/model/register_settings.h"
#include "register/model/transaction.h"
#include "register/model/transaction_order_rules.h"

// While null, the one-argument compare falls back to a default order.
const PRDocument* g_sortDocument = nullptr;

namespace {

KLOrdering Sign(int value) {
    return value < 0 ? KLOrdering::Ascending : value > 0 ? KLOrdering::Descending : KLOrdering::Same;
}

const std::optional<QString>& TypeNameOf(TransactionType type) {
    // Static, so the reference returned for a type outside the table stays valid.
    static const std::optional<QString> kNone;
    return type >= 0 && type < kTypeCount ? g_typeNames[type] : kNone;
}

}  // namespace

KLOrdering CompareTexts(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) {
        // A missing text goes after any present one; two missing ones tie.
        return !a && !b ? KLOrdering::Same : !a ? KLOrdering::Descending : KLOrdering::Ascending;
    }
    // Texts that share their storage are one string object, as the names read
    // from a file's table are.
    if (a->constData() == b->constData() && a->size() == b->size()) {
        return KLOrdering::Same;
    }
    return Sign(QString::compare(*a, *b, Qt::CaseInsensitive));
}

KLOrdering NameOrder(const PRTransaction& a, const PRTransaction& b) {
    return CompareTexts(a.name(), b.name());
}

KLOrdering MemoOrder(const PRTransaction& a, const PRTransaction& b) {
    return CompareTexts(a.memo(), b.memo());
}

KLOrdering TypeNameOrder(const PRTransaction& a, const PRTransaction& b) {
    return CompareTexts(TypeNameOf(a.type()), TypeNameOf(b.type()));
}

KLOrdering CompareAmounts(int64_t x, int64_t y, bool depositOrder) {
    if (x == y) {
        return KLOrdering::Same;
    }
    // Zero goes last in both orders, so the sign tests below see only nonzero amounts.
    if (x == 0 || y == 0) {
        return x == 0 ? KLOrdering::Descending : KLOrdering::Ascending;
    }
    if ((x > 0) == (y > 0)) {
        // Both deposits order by size in deposit order, both payments from the
        // smallest payment in payment order; otherwise they are equal.
        if (x > 0) {
            return depositOrder ? OrderingOf(x, y) : KLOrdering::Same;
        }
        // The swapped arguments put the smaller payment first: for -5 and -20 it compares -20 with
        // -5, so -5 leads.
        return depositOrder ? KLOrdering::Same : OrderingOf(y, x);
    }
    // Signs differ here: of 500 and -300, deposit order puts 500 first, payment order -300.
    const bool xFirst = depositOrder ? x > 0 : x < 0;
    return xFirst ? KLOrdering::Ascending : KLOrdering::Descending;
}

KLOrdering CompareTransactions(const PRTransaction& a, const PRTransaction& b, RegisterColumn column) {
    return transaction_order::CompareColumn(a, b, column);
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
    // A descending order negates the whole result, tie-breaks included, so missing texts and zero
    // amounts then come first.
    return transaction_order::CompareRows(*this, other, order);
}
