/*
 * Answers the view from transactions fetched through the owner at each request; the only table
 * state kept here is rows_, the row count last announced to the view. Reading goes from data or
 * multiData through roleValue to the helpers, and typed text goes the other way, from setData to
 * the owner. The list changes elsewhere, so whoever changes it must then call the matching reload,
 * insert, remove or move method, which announces the change and, where the count differs, updates
 * rows_ between Qt's begin and end calls.
 */
#include "register/table/register_table_model.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/kolor.h"
#include "register/prefs/preferences.h"
#include "register/table/register_table_owner.h"
#include "shell/controls/selected_row_runs.h"

#include <QBrush>

#include <algorithm>

namespace {

bool IsRightAligned(RegisterColumn column) {
    return column == kColumnDate || PRRegisterTableModel::isAmountColumn(column);
}

}  // namespace

QColor g_redColor(220, 33, 0);

PRRegisterTableModel::PRRegisterTableModel(PRTableOwner& owner, QObject* parent)
    : QAbstractTableModel(parent), owner_(owner) {}

// Cells have no children: a valid parent must get 0, or Qt would take the table for a tree.
int PRRegisterTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int PRRegisterTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

bool PRRegisterTableModel::isCheckBoxColumn(RegisterColumn column) {
    return column == kColumnCleared || column == kColumnTax || column == kColumnVoid;
}

bool PRRegisterTableModel::isAmountColumn(RegisterColumn column) {
    return column == kColumnPayment || column == kColumnDeposit || column == kColumnBalance;
}

Qt::Alignment PRRegisterTableModel::alignmentOf(RegisterColumn column) {
    return (IsRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Without a document the balance counts as not shown. Only the display text asks this; the edit
// text and the colours do not.
bool PRRegisterTableModel::balanceShown() const {
    const PRDocument* document = owner_.document();
    return document && document->showBalance(false);
}

QVariant PRRegisterTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    return roleValue(owner_.selectedTransactionForRow(index.row()), RegisterColumn(index.column()), role);
}

// A painted cell asks for seven roles at once: its row is looked up once.
void PRRegisterTableModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    if (!index.isValid()) {
        for (QModelRoleData& roleData : roleDataSpan) {
            roleData.clearData();
        }
        return;
    }
    const PRTransactionRef transaction = owner_.selectedTransactionForRow(index.row());
    const auto column = RegisterColumn(index.column());
    for (QModelRoleData& roleData : roleDataSpan) {
        roleData.setData(roleValue(transaction, column, roleData.role()));
    }
}

// A null transaction may come this far: the helpers answer it with an invalid value, and the edit
// role with an empty string, so typing has a text to start from.
QVariant PRRegisterTableModel::roleValue(const PRTransactionRef& transaction, RegisterColumn column,
                                         int role) const {
    switch (role) {
        case Qt::DisplayRole:
            return displayValue(transaction, column);
        case Qt::EditRole: {
            if (!transaction) {
                return QString();
            }
            // The duplicate mark is not part of the number.
            if (column == kColumnNumber && transaction->type() == kTypeCheck) {
                return QString::number(transaction->checkNumber());
            }
            return transaction->displayTextForColumn(column);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignmentOf(column));
        case Qt::ForegroundRole:
            return foreground(transaction, column);
        case Qt::BackgroundRole:
            return background(transaction, column);
        case Qt::CheckStateRole:
            return checkState(transaction, column);
        default:
            return {};
    }
}

QVariant PRRegisterTableModel::displayValue(const PRTransactionRef& transaction,
                                            RegisterColumn column) const {
    if (!transaction || isCheckBoxColumn(column)) {
        return {};
    }
    if (column == kColumnBalance && !balanceShown()) {
        return {};
    }
    const QString text = transaction->displayTextForColumn(column);
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant PRRegisterTableModel::foreground(const PRTransactionRef& transaction, RegisterColumn column) const {
    if (!transaction) {
        return {};
    }
    // Tested before the reds, so a voided transaction with a duplicate number is grey, not red.
    if (transaction->voided()) {
        return QBrush(GrayColor(4));
    }
    const bool redNegatives = PRPreferences::sharedInstance().redNegatives();
    // The preference governs balances only: a duplicate number is red either way. A balance of 0
    // keeps the usual colour.
    if ((column == kColumnNumber && transaction->duplicate()) ||
        (column == kColumnBalance && redNegatives && transaction->balance() < 0)) {
        return QBrush(g_redColor);
    }
    return {};
}

// An invalid value tells Qt that the cell has no check box; Unchecked would stand for an empty
// one, even in a row without a transaction.
QVariant PRRegisterTableModel::checkState(const PRTransactionRef& transaction, RegisterColumn column) const {
    if (!transaction || !isCheckBoxColumn(column)) {
        return {};
    }
    // The one column with three states: cleared now is half ticked, reconciled fully, anything
    // else not at all.
    if (column == kColumnCleared) {
        switch (transaction->clearState()) {
            case kClearedNow:
                return Qt::PartiallyChecked;
            case kReconciled:
                return Qt::Checked;
            default:
                return Qt::Unchecked;
        }
    }
    const bool on = column == kColumnTax ? transaction->tax() : transaction->voided();
    return on ? Qt::Checked : Qt::Unchecked;
}

QVariant PRRegisterTableModel::background(const PRTransactionRef& transaction, RegisterColumn column) const {
    if (!transaction || !transaction->isHighlighted() || isCheckBoxColumn(column)) {
        return {};
    }
    return QBrush(PRPreferences::sharedInstance().highlightColor());
}

bool PRRegisterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !value.canConvert<QString>()) {
        return false;
    }
    owner_.setObjectValue(value.toString(), RegisterColumn(index.column()), index.row());
    // True says that the text was handed over, not that it was accepted: a refusal is told by the
    // owner's lastCommitRefused(). No change is signalled here either; that is left to the reload
    // methods.
    return true;
}

