/*
 * Asks for an amount, a date and a direction and offers them to a handler that may refuse. The
 * base class commits both fields before ok() runs, so amount() and date() read settled values
 * there.
 */
#include "register/dialogs/transfer_dialog.h"

#include "register/dialogs/formatted_field.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

PRTransferDialog* PRTransferDialog::runSheetForWindow(QWidget* window, TransferHandler transfer) {
    auto* dialog = new PRTransferDialog(window);
    dialog->transfer_ = std::move(transfer);
    dialog->runSheet(window);
    return dialog;
}

PRTransferDialog::PRTransferDialog(QWidget* parent)
    : PRRegisterDialog(tr("Transfer"), kHelpTransfer, tr("Transfer"), parent) {
    amountField = new PRMoneyField;
    dateField = new PRDateField;
    dateField->setDay(DayIndexForToday());
    toSavingsButton = new QRadioButton(tr("From &checking to savings"));
    toCheckingButton = new QRadioButton(tr("From &savings to checking"));
    toCheckingButton->setChecked(true);
    // The group is exclusive and one button starts checked, so one of the two is on at a time and
    // toSavings() needs to ask only its own button.
    auto* direction = new QButtonGroup(this);
    direction->addButton(toSavingsButton);
    direction->addButton(toCheckingButton);

    auto* form = new QFormLayout;
    form->addRow(tr("&Amount:"), amountField);
    form->addRow(tr("&Date:"), dateField);
    form->addRow(tr("Direction:"), toSavingsButton);
    form->addRow(QString(), toCheckingButton);
    contentLayout()->addLayout(form);
    addField(amountField);
    addField(dateField);
    updateOK();
}

Money PRTransferDialog::amount() const {
    return amountField->money();
}

DayIndex PRTransferDialog::date() const {
    return dateField->day();
}

bool PRTransferDialog::toSavings() const {
    return toSavingsButton->isChecked();
}

void PRTransferDialog::updateOK() {
    const bool typed = !amountField->text().trimmed().isEmpty() && !dateField->text().trimmed().isEmpty();
    // Unread text enables the button even while the other field is empty, so that pressing it
    // gives the reason.
    okButton()->setEnabled(typed || holdsUnreadText());
}

bool PRTransferDialog::ok() {
    // An amount of 0 gets the below-one-cent reason, -5 the negative one; 1 is the smallest that
    // goes on to the handler.
    if (amount() < 1) {
        return refuse(amountField,
                      InvalidAmountAlert(amountField->text(), amount() < 0 ? NegativeAmountReason()
                                                                           : TransferBelowOneCentReason()));
    }
    if (transfer_) {
        // An empty result means the transfer was taken and the dialog may close. A refusal is
        // shown and the focus returns to the amount.
        if (const std::optional<ValueRefusal> refusal = transfer_(amount(), toSavings(), date())) {
            return refuse(amountField, refusal->alert);
        }
    }
    return true;
}
