/*
 * Widens the amount columns of a register table as their contents grow. Changes in the model
 * trigger a fit, which measures the longest shown amount of each column and compares it with both
 * the present width and the need remembered from the previous fit.
 */
#include "register/window/amount_columns.h"

#include "foundation/graphics/figure_text.h"
#include "register/model/longest_amounts.h"
#include "register/window/register_table_model.h"
#include "register/window/register_table_owner.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>

#include <cmath>

namespace {

// The cell's margins and grid line with room to spare, as the other columns get.
constexpr int kCellPadding = 16;

}  // namespace

PRAmountColumns::PRAmountColumns(QTableView& table, PRTableOwner& owner)
    : QObject(&table), table_(table), owner_(owner) {
    // The model is fetched once, so it must be set on the table before this object is made.
    const QAbstractItemModel* model = table.model();
    connect(model, &QAbstractItemModel::modelReset, this, &PRAmountColumns::fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &PRAmountColumns::fit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &PRAmountColumns::fit);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.column() <= kColumnBalance && bottomRight.column() >= kColumnPayment) {
                    fit();
                }
            });
}

int PRAmountColumns::widthFor(const QString& text, const QFont& font) {
    return int(std::ceil(WidestFiguresWidth(text, QFontMetricsF(font)))) + kCellPadding;
}

void PRAmountColumns::fit() {
    const PRDocument* document = owner_.document();
    if (!document) {
        return;
    }
    for (const RegisterColumn column : {kColumnPayment, kColumnDeposit, kColumnBalance}) {
        const bool shown = column != kColumnBalance || document->showBalance(false);
        const std::optional<Money> longest =
            shown ? LongestShownAmount(document->displayTrans(), column) : std::nullopt;
        const int needed = longest ? widthFor(FormatMoney(*longest), table_.font()) : 0;
        // If 80 was needed before and the user narrowed the column to 60, a need of 80 changes
        // nothing, but 90 widens it to 90.
        if (needed > needed_[column] && needed > table_.columnWidth(column)) {
            table_.horizontalHeader()->resizeSection(column, needed);
        }
        // Stored even when smaller, so amounts that shrink and later grow again can widen the
        // column anew.
        needed_[column] = needed;
    }
}
