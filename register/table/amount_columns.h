#pragma once

#include "register/model/register_types.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class PRTableOwner;
class QTableView;

// Keeps the amount columns of a register table (Payment, Deposit and, while
// balances are shown, Balance) wide enough for the widest amount of the shown
// rows in the table's font, rereading them whenever the table's rows change.
// A column only grows, and only when its amounts outgrow what they needed
// before: one the user narrows stays so, and its cells show "###" for the
// amounts that do not fit.
//
// The model's signals of one command are gathered and the columns fitted once,
// when the event loop next turns: a command on a selection in many runs sends
// many, and each whole fit reads every shown row. Changed values alone are
// fitted from the changed rows; rows added or removed, or a new list, read
// them all.
class PRAmountColumns : public QObject {
    Q_OBJECT
  public:
    // The table's model is the one whose changes are followed.
    PRAmountColumns(QTableView& table, PRTableOwner& owner);

    // Fits the columns now to every shown row.
    void fit();
    // The same, once the columns were given other widths: what the amounts
    // needed before counts no more.
    void fitAfresh();
    // The column width that shows the text of an amount of that length whole.
    static int widthFor(const QString& text, const QFont& font);

  Q_SIGNALS:
    // The columns were fitted to the changes gathered.
    void fitted();

  private:
    void fitEveryRowLater();
    void fitRowsLater(int64_t first, int64_t last);
    void schedule();
    void fitGathered();
    // Fits to the rows from first to last; with grownOnly, what they need is
    // added to what the other rows needed rather than taking its place.
    void fitRows(int64_t first, int64_t last, bool grownOnly);

    QTableView& table_;
    PRTableOwner& owner_;
    // What each column's amounts needed at the last fit.
    std::array<int, kColumnCount> needed_{};
    bool scheduled_ = false;
    bool everyRow_ = false;
    int64_t firstChanged_ = 0;
    int64_t lastChanged_ = -1;
};
