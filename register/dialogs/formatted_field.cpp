/*
 * Provides line edits that keep a typed value in step with their text. Each text change, by the
 * user or by a setter, is read through the formatter into value_ and then announced with
 * valueEdited(). The money and date fields add a formatter, an alert title and integer access on
 * top of that, with 0 standing in for a missing value.
 */
#include "register/dialogs/formatted_field.h"

#include "foundation/dates/day_index_formatter.h"
#include "platform/settings/formatter.h"
#include "register/alerts/register_alerts.h"
#include "register/dialogs/money_formatter.h"

#include <utility>

void FocusForMending(QLineEdit* field) {
    if (!field) {
        return;
    }
    field->window()->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

PRFormattedField::PRFormattedField(std::unique_ptr<KLFormatter> formatter, QString invalidTitle,
                                   QWidget* parent)
    : QLineEdit(parent), formatter_(std::move(formatter)), invalidTitle_(std::move(invalidTitle)) {
    // Reads the initial empty text, so that value_ is already settled before the first edit.
    readText();
    connect(this, &QLineEdit::textChanged, this, [this] {
        readText();
        Q_EMIT valueEdited();
    });
}

PRFormattedField::~PRFormattedField() = default;

// Sets only the text; value_ follows by reading that text back. A value the formatter cannot write
// empties the field.
void PRFormattedField::setValue(const QVariant& value) {
    setText(formatter_->stringForObjectValue(value).value_or(QString()));
}

bool PRFormattedField::commit() {
    if (hasValidText()) {
        return true;
    }
    GiveRegisterAlert(invalidTitle_, errorDescription_);
    FocusForMending(this);
    return false;
}

void PRFormattedField::readText() {
    QVariant value;
    errorDescription_.clear();
    if (!formatter_->getObjectValue(&value, text(), &errorDescription_)) {
        // Drops whatever a failed read may have left, since an invalid value_ is how
        // hasValidText() knows the text did not read.
        value = QVariant();
    }
    value_ = value;
}

PRMoneyField::PRMoneyField(QWidget* parent)
    : PRFormattedField(std::make_unique<PRMoneyFormatter>(), QStringLiteral("Invalid amount value."),
                       parent) {
    setAlignment(Qt::AlignRight);
}

Money PRMoneyField::money() const {
    // The same 0 comes back for unread text and for a real zero; hasValidText() tells them apart.
    return IntegerValueOf(value()).value_or(0);
}

void PRMoneyField::setMoney(Money cents) {
    setValue(QVariant::fromValue(static_cast<qint64>(cents)));
}

namespace {

std::unique_ptr<KLFormatter> BlankDayFormatter() {
    auto formatter = std::make_unique<KLDayIndexFormatter>();
    formatter->setBlankUnknown(true);
    return formatter;
}

}  // namespace

PRDateField::PRDateField(QWidget* parent)
    : PRFormattedField(BlankDayFormatter(), QStringLiteral("Invalid date."), parent) {
    setAlignment(Qt::AlignRight);
}

DayIndex PRDateField::day() const {
    return static_cast<DayIndex>(IntegerValueOf(value()).value_or(0));
}

void PRDateField::setDay(DayIndex day) {
    setValue(QVariant::fromValue(static_cast<qint64>(day)));
}
