#pragma once

#include "platform/settings/formatter.h"

// Shows amounts in cents in the dialogs' amount fields, an amount of 0 as an
// empty field, and reads typed amounts back (negative ones too).
class PRMoneyFormatter : public KLFormatter {
  public:
    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
};
