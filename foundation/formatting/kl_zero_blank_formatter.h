#pragma once

#include "foundation/dates/app_calendar.h"
#include "platform/settings/formatter.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

// A number formatter for fields where zero shows as an empty field: the empty
// text reads as 0 and a value of 0 is written as "". Everything else is read
// and written in the formatter's locale.
class KLZeroBlankFormatter : public KLFormatter {
  public:
    explicit KLZeroBlankFormatter(const QLocale& locale = AppLocale()) : locale_(locale) {}

    const QLocale& locale() const { return locale_; }
    void setLocale(const QLocale& locale) { locale_ = locale; }

    // "" for a value that reads as the number 0, and for a value that is not
    // a number.
    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    // Stores the number as a double.
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
    // False, with errorDescription set when given, for text that is not a
    // number; the value is then left as it was.
    bool getObjectValue(double* value, const QString& string, QString* errorDescription) const;

  private:
    QLocale locale_;
};
