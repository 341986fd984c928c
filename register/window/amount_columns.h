#pragma once

#include "register/model/register_types.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <array>

class PRTableOwner;
class QTableView;

// Keeps the amount columns of a register table (Payment, Deposit and, while
// balances are shown, Balance) wide enough for the widest amount of the shown
// rows in the table's font, rereading them whenever the table's rows change.
// A column only grows, and only when its amounts outgrow what they needed
// before: one the user narrows stays so, and its cells show "###" for the
// amounts that do not fit.
class PRAmountColumns : public QObject {
    Q_OBJECT
  public:
    // The table's model is the one whose changes are followed.
    PRAmountColumns(QTableView& table, PRTableOwner& owner);

    void fit();
    // The column width that shows the text of an amount of that length whole.
    static int widthFor(const QString& text, const QFont& font);

  private:
    QTableView& table_;
    PRTableOwner& owner_;
    // What each column's amounts needed at the last fit.
    std::array<int, kColumnCount> needed_{};
};
