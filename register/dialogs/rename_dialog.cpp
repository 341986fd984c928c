/*
 * Takes a new description, tidies it and hands it to a handler. The tidied name decides both
 * whether the button is enabled and what ok() measures and passes on.
 */
#include "register/dialogs/rename_dialog.h"

#include "foundation/strings/text_cleanup.h"
#include "register/model/transaction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

PRRenameDialog* PRRenameDialog::runSheetForWindow(QWidget* window, RenameHandler rename) {
    auto* dialog = new PRRenameDialog(window);
    dialog->rename_ = std::move(rename);
    dialog->runSheet(window);
    return dialog;
}

PRRenameDialog::PRRenameDialog(QWidget* parent)
    : PRRegisterDialog(tr("Rename Transactions"), kHelpRename, tr("Rename"), parent) {
    nameField = new QLineEdit;
    nameField->setMinimumWidth(260);
    auto* form = new QFormLayout;
    form->addRow(tr("&New description:"), nameField);
    contentLayout()->addLayout(form);
    // A plain line edit can't go through addField, so it is connected here; textChanged also fires
    // for setName, which keeps the button in step.
    connect(nameField, &QLineEdit::textChanged, this, [this] { updateOK(); });
    updateOK();
}

QString PRRenameDialog::name() const {
    return nameField->text();
}

void PRRenameDialog::setName(const QString& name) {
    nameField->setText(name);
}

std::optional<QString> PRRenameDialog::tidiedName() const {
    return cleanUp(name(), false, false);
}

void PRRenameDialog::updateOK() {
    okButton()->setEnabled(tidiedName().has_value());
}

bool PRRenameDialog::ok() {
    const std::optional<QString> tidied = tidiedName();
    // The tidied text is measured, not the typed one, and a name of exactly kMaxTextLength still
    // passes.
    if (tidied && tidied->size() > kMaxTextLength) {
        return refuse(nameField, TextTooLongAlert(tr("description"), *tidied, kMaxTextLength));
    }
    if (rename_ && tidied) {
        rename_(*tidied);
    }
    return true;
}
