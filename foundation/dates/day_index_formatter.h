#pragma once

#include "platform/settings/formatter.h"

// Shows day indexes in fields and reads typed dates back into them. Day 0
// reads "<Unknown>", or nothing with blankUnknown.
class KLDayIndexFormatter : public KLFormatter {
  public:
    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
    std::optional<KLAttributedText> attributedStringForObjectValue(
        const QVariant& value, const QTextCharFormat& defaultAttributes) const override;

    bool blankUnknown() const { return blankUnknown_; }
    void setBlankUnknown(bool blankUnknown) { blankUnknown_ = blankUnknown; }

  private:
    bool blankUnknown_ = false;
};
