/*
 * Asks for a bank statement's balances and dates and hands them to a handler once the dates are
 * accepted. The constructor fills in the proposed statement and registers the fields with the base
 * class, which calls updateOK after edits. On accept the base commits the fields first, then calls
 * ok(), which reads them through statement().
 */
#include "register/dialogs/reconcile_dialog.h"

#include "foundation/formatting/format_string.h"
#include "register/dialogs/formatted_field.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The buddy makes Alt with the marked letter jump to the field. It also makes the base class count
// that letter as taken when it marks the buttons, so the C of Closing is not given to Cancel as
// well.
void AddLabel(QGridLayout* grid, const QString& title, QWidget* buddy, int row, int column) {
    auto* label = new QLabel(title);
    label->setBuddy(buddy);
    grid->addWidget(label, row, column, Qt::AlignRight);
}

}  // namespace

PRReconcileDialog* PRReconcileDialog::runSheetForWindow(QWidget* window, const PRAccount& account,
                                                        StatementHandler begin) {
    auto* dialog = new PRReconcileDialog(account, DayIndexForToday(), window);
    dialog->begin_ = std::move(begin);
    dialog->runSheet(window);
    return dialog;
}

PRReconcileDialog::PRReconcileDialog(const PRAccount& account, DayIndex today, QWidget* parent)
    : PRRegisterDialog(tr("Reconcile"), kHelpReconcile, tr("Reconcile"), parent) {
    openAmountField = new PRMoneyField;
    openDateField = new PRDateField;
    closeAmountField = new PRMoneyField;
    closeDateField = new PRDateField;
    const ReconcileStatement proposed = ProposedStatement(account, today);
    openAmountField->setMoney(proposed.openAmount);
    openDateField->setDay(proposed.openDate);
    closeDateField->setDay(proposed.closeDate);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Balance")), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(tr("Date")), 0, 3, Qt::AlignCenter);
    AddLabel(grid, tr("&Opening:"), openAmountField, 1, 0);
    grid->addWidget(openAmountField, 1, 1);
    AddLabel(grid, tr("&from"), openDateField, 1, 2);
    grid->addWidget(openDateField, 1, 3);
    AddLabel(grid, tr("&Closing:"), closeAmountField, 2, 0);
    grid->addWidget(closeAmountField, 2, 1);
    AddLabel(grid, tr("&to"), closeDateField, 2, 2);
    grid->addWidget(closeDateField, 2, 3);
    contentLayout()->addWidget(new QLabel(tr("Enter the balances and dates of the bank statement.")));
    // This gives the fields their parent window, which setTabOrder below needs: it links only
    // widgets of the same window.
    contentLayout()->addLayout(grid);
    // The tab order follows the statement: opening balance and date, then closing.
    setTabOrder(openAmountField, openDateField);
    setTabOrder(openDateField, closeAmountField);
    setTabOrder(closeAmountField, closeDateField);
    // The casts give the braced list one element type. The order counts too: commitFields stops at
    // the first field that fails, so an opening value is told about before a closing one.
    for (PRFormattedField* field :
         {static_cast<PRFormattedField*>(openAmountField), static_cast<PRFormattedField*>(openDateField),
          static_cast<PRFormattedField*>(closeAmountField), static_cast<PRFormattedField*>(closeDateField)}) {
        addField(field);
    }
    // The base class's showEvent keeps a focus set outside the button row; without this line
    // typing would start in the opening balance.
    closeAmountField->setFocus();
    updateOK();
}

ReconcileStatement PRReconcileDialog::statement() const {
    // Both balances come first, then both dates, unlike the order on the form.
    return {openAmountField->money(), closeAmountField->money(), openDateField->day(), closeDateField->day()};
}

void PRReconcileDialog::updateOK() {
    // A closing balance must be typed, 0 included; an empty field is none.
    const bool typed = !closeAmountField->text().trimmed().isEmpty() &&
                       !openDateField->text().trimmed().isEmpty() &&
                       !closeDateField->text().trimmed().isEmpty();
    okButton()->setEnabled(typed || holdsUnreadText());
}

bool PRReconcileDialog::ok() {
    const ReconcileStatement typed = statement();
    if (!StatementDatesAccepted(typed)) {
        return refuse(closeDateField,
                      {QStringLiteral("Invalid date."),
                       FormatString(u"The closing date, %@, must come after the opening date, %@. Please "
                                    u"enter a new value.",
                                    {closeDateField->text(), openDateField->text()}),
                       {}});
    }
    // The handler runs while the sheet is still open, as accept() closes it only after ok()
    // returns true.
    if (begin_) {
        begin_(typed);
    }
    return true;
}
