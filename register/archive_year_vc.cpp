/*
 * Lets the user pick the last year to archive and shows the span of years the document covers. The
 * caller sets the year range first and then calls awakeFromNib, which limits the field; edits
 * afterwards reach year_ through valueChanged.
 */
#include "register/archive_year_vc.h"

#include "foundation/format_string.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

PRArchiveYearVC::PRArchiveYearVC(QWidget* parent)
    : QWidget(parent), yearField_(new QSpinBox(this)), rangeLabel_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(tr("Archive transactions up to and including the year:"), yearField_);
    layout->addLayout(form);
    layout->addWidget(rangeLabel_);
    yearField_->setGroupSeparatorShown(false);
    connect(yearField_, &QSpinBox::valueChanged, this, [this](int value) { year_ = uint64_t(value); });
}

void PRArchiveYearVC::setYear(uint64_t year) {
    year_ = year;
    yearField_->setValue(int(year));
}

void PRArchiveYearVC::awakeFromNib() {
    const int first = int(yearRange_.location);
    const int last = int(yearRange_.location + yearRange_.length - 1);
    // Location 2001 with length 4 covers 2001 to 2004 and offers 2001 to 2003. With length 2 only
    // 2001 is left, so the field is disabled.
    if (yearRange_.length > 2) {
        yearField_->setRange(first, last - 1);
        yearField_->setToolTip(FormatString(u"A number from from %d to %d", {first, last - 1}));
    } else {
        yearField_->setRange(first, first);
        yearField_->setEnabled(false);
    }
    rangeLabel_->setText(FormatString(u"The document contains transactions from %d to %d", {first, last}));
    setYear(uint64_t(first));
}
