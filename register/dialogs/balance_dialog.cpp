/*
 * Asks for the ending balances of the checking and savings accounts in a sheet over the register
 * window. The two money fields are filled from the document, and on confirmation their amounts go
 * to the handler the caller gave, which may refuse one of them. The document is only read here;
 * changing it is up to the handler.
 */
#include "register/dialogs/balance_dialog.h"

#include "register/dialogs/formatted_field.h"
#include "register/model/register_document.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include <utility>

PRBalanceDialog* PRBalanceDialog::runSheetForWindow(QWidget* window, const PRDocument& document,
                                                    BalancesHandler setBalances) {
    auto* dialog = new PRBalanceDialog(document, window);
    dialog->setBalances_ = std::move(setBalances);
    dialog->runSheet(window);
    return dialog;
}

PRBalanceDialog::PRBalanceDialog(const PRDocument& document, QWidget* parent)
    : PRRegisterDialog(tr("Balances"), kHelpBalances, tr("OK"), parent) {
    checkingField = new PRMoneyField;
    checkingField->setMoney(document.checkingAccount().balance());
    savingField = new PRMoneyField;
    savingField->setMoney(document.savingAccount().balance());
    auto* form = new QFormLayout;
    form->addRow(tr("&Checking balance:"), checkingField);
    form->addRow(tr("&Savings balance:"), savingField);
    contentLayout()->addLayout(form);
    addField(checkingField);
    addField(savingField);
}

Money PRBalanceDialog::checkingBalance() const {
    return checkingField->money();
}

Money PRBalanceDialog::savingBalance() const {
    return savingField->money();
}

bool PRBalanceDialog::ok() {
    if (setBalances_) {
        // The refusal's value tells which balance was refused: 0 puts the alert on the checking
        // field, anything else on the savings field.
        if (const std::optional<ValueRefusal> refusal = setBalances_(checkingBalance(), savingBalance())) {
            return refuse(refusal->value == 0 ? checkingField : savingField, refusal->alert);
        }
    }
    return true;
}
