#pragma once

#include "foundation/formatting/measure.h"
#include "platform/settings/formatter.h"

// Shows measures in a preferred unit and reads lengths typed with units,
// decimals, fractions ("1 1/2 in") and feet and inches (5'6).
class KLMeasureFormatter : public KLFormatter {
  public:
    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;

    QString minimumString() const;
    QString maximumString() const;

    Measure minimum() const { return minimum_; }
    void setMinimum(Measure minimum) { minimum_ = minimum; }
    Measure maximum() const { return maximum_; }
    void setMaximum(Measure maximum) { maximum_ = maximum; }
    int32_t preferredUnit() const { return preferredUnit_; }
    void setPreferredUnit(int32_t unit) { preferredUnit_ = unit; }
    // A plain number shown and read without a unit.
    bool scalar() const { return scalar_; }
    void setScalar(bool scalar) { scalar_ = scalar; }
    bool showUnits() const { return showUnits_; }
    void setShowUnits(bool showUnits) { showUnits_ = showUnits; }

  private:
    QString limitString(Measure limit) const;

    Measure minimum_ = 0;
    Measure maximum_ = kLargestMeasure;
    int32_t preferredUnit_ = kUnitCurrent;
    bool scalar_ = false;
    bool showUnits_ = true;
};
