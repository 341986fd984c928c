/*
 * Offers the choice of the last year to archive as an extra row in a save dialog. The spin box
 * itself holds the chosen year; setYearRange limits it, updates the label and selects the first
 * year.
 */
#include "register/dialogs/archive_year_view.h"

#include "foundation/formatting/format_string.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

PRArchiveYearVC::PRArchiveYearVC(QWidget* parent) : QWidget(parent) {
    yearField = new QSpinBox;
    yearField->setRange(0, 9999);
    yearField->setGroupSeparatorShown(false);
    rangeLabel = new QLabel;
    auto* label = new QLabel(tr("Archive the transactions up to and including the &year:"));
    label->setBuddy(yearField);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(yearField);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rangeLabel);
    layout->addLayout(row);
}

uint64_t PRArchiveYearVC::year() const {
    return uint64_t(yearField->value());
}

void PRArchiveYearVC::setYear(uint64_t year) {
    // The spin box clamps the value to its current range, so the range has to be set first.
    yearField->setValue(int(year));
}

void PRArchiveYearVC::setYearRange(const YearRange& range) {
    yearRange_ = range;
    const int64_t first = range.location;
    const int64_t last = range.location + range.length - 1;
    // Location 2001 with length 4 gives 2001 to 2003. With length 2 just 2001 remains, and the
    // field is disabled. Both branches set the enabled state and tooltip, so a later call with
    // another range leaves nothing behind.
    if (range.length > 2) {
        // The newest year is never archived.
        const int64_t newestArchivable = range.location + range.length - 2;
        yearField->setRange(int(first), int(newestArchivable));
        yearField->setEnabled(true);
        yearField->setToolTip(FormatString(u"A number from %d to %d", {first, newestArchivable}));
    } else {
        yearField->setRange(int(first), int(first));
        yearField->setEnabled(false);
        yearField->setToolTip(QString());
    }
    rangeLabel->setText(FormatString(u"The document contains transactions from %d to %d", {first, last}));
    setYear(uint64_t(first));
}

void PRArchiveYearVC::attachToSavePanel(QFileDialog& panel) {
    // Must come before layout() is read: Qt's own dialog has a grid of widgets to extend, a native
    // one does not.
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        // rowCount() is the first row below the existing controls, and the view spans all columns.
        // Adding it makes the panel its parent, so the panel deletes it.
        grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount());
    }
}
