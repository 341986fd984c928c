/*
 * Widens the payment, deposit and balance columns to their longest shown amounts. The model's
 * signals only note what changed, as every row or as one span of rows, and queue a single
 * fitGathered, which takes the notes and fits. The direct calls, fit and fitAfresh, work at once
 * and leave the notes alone. All of them end in fitRows, which compares the new need with the one
 * kept in needed_.
 */
#include "register/table/amount_columns.h"

#include "foundation/graphics/figure_text.h"
#include "register/model/longest_amounts.h"
#include "register/table/register_table_model.h"
#include "register/table/register_table_owner.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>

#include <cmath>
#include <span>

namespace {

// The cell's margins and grid line with room to spare, as the other columns get.
constexpr int kCellPadding = 16;

}  // namespace

PRAmountColumns::PRAmountColumns(QTableView& table, PRTableOwner& owner)
    : QObject(&table), table_(table), owner_(owner) {
    const QAbstractItemModel* model = table.model();
    connect(model, &QAbstractItemModel::modelReset, this, &PRAmountColumns::fitEveryRowLater);
    connect(model, &QAbstractItemModel::rowsInserted, this, &PRAmountColumns::fitEveryRowLater);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &PRAmountColumns::fitEveryRowLater);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // True for a changed range that overlaps the amount columns, even if it begins
                // before them or ends after them.
                if (topLeft.column() <= kColumnBalance && bottomRight.column() >= kColumnPayment) {
                    fitRowsLater(topLeft.row(), bottomRight.row());
                }
            });
}

int PRAmountColumns::widthFor(const QString& text, const QFont& font) {
    return int(std::ceil(WidestFiguresWidth(text, QFontMetricsF(font)))) + kCellPadding;
}

void PRAmountColumns::fitEveryRowLater() {
    everyRow_ = true;
    schedule();
}

void PRAmountColumns::fitRowsLater(int64_t first, int64_t last) {
    // A last row below the first means nothing is gathered yet. Otherwise the span is stretched:
    // rows 3 to 5 and then row 9 give 3 to 9, and the rows between are read too.
    if (lastChanged_ < firstChanged_) {
        firstChanged_ = first;
        lastChanged_ = last;
    } else {
        firstChanged_ = qMin(firstChanged_, first);
        lastChanged_ = qMax(lastChanged_, last);
    }
    schedule();
}

void PRAmountColumns::schedule() {
    if (!scheduled_) {
        scheduled_ = true;
        // Queued before the repaint the change asks for, so the rows are
        // drawn in the fitted columns.
        QMetaObject::invokeMethod(this, &PRAmountColumns::fitGathered, Qt::QueuedConnection);
    }
}

void PRAmountColumns::fitGathered() {
    const bool everyRow = everyRow_;
    const int64_t first = firstChanged_;
    const int64_t last = lastChanged_;
    // The notes are cleared before the fit, so a change signalled while it runs queues another one
    // instead of being lost.
    scheduled_ = false;
    everyRow_ = false;
    firstChanged_ = 0;
    lastChanged_ = -1;
    if (everyRow) {
        fit();
    } else if (first <= last) {
        fitRows(first, last, true);
    }
    Q_EMIT fitted();
}

void PRAmountColumns::fit() {
    fitRows(0, owner_.displayedCount() - 1, false);
}

void PRAmountColumns::fitAfresh() {
    needed_.fill(0);
    fit();
}

void PRAmountColumns::fitRows(int64_t first, int64_t last, bool grownOnly) {
    const PRDocument* document = owner_.document();
    if (!document) {
        return;
    }
    const PRTransactionList& shown = document->displayTrans();
    first = qMax<int64_t>(first, 0);
    last = qMin<int64_t>(last, shown.size() - 1);
    const std::span<const PRTransactionRef> rows(shown.constData() + first,
                                                 size_t(qMax<int64_t>(last - first + 1, 0)));
    for (const RegisterColumn column : {kColumnPayment, kColumnDeposit, kColumnBalance}) {
        // A hidden balance needs 0, so a whole fit forgets its earlier need and the column can
        // grow again once balances are shown.
        const bool shownColumn = column != kColumnBalance || document->showBalance(false);
        const std::optional<Money> longest =
            shownColumn ? LongestShownAmountOfRun(rows, column) : std::nullopt;
        int needed = longest ? widthFor(FormatMoney(*longest), table_.font()) : 0;
        if (grownOnly) {
            needed = qMax(needed, needed_[column]);
        }
        // Both tests are needed. If the amounts needed 80 and the user narrowed the column to 50,
        // another need of 80 leaves it at 50, but a need of 90 widens it to 90.
        if (needed > needed_[column] && needed > table_.columnWidth(column)) {
            table_.horizontalHeader()->resizeSection(column, needed);
        }
        needed_[column] = needed;
    }
}
