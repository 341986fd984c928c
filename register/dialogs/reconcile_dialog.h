#pragma once

#include "register/dialogs/register_dialog.h"
#include "register/model/reconciliation.h"

#include <functional>

class PRAccount;
class PRDateField;
class PRMoneyField;

// The bank statement to reconcile the shown account against: its opening
// and closing balances and dates. Its button waits for a closing balance and
// both dates; a closing date not after the opening one is told when it is
// pressed.
class PRReconcileDialog : public PRRegisterDialog {
    Q_OBJECT
  public:
    using StatementHandler = std::function<void(const ReconcileStatement& statement)>;

    // Opens the dialog as a sheet on the window; on OK the handler gets the
    // statement. The dialog goes away when the sheet ends.
    static PRReconcileDialog* runSheetForWindow(QWidget* window, const PRAccount& account,
                                                StatementHandler begin);

    // The fields start with the statement proposed for the account.
    PRReconcileDialog(const PRAccount& account, DayIndex today, QWidget* parent = nullptr);

    // The statement as the fields hold it.
    ReconcileStatement statement() const;

    PRMoneyField* openAmountField = nullptr;
    PRDateField* openDateField = nullptr;
    PRMoneyField* closeAmountField = nullptr;
    PRDateField* closeDateField = nullptr;

  protected:
    void updateOK() override;
    bool ok() override;

  private:
    StatementHandler begin_;
};
