#pragma once

#include "register/model/register_types.h"
#include "register/model/transaction.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

#include <cstdint>

class PRTableOwner;

// The warning red of duplicate check numbers and negative balances.
extern QColor g_redColor;

// The register table's model over the window's document: one row per
// displayed transaction and, when there is any, a blank row after them. The
// document changes under it without telling; the window controller tells it
// which rows to reread, so the row count it reports is the one the view has
// been told about.
class PRRegisterTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit PRRegisterTableModel(PRTableOwner& owner, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows for a displayed list of the count: the blank row comes with the first.
    static int64_t rowCountFor(int64_t displayed) { return displayed > 0 ? displayed + 1 : 0; }

    // Rereads every row, the count included.
    void reloadData();
    // Rereads rows in one column, or in every column for kColumnCount: one
    // change over the rows from the first to the last.
    void reloadRows(const QList<int64_t>& rows, RegisterColumn column);
    void reloadRowRange(int64_t first, int64_t last, RegisterColumn column);
    // The displayed list got count rows at first.
    void insertedRows(int64_t first, int64_t count);
    // The displayed list lost these rows (ascending): one removal for one run,
    // a reset for more.
    void removedRows(const QList<int64_t>& rows);
    // A row of the displayed list moved.
    void movedRow(int64_t from, int64_t to);

    static bool isCheckBoxColumn(RegisterColumn column);
    // Payment, Deposit and Balance.
    static bool isAmountColumn(RegisterColumn column);
    static Qt::Alignment alignmentOf(RegisterColumn column);

  private:
    QVariant roleValue(const PRTransactionRef& transaction, RegisterColumn column, int role) const;
    QVariant displayValue(const PRTransactionRef& transaction, RegisterColumn column) const;
    QVariant foreground(const PRTransactionRef& transaction, RegisterColumn column) const;
    QVariant checkState(const PRTransactionRef& transaction, RegisterColumn column) const;
    QVariant background(const PRTransactionRef& transaction, RegisterColumn column) const;
    bool balanceShown() const;

    PRTableOwner& owner_;
    int rows_ = 0;
};
