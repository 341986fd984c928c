#pragma once

#include "foundation/dates/day_index.h"
#include "register/dialogs/register_dialog.h"
#include "register/model/money_text.h"

#include <functional>
#include <optional>

class PRDateField;
class PRMoneyField;
class QRadioButton;

// The transfer between the two accounts: an amount of at least one cent, a
// date and the direction. Its button waits for an amount and a date; what
// they hold that can't be used is told when it is pressed.
class PRTransferDialog : public PRRegisterDialog {
    Q_OBJECT
  public:
    // The window's transfer: toSavings moves the money from checking to
    // savings, otherwise from savings to checking. A refused amount keeps
    // the dialog open.
    using TransferHandler =
        std::function<std::optional<ValueRefusal>(Money amount, bool toSavings, DayIndex date)>;

    // Opens the dialog as a sheet on the window; on OK the handler gets the
    // values. The dialog goes away when the sheet ends.
    static PRTransferDialog* runSheetForWindow(QWidget* window, TransferHandler transfer);

    // Dated today, no amount, from savings to checking.
    explicit PRTransferDialog(QWidget* parent = nullptr);

    Money amount() const;
    DayIndex date() const;
    bool toSavings() const;

    PRMoneyField* amountField = nullptr;
    PRDateField* dateField = nullptr;
    QRadioButton* toSavingsButton = nullptr;
    QRadioButton* toCheckingButton = nullptr;

  protected:
    void updateOK() override;
    bool ok() override;

  private:
    TransferHandler transfer_;
};
