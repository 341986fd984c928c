#pragma once

#include "register/dialogs/register_dialog.h"
#include "register/model/register_types.h"

#include <array>
#include <cstdint>

class PRDateField;
class PRFindCriteria;
class PRMoneyField;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The transaction type of each item of the find dialog's type pop-up; item
// 11 stands between the built-in and the custom types and means any type.
extern const std::array<TransactionType, 16> g_popupTypes;

// Edits the shared find criteria. Every control writes its criterion at
// once, so what was edited stays after Cancel as the start of the next find.
class PRFindDialog : public PRRegisterDialog {
    Q_OBJECT
  public:
    // Runs the dialog application-modal over the shared criteria; YES when
    // the user chose Find.
    static bool getFindCriteria(QWidget* parent = nullptr);

    explicit PRFindDialog(PRFindCriteria& criteria, QWidget* parent = nullptr);

    // The pop-ups and the other controls from the criteria.
    void setDifficultCriteria();
    // Every criterion back to "any", and the controls with them.
    void reset();

    QLineEdit* descriptionField = nullptr;
    QLineEdit* memoField = nullptr;
    QComboBox* dateOptionPopup = nullptr;
    PRDateField* firstDateField = nullptr;
    PRDateField* lastDateField = nullptr;
    QComboBox* amountOptionPopup = nullptr;
    PRMoneyField* firstAmountField = nullptr;
    PRMoneyField* lastAmountField = nullptr;
    QLineEdit* checkNumberField = nullptr;
    QComboBox* typePopup = nullptr;
    QComboBox* clearPopup = nullptr;
    QComboBox* taxPopup = nullptr;
    QComboBox* highlightPopup = nullptr;
    QCheckBox* voidedBox = nullptr;
    QCheckBox* duplicateBox = nullptr;
    QCheckBox* currentOnlyBox = nullptr;
    QPushButton* resetButton = nullptr;

  protected:
    void updateOK() override;

  private:
    QLayout* makeTextRows();
    QLayout* makeRangeRows();
    QLayout* makeStateRows();
    QLayout* makeOptionRows();
    void connectControls();
    void changeType();
    void changeClear();
    void changeMark(QComboBox* popup, void (PRFindCriteria::*set)(uint8_t));
    void showCriteria();

    PRFindCriteria& criteria_;
    // Set while the controls are being filled from the criteria.
    bool showing_ = false;
};
