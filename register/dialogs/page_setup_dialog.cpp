/*
 * Lets the user choose paper, orientation and margins, and gives the result as a page layout. The
 * choice lives in size_, orientation_ and margins_, with margins kept in points whatever unit is
 * on screen; pageLayout() is built from these three on each call. Changes of paper or unit refill
 * the margin fields through showMargins(), while typing in a field goes to marginEdited(). Both
 * paths end in updateRoom(), which allows OK only while the margins leave room to print.
 */
#include "register/dialogs/page_setup_dialog.h"

#include "register/prefs/print_settings_archive.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A unit the margins can be shown in. Multiplying by points turns a shown value into points, and
// dividing goes back: 0.5 in is 36 points, and 10 mm is about 28.35.
struct MarginUnit {
    const char* title;
    const char* symbol;
    QPageLayout::Unit unit;
    double points;  // points in one unit
    int decimals;
};

// The order is that of the unit pop-up, whose index picks the entry, and DefaultUnitIndex() relies
// on millimetres at 0 and inches at 1.
constexpr std::array<MarginUnit, 3> kUnits{{
    {"Millimetres", "mm", QPageLayout::Millimeter, 72.0 / 25.4, 1},
    {"Inches", "in", QPageLayout::Inch, 72.0, 2},
    {"Points", "pt", QPageLayout::Point, 1.0, 1},
}};

// Papers a register is printed on, offered when no printer says which it takes.
constexpr QPageSize::PageSizeId kCommonPaper[] = {
    QPageSize::A3,      QPageSize::A4,         QPageSize::A5,         QPageSize::A6,
    QPageSize::B5,      QPageSize::Letter,     QPageSize::Legal,      QPageSize::Executive,
    QPageSize::Tabloid, QPageSize::Envelope10, QPageSize::EnvelopeDL, QPageSize::EnvelopeC5,
};

// Sides are numbered 0 left, 1 top, 2 right, 3 bottom here, in Side(), in SetSide() and in
// marginFields; these have to agree.
const char* const kSideTitles[] = {"L&eft:", "&Top:", "&Right:", "&Bottom:"};

double Side(const QMarginsF& margins, int side) {
    const double sides[] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
    return sides[side];
}

void SetSide(QMarginsF& margins, int side, double value) {
    switch (side) {
        case 0:
            margins.setLeft(value);
            break;
        case 1:
            margins.setTop(value);
            break;
        case 2:
            margins.setRight(value);
            break;
        default:
            margins.setBottom(value);
            break;
    }
}

// Margins a hair apart still count as the same: a unit's rounding is no choice.
bool SameMargins(const QMarginsF& a, const QMarginsF& b) {
    for (int side = 0; side < 4; ++side) {
        // The tolerance is in points, as both sets of margins compared here are.
        if (std::abs(Side(a, side) - Side(b, side)) > 0.01) {
            return false;
        }
    }
    return true;
}

int DefaultUnitIndex() {
    return QLocale().measurementSystem() == QLocale::MetricSystem ? 0 : 1;
}

}  // namespace

QList<QPageSize> PRPageSetupDialog::offeredPaper(const QPageSize& current) {
    QList<QPageSize> paper = QPrinterInfo::defaultPrinter().supportedPageSizes();
    if (paper.isEmpty()) {
        for (const QPageSize::PageSizeId id : kCommonPaper) {
            paper.append(QPageSize(id));
        }
    }
    // Compared by equivalence, so the same paper under another name is not offered twice.
    const bool listed = std::any_of(paper.cbegin(), paper.cend(), [&current](const QPageSize& size) {
        return size.isEquivalentTo(current);
    });
    if (!listed && current.isValid()) {
        // Without this, a layout whose paper the printer does not list would have no item to
        // select, and the pop-up would show a different paper.
        paper.prepend(current);
    }
    return paper;
}

PRPageSetupDialog::PRPageSetupDialog(const QPageLayout& layout, QWidget* parent)
    : QDialog(parent),
      paper_(offeredPaper(layout.pageSize())),
      size_(layout.pageSize()),
      orientation_(layout.orientation()),
      margins_(layout.margins(QPageLayout::Point)),
      typed_(!SameMargins(margins_, DefaultPrintMarginsFor(size_, orientation_))) {
    setWindowTitle(tr("Page Setup"));
    auto* form = new QFormLayout;
    addPaperRows(form);
    addMarginRows(form);
    noRoomLabel = new QLabel;
    noRoomLabel->setWordWrap(true);
    noRoomLabel->setObjectName(QStringLiteral("noRoomLabel"));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(noRoomLabel);
    column->addStretch();
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last because it fills the margin fields and then updates the label and the OK button,
    // all of which must exist by now.
    showMargins();
}

