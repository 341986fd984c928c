#pragma once

#include "register/model/account.h"

#include <QWidget>

#include <cstdint>

class QFileDialog;
class QLabel;
class QSpinBox;

// The accessory of the archive's save panel: the last year to archive, from
// the first year of the document to the year before its newest.
class PRArchiveYearVC : public QWidget {
    Q_OBJECT
  public:
    explicit PRArchiveYearVC(QWidget* parent = nullptr);

    uint64_t year() const;
    void setYear(uint64_t year);
    const YearRange& yearRange() const { return yearRange_; }
    // The span of years of both accounts; the field and the label follow,
    // and the year becomes the first one.
    void setYearRange(const YearRange& range);

    // Puts the view below the controls of a save panel that is not the
    // desktop's own (only those take accessories).
    void attachToSavePanel(QFileDialog& panel);

    QSpinBox* yearField = nullptr;
    QLabel* rangeLabel = nullptr;

  private:
    YearRange yearRange_;
};
