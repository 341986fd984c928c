#pragma once

#include "foundation/dates/day_index.h"
#include "register/model/money_text.h"

#include <QLineEdit>
#include <QString>
#include <QVariant>

#include <memory>

class KLFormatter;

// After an alert about the field's text: the field's window comes forward
// with the keyboard in the field and its text selected, so that typing
// mends it (the window system may have activated another window meanwhile).
void FocusForMending(QLineEdit* field);

// A text field over a formatter. Its value follows every edit whose text
// reads; text that does not read leaves no value until it is mended, and
// committing the field then tells the user why with an alert.
class PRFormattedField : public QLineEdit {
    Q_OBJECT
  public:
    // invalidTitle is the alert's title for text that does not read.
    PRFormattedField(std::unique_ptr<KLFormatter> formatter, QString invalidTitle, QWidget* parent = nullptr);
    ~PRFormattedField() override;

    // The value of the text; invalid while the text does not read.
    const QVariant& value() const { return value_; }
    // Shows the value as the formatter writes it.
    void setValue(const QVariant& value);
    bool hasValidText() const { return value_.isValid(); }
    // YES when the text reads; otherwise the alert, the text selected for
    // mending, and NO.
    bool commit();

  Q_SIGNALS:
    // After every edit, also when the new text does not read.
    void valueEdited();

  private:
    void readText();

    std::unique_ptr<KLFormatter> formatter_;
    QString invalidTitle_;
    QString errorDescription_;
    QVariant value_;
};

// An amount field: 0 shows as an empty field; "Invalid amount value." for
// text that does not read.
class PRMoneyField : public PRFormattedField {
    Q_OBJECT
  public:
    explicit PRMoneyField(QWidget* parent = nullptr);

    // 0 while the text does not read.
    Money money() const;
    void setMoney(Money cents);
};

// A date field: no date shows as an empty field; "Invalid date." for text
// that does not read.
class PRDateField : public PRFormattedField {
    Q_OBJECT
  public:
    explicit PRDateField(QWidget* parent = nullptr);

    // 0 while the text does not read.
    DayIndex day() const;
    void setDay(DayIndex day);
};