Qt::ItemFlags PRRegisterTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // ItemIsUserCheckable is not given, and setData takes the edit role only, so check boxes are
    // not toggled through this model.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (owner_.shouldSelectRow(index.row())) {
        flags |= Qt::ItemIsSelectable;
    }
    if (owner_.shouldEditTableColumn(RegisterColumn(index.column()), index.row())) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant PRRegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check also guards the lookup in g_columNames below.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const auto column = RegisterColumn(section);
    switch (role) {
        case Qt::DisplayRole:
            return g_columNames[size_t(column)];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(isCheckBoxColumn(column) ? Qt::AlignCenter : alignmentOf(column));
        case Qt::InitialSortOrderRole:
            return Qt::AscendingOrder;
        default:
            return {};
    }
}

void PRRegisterTableModel::reloadData() {
    const int wanted = int(rowCountFor(owner_.displayedCount()));
    if (wanted != rows_) {
        // A new count means a new list (a find, all rows again): the view
        // starts over, which is far cheaper than moving each row.
        beginResetModel();
        rows_ = wanted;
        endResetModel();
        return;
    }
    // With an unchanged count the view keeps its selection, which a reset would drop. The signal
    // names no roles, so Qt takes every role as changed.
    if (rows_ > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, kColumnCount - 1));
    }
}

void PRRegisterTableModel::reloadRowRange(int64_t first, int64_t last, RegisterColumn column) {
    // Rows outside the table are cut off: with 6 rows, -2 to 9 becomes 0 to 5. An empty table
    // makes last -1, so nothing is signalled.
    first = qMax<int64_t>(first, 0);
    last = qMin<int64_t>(last, rows_ - 1);
    if (first > last) {
        return;
    }
    const int left = column >= kColumnCount ? 0 : column;
    const int right = column >= kColumnCount ? kColumnCount - 1 : column;
    Q_EMIT dataChanged(index(int(first), left), index(int(last), right));
}

void PRRegisterTableModel::reloadRows(const QList<int64_t>& rows, RegisterColumn column) {
    if (rows.isEmpty()) {
        return;
    }
    // One change from the first row to the last: the view repaints what it
    // shows of it at once, where a change per run costs every listener a
    // call per run.
    const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
    reloadRowRange(*lowest, *highest, column);
}

void PRRegisterTableModel::insertedRows(int64_t first, int64_t count) {
    if (count <= 0) {
        return;
    }
    // The first transaction brings the blank row with it: one inserted transaction makes two rows,
    // which an insertion of count rows would miss.
    if (rows_ == 0) {
        reloadData();
        return;
    }
    // Nothing goes in after the blank row, which stays last. With 3 transactions and the blank
    // row, rows_ is 4: two rows inserted at 3 become rows 3 and 4, and the blank one moves from 3
    // to 5. A first of 10 is also taken as 3.
    first = qBound(int64_t(0), first, int64_t(rows_ - 1));
    beginInsertRows({}, int(first), int(first + count - 1));
    rows_ += int(count);
    endInsertRows();
}

void PRRegisterTableModel::removedRows(const QList<int64_t>& rows) {
    if (rows.isEmpty()) {
        return;
    }
    // The owner must have dropped the rows before this call, as its count is read as the new one.
    // At 0 the blank row goes too, which removing the listed rows alone would leave behind.
    if (owner_.displayedCount() == 0) {
        reloadData();
        return;
    }
    const KLRowRuns runs = RowRunsOfSortedRows(rows);
    const KLRowRun& run = runs.front();
    // Only a single run above the blank row is removed in place. With 6 rows, removing 2 and 3
    // leaves 4; removing 2 and 4 makes two runs and resets, as does a run reaching row 5, the
    // blank one.
    if (runs.size() > 1 || run.first < 0 || run.last >= rows_ - 1) {
        // Each removal makes the view and the selection go through all they
        // hold: rows in many runs start the view over once instead.
        beginResetModel();
        // The count comes from the owner, not from rows_ less the rows removed, so it is right
        // even when the listed rows were out of range.
        rows_ = int(rowCountFor(owner_.displayedCount()));
        endResetModel();
        return;
    }
    beginRemoveRows({}, int(run.first), int(run.last));
    rows_ -= int(run.count());
    endRemoveRows();
}

void PRRegisterTableModel::movedRow(int64_t from, int64_t to) {
    // The blank row neither moves nor is passed: with 6 rows, from and to must lie in 0 to 4.
    // Equal rows must be turned away, since Qt refuses a move onto the row's own place and
    // endMoveRows may not follow a refused begin.
    if (from == to || from < 0 || to < 0 || from >= rows_ - 1 || to >= rows_ - 1) {
        return;
    }
    // Qt names the destination as the row the moved one goes before.
    const int destination = int(to > from ? to + 1 : to);
    beginMoveRows({}, int(from), int(from), {}, destination);
    endMoveRows();
}