void PRPageSetupDialog::addPaperRows(QFormLayout* form) {
    paperBox = new QComboBox;
    for (const QPageSize& size : paper_) {
        paperBox->addItem(size.name());
        if (size.isEquivalentTo(size_)) {
            paperBox->setCurrentIndex(paperBox->count() - 1);
        }
    }
    form->addRow(tr("Paper si&ze:"), paperBox);
    portraitButton = new QRadioButton(tr("&Portrait"));
    landscapeButton = new QRadioButton(tr("&Landscape"));
    (orientation_ == QPageLayout::Landscape ? landscapeButton : portraitButton)->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(portraitButton);
    group->addButton(landscapeButton);
    auto* row = new QHBoxLayout;
    row->addWidget(portraitButton);
    row->addWidget(landscapeButton);
    row->addStretch();
    form->addRow(tr("Orientation:"), row);
    // Connected only after the first paper and orientation are selected. Otherwise selecting them
    // would call paperChanged() before the margin fields exist.
    connect(paperBox, &QComboBox::currentIndexChanged, this, [this] { paperChanged(); });
    connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        // A switch toggles both buttons, one off and one on; reacting to the one going on handles
        // it once.
        if (on) {
            paperChanged();
        }
    });
}

void PRPageSetupDialog::addMarginRows(QFormLayout* form) {
    unitBox = new QComboBox;
    for (const MarginUnit& unit : kUnits) {
        unitBox->addItem(tr(unit.title));
    }
    unitBox->setCurrentIndex(DefaultUnitIndex());
    form->addRow(tr("Margins in &units:"), unitBox);
    for (int side = 0; side < 4; ++side) {
        auto* field = new QDoubleSpinBox;
        field->setMinimum(0.0);
        marginFields.append(field);
        form->addRow(tr(kSideTitles[side]), field);
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, side] { marginEdited(side); });
    }
    connect(unitBox, &QComboBox::currentIndexChanged, this, [this] { unitChanged(); });
}

// Margins left at the paper's defaults take the new paper's; typed ones stay.
void PRPageSetupDialog::paperChanged() {
    // Falls back to the present size when the pop-up has no current item.
    const QPageSize size = paper_.value(paperBox->currentIndex(), size_);
    const QPageLayout::Orientation orientation =
        landscapeButton->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (!typed_) {
        margins_ = DefaultPrintMarginsFor(size, orientation);
    }
    size_ = size;
    orientation_ = orientation;
    showMargins();
}

// Only the display changes, as margins_ stays in points. A margin of 20 points shows as 7.1 mm,
// yet switching back shows 20.0 again, because the rounded value is not written back.
void PRPageSetupDialog::unitChanged() {
    showMargins();
}

void PRPageSetupDialog::marginEdited(int side) {
    // showMargins() sets the fields too; without this check its rounded values would replace
    // margins_ and count as typed.
    if (showing_) {
        return;
    }
    SetSide(margins_, side, marginFields[side]->value() * kUnits[unitBox->currentIndex()].points);
    typed_ = true;
    updateRoom();
}

void PRPageSetupDialog::showMargins() {
    const MarginUnit& unit = kUnits[unitBox->currentIndex()];
    // The full rectangle follows the orientation, so width and height are already swapped for
    // landscape.
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Point).size();
    showing_ = true;
    for (int side = 0; side < 4; ++side) {
        QDoubleSpinBox* field = marginFields[side];
        // The decimals and the maximum have to be set before the value, because the spin box
        // rounds and limits a value by those in force when it is set.
        field->setDecimals(unit.decimals);
        field->setSuffix(QStringLiteral(" ") + QLatin1String(unit.symbol));
        field->setSingleStep(unit.unit == QPageLayout::Inch ? 0.05 : 1.0);
        // Even sides are left and right and are limited by the paper's width, odd ones by its
        // height. Paper 612 points wide allows up to 8.5 in.
        field->setMaximum((side % 2 == 0 ? paper.width() : paper.height()) / unit.points);
        field->setValue(Side(margins_, side) / unit.points);
    }
    showing_ = false;
    updateRoom();
}

void PRPageSetupDialog::updateRoom() {
    const MarginUnit& unit = kUnits[unitBox->currentIndex()];
    // Written anew each time, since the unit may have changed since the last call.
    const QString least = QStringLiteral("%1 %2").arg(
        QLocale().toString(kLeastPrintableLength / unit.points, 'f', unit.decimals),
        QLatin1String(unit.symbol));
    noRoomLabel->setText(tr("These margins leave no room to print on: at least %1 across and %1 down must "
                            "stay inside them.")
                             .arg(least));
    noRoomLabel->setVisible(!hasRoom());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(hasRoom());
}

QPageLayout PRPageSetupDialog::pageLayout() const {
    return QPageLayout(size_, orientation_, margins_, QPageLayout::Point);
}

bool PRPageSetupDialog::hasRoom() const {
    return HasRoomToPrint(pageLayout());
}
