/*
 * Shows a reconciliation's three amounts above three buttons and keeps the strip's tint in step
 * with whether the statement matches. Figures come in through showStatus, which fills the labels,
 * switches Finish on or off and recolours the strip when the match state flips; a dark mode
 * notification recolours it too. Clicks go out as the pane's own signals, so whoever listens to
 * them carries out the steps.
 */
#include "register/window/reconcile_pane.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/kolor.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

constexpr Kolor kMatchKolor = 0x64EFFDC3;
constexpr Kolor kNoMatchKolor = 0x64C2C5FF;

QLabel* MakeAmountLabel() {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(90);
    return label;
}

// Row 0 of the grid takes the title and row 1 the amount, both right-aligned, so a figure ends
// under the end of its heading.
void AddAmountColumn(QGridLayout* grid, int column, const QString& title, QLabel* field) {
    auto* label = new QLabel(title);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, 0, column);
    grid->addWidget(field, 1, column);
}

}  // namespace

PRReconcilePane::PRReconcilePane(QWidget* parent) : KLContainerView(parent) {
    closingField = MakeAmountLabel();
    clearedField = MakeAmountLabel();
    differenceField = MakeAmountLabel();
    auto* amounts = new QGridLayout;
    AddAmountColumn(amounts, 0, tr("Statement balance"), closingField);
    AddAmountColumn(amounts, 1, tr("Cleared"), clearedField);
    AddAmountColumn(amounts, 2, tr("Difference"), differenceField);
    amounts->setHorizontalSpacing(24);

    // Letters the register window's menus leave free (F is File, E Edit).
    restartButton = new QPushButton(tr("&Restart"));
    cancelButton = new QPushButton(tr("&Cancel"));
    finishButton = new QPushButton(tr("F&inish"));
    // match_ starts out false, so Finish stays off until showStatus brings a status that matches.
    finishButton->setEnabled(false);
    for (QPushButton* button : {restartButton, cancelButton, finishButton}) {
        // Return presses the one with the focus, as in a dialog.
        button->setAutoDefault(true);
    }
    auto* row = new QHBoxLayout(this);
    row->addLayout(amounts);
    row->addStretch();
    row->addWidget(restartButton);
    row->addWidget(cancelButton);
    row->addWidget(finishButton);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(finishButton, &QPushButton::clicked, this, &PRReconcilePane::finishClicked);
    connect(cancelButton, &QPushButton::clicked, this, &PRReconcilePane::cancelClicked);
    connect(restartButton, &QPushButton::clicked, this, &PRReconcilePane::restartClicked);
    // The observer is registered under this and its lambda captures this, so the destructor must
    // remove it by the same key.
    KLNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(notification::kDarkMode), nullptr,
        [this](const KLNotification&) { setReconcileBackground(); });
    setReconcileBackground();
}

PRReconcilePane::~PRReconcilePane() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

QColor PRReconcilePane::backgroundFor(bool match, bool darkMode) {
    if (darkMode) {
        return GrayColor(match ? 5 : 6);
    }
    return ColorFromKolor(match ? kMatchKolor : kNoMatchKolor);
}

void PRReconcilePane::showStatus(const ReconcileStatus& status) {
    closingField->setText(FormatMoney(status.closingBalance));
    clearedField->setText(FormatMoney(status.cleared));
    differenceField->setText(FormatMoney(status.remaining));
    finishButton->setEnabled(status.match);
    // The tint depends on the match state and the appearance alone, so a status that only moves
    // the difference from 30 to 20 leaves background and palette untouched.
    if (status.match != match_) {
        match_ = status.match;
        setReconcileBackground();
    }
}

// Reads match_ and g_darkMode as they stand, so a caller stores the new match state first.
void PRReconcilePane::setReconcileBackground() {
    const bool dark = g_darkMode != 0;
    setBackgroundColor(backgroundFor(match_, dark));
    // The tints are fixed, so the text must not follow another appearance.
    QPalette text = palette();
    text.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    setPalette(text);
}
