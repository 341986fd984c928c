#pragma once

#include "register/dialogs/register_dialog.h"
#include "register/model/money_text.h"

#include <functional>
#include <optional>

class PRDocument;
class PRMoneyField;

// The ending balances of both accounts.
class PRBalanceDialog : public PRRegisterDialog {
    Q_OBJECT
  public:
    // The window records the undo step, sets both balances and shows all; a
    // refused balance keeps the dialog open.
    using BalancesHandler =
        std::function<std::optional<ValueRefusal>(Money checkingBalance, Money savingBalance)>;

    static PRBalanceDialog* runSheetForWindow(QWidget* window, const PRDocument& document,
                                              BalancesHandler setBalances);

    // Both fields start at the accounts' ending balances.
    PRBalanceDialog(const PRDocument& document, QWidget* parent = nullptr);

    Money checkingBalance() const;
    Money savingBalance() const;

    PRMoneyField* checkingField = nullptr;
    PRMoneyField* savingField = nullptr;

  protected:
    bool ok() override;

  private:
    BalancesHandler setBalances_;
};
