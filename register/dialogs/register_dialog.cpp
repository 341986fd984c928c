#include "register/dialogs/register_dialog.h"

#include "register/dialogs/formatted_field.h"

#include "platform/keys/menu_mnemonics.h"
#include "register/alerts/register_alerts.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace {

RegisterHelpHandler& HelpHandler() {
    static RegisterHelpHandler handler;
    return handler;
}

bool IsReturnKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The letters the dialog's own labels and buttons mark.
QList<QChar> LettersOutside(const QWidget* dialog, const QWidget* buttonRow) {
    QList<QChar> letters;
    for (const QWidget* child : dialog->findChildren<QWidget*>()) {
        if (buttonRow->isAncestorOf(child)) {
            continue;
        }
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(child); label && label->buddy()) {
            text = label->text();
        }
        if (const QChar letter = mnemonics::letterOf(text); !letter.isNull()) {
            letters.append(letter);
        }
    }
    return letters;
}

}  // namespace

void SetRegisterHelpHandler(RegisterHelpHandler handler) {
    HelpHandler() = std::move(handler);
}

PRRegisterDialog::PRRegisterDialog(const QString& title, int32_t helpTopic, const QString& okTitle,
                                   QWidget* parent)
    : QDialog(parent), helpTopic_(helpTopic) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    content_ = new QVBoxLayout;
    layout->addLayout(content_);
    layout->addStretch();

    buttons_ = new QDialogButtonBox;
    helpButton_ = buttons_->addButton(QDialogButtonBox::Help);
    // A click leaves the focus in the field being typed into, which gets it
    // back once the help closes; Tab still reaches the button.
    helpButton_->setFocusPolicy(Qt::TabFocus);
    helpButton_->setEnabled(bool(HelpHandler()));
    cancelButton_ = buttons_->addButton(QDialogButtonBox::Cancel);
    okButton_ = buttons_->addButton(okTitle, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons_);
    // Only a button inside its dialog becomes the dialog's own default. The
    // others stay auto-default: the one with the focus takes Return and is
    // drawn as the default until the focus leaves it.
    okButton_->setDefault(true);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(helpButton_, &QPushButton::clicked, this, &PRRegisterDialog::giveHelp);
}

void PRRegisterDialog::runSheet(QWidget* window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    updateOK();
    open();
}

QPushButton* PRRegisterDialog::addButton(const QString& title) {
    return buttons_->addButton(title, QDialogButtonBox::ResetRole);
}

void PRRegisterDialog::addField(PRFormattedField* field) {
    fields_.append(field);
    connect(field, &PRFormattedField::valueEdited, this, [this] { updateOK(); });
}

void PRRegisterDialog::accept() {
    if (!commitFields() || !ok()) {
        return;
    }
    QDialog::accept();
}

bool PRRegisterDialog::refuse(QLineEdit* field, const RegisterAlertText& alert) {
    GiveRegisterAlert(alert);
    FocusForMending(field);
    return false;
}

bool PRRegisterDialog::holdsUnreadText() const {
    for (const PRFormattedField* field : fields_) {
        if (!field->hasValidText()) {
            return true;
        }
    }
    return false;
}

void PRRegisterDialog::giveHelp() {
    if (const RegisterHelpHandler& handler = HelpHandler()) {
        handler(helpTopic_);
    }
}

void PRRegisterDialog::keyPressEvent(QKeyEvent* event) {
    // A disabled default button ignores Return; the user still hears why.
    if (IsReturnKey(event) && !commitFields()) {
        return;
    }
    QDialog::keyPressEvent(event);
}

void PRRegisterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    putButtonsLastInTabOrder();
    // The row sends the focus it is given to the default button, which Tab
    // would then reach before any button standing ahead of it: Help never.
    buttons_->setFocusProxy(nullptr);
    markButtons();
    // A field the dialog chose keeps the focus.
    if (QWidget* chosen = focusWidget(); chosen && !buttons_->isAncestorOf(chosen)) {
        return;
    }
    // The buttons are made before the dialog's own controls, so without this
    // the focus would start on a button.
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(this) &&
            isAncestorOf(widget)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void PRRegisterDialog::putButtonsLastInTabOrder() {
    if (buttonsLast_) {
        return;
    }
    buttonsLast_ = true;
    // A widget given a parent joins the end of its window's focus chain.
    auto* frame = static_cast<QVBoxLayout*>(layout());
    frame->removeWidget(buttons_);
    buttons_->setParent(nullptr);
    buttons_->setParent(this);
    frame->addWidget(buttons_);
    buttons_->show();
    orderButtonsAsShown();
}

// The move above leaves the row's buttons in the order they were made (Help
// first); Tab crosses them as they stand, wherever the desktop puts Help.
void PRRegisterDialog::orderButtonsAsShown() {
    QAbstractButton* previous = nullptr;
    const QLayout* row = buttons_->layout();
    for (int i = 0; row && i < row->count(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(row->itemAt(i)->widget());
        if (!button) {
            continue;
        }
        if (previous) {
            setTabOrder(previous, button);
        }
        previous = button;
    }
}

// Each button gets a letter none of the dialog's controls has, keeping one
// it was given (Reset E) or the desktop's theme gave it where that is free.
void PRRegisterDialog::markButtons() {
    const QList<QAbstractButton*> buttons = buttons_->buttons();
    QList<mnemonics::Wish> titles;
    for (const QAbstractButton* button : buttons) {
        titles.append({mnemonics::plainText(button->text()), mnemonics::letterOf(button->text())});
    }
    const QList<QChar> letters = mnemonics::chooseLetters(titles, LettersOutside(this, buttons_));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        buttons[i]->setText(mnemonics::marked(titles[i].title, letters[i]));
    }
}

bool PRRegisterDialog::commitFields() {
    for (PRFormattedField* field : fields_) {
        if (!field->commit()) {
            return false;
        }
    }
    return true;
}
