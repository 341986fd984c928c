#pragma once

#include "register/dialogs/register_dialog.h"

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

// The new description of the selected transactions: a name longer than a
// description holds is refused, never cut.
class PRRenameDialog : public PRRegisterDialog {
    Q_OBJECT
  public:
    // Gets the name tidied (never empty): the window records the undo step
    // and renames the rows (RenameTransactions).
    using RenameHandler = std::function<void(const QString& name)>;

    static PRRenameDialog* runSheetForWindow(QWidget* window, RenameHandler rename);

    explicit PRRenameDialog(QWidget* parent = nullptr);

    // The name as typed, and as it will be given: tidied, nullopt when
    // nothing is left.
    QString name() const;
    void setName(const QString& name);
    std::optional<QString> tidiedName() const;

    QLineEdit* nameField = nullptr;

  protected:
    void updateOK() override;
    bool ok() override;

  private:
    RenameHandler rename_;
};
