#pragma once

#include "register/model/register_alert_text.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class PRFormattedField;
class QBoxLayout;
class QLineEdit;
class QDialogButtonBox;
class QKeyEvent;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

// The help topics of the register's dialogs.
enum RegisterHelpTopic : int32_t {
    kHelpBalances = 14,
    kHelpFind = 15,
    kHelpReconcile = 16,
    kHelpRename = 17,
    kHelpTransfer = 18,
};

// Opens the help document at a topic. Until one is installed the dialogs'
// help buttons stay in place, disabled.
using RegisterHelpHandler = std::function<void(int32_t topic)>;
void SetRegisterHelpHandler(RegisterHelpHandler handler);

// The frame of the register's small dialogs: the dialog's own controls above
// a row of Help, Cancel and the default button. Return presses the button
// that has the focus, else the default button; Escape cancels. Formatted
// fields handed to addField are committed before the dialog accepts: text
// that does not read is told about and keeps the dialog open, as does every
// value the dialog's work refuses.
class PRRegisterDialog : public QDialog {
    Q_OBJECT
  public:
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* helpButton() const { return helpButton_; }
    int32_t helpTopic() const { return helpTopic_; }

    // Runs the dialog as a sheet on the window: window-modal, answering
    // through its completion, and gone once it ends.
    void runSheet(QWidget* window);

    // Commits the fields, then ok() and the dialog closes; a field that does
    // not read, or a value ok() refuses, keeps it open.
    void accept() override;
    void giveHelp();

  protected:
    PRRegisterDialog(const QString& title, int32_t helpTopic, const QString& okTitle, QWidget* parent);

    // Where the subclass puts its controls.
    QVBoxLayout* contentLayout() const { return content_; }
    // Another button in the row before Cancel (Reset in the find dialog).
    QPushButton* addButton(const QString& title);
    void addField(PRFormattedField* field);
    // Enables the default button by the dialog's rule; called after every edit.
    virtual void updateOK() {}
    // The dialog's work once its fields have been committed; NO when it
    // refused a value (told with refuse()), which keeps the dialog open.
    virtual bool ok() { return true; }
    // Tells the refusal, then gives the keyboard back to the refused field,
    // its text selected for mending; NO.
    bool refuse(QLineEdit* field, const RegisterAlertText& alert);
    // A formatted field holds text that does not read: its dialog's button
    // stays enabled, so that pressing it tells why.
    bool holdsUnreadText() const;

    void keyPressEvent(QKeyEvent* event) override;
    // The first field takes the keyboard focus, so typing and Return work at once.
    void showEvent(QShowEvent* event) override;

  private:
    bool commitFields();
    // Tab goes through the dialog's own controls first, the buttons last.
    void putButtonsLastInTabOrder();
    void orderButtonsAsShown();
    // Alt with a button's underlined letter presses it.
    void markButtons();

    QVBoxLayout* content_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QList<PRFormattedField*> fields_;
    int32_t helpTopic_;
    bool buttonsLast_ = false;
};
