#pragma once

#include "register/account.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QSpinBox;

// The accessory of the archive save panel: the last year to archive, chosen
// among the years the document covers except the newest, which always stays.
class PRArchiveYearVC : public QWidget {
  public:
    explicit PRArchiveYearVC(QWidget* parent = nullptr);

    // Set by the caller before the view is prepared: the span of years of
    // both accounts (at least two).
    const YearRange& yearRange() const { return yearRange_; }
    void setYearRange(const YearRange& range) { yearRange_ = range; }
    // The chosen year, which the year field edits.
    uint64_t year() const { return year_; }
    void setYear(uint64_t year);

    // Applies the year range to the field and the label; the year starts at
    // the first year.
    void awakeFromNib();

    QSpinBox* yearField() const { return yearField_; }
    QLabel* rangeLabel() const { return rangeLabel_; }

  private:
    QSpinBox* yearField_;
    QLabel* rangeLabel_;
    uint64_t year_ = 0;
    YearRange yearRange_;
};
