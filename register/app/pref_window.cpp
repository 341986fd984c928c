/*
 * Builds the preferences window as two columns of titled groups and keeps pointers to the controls
 * that the controller fills and listens to. The constructor calls the group builders, which create
 * those controls, so the pointers are valid once it returns. Widgets start without a parent and
 * get one when their layout is installed, after which Qt's parent tree deletes them. Two things go
 * beyond layout: painting the highlight swatch and announcing that the window is being hidden.
 */
#include "register/app/pref_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr QSize kSwatchSize(36, 14);

// The box has no parent until MakeGroup installs the layout on its group, which then owns it.
QCheckBox* AddCheckBox(QVBoxLayout* layout, const QString& title) {
    auto* box = new QCheckBox(title);
    layout->addWidget(box);
    return box;
}

QGroupBox* MakeGroup(const QString& title, QLayout* layout) {
    auto* group = new QGroupBox(title);
    group->setLayout(layout);
    return group;
}

}  // namespace

PRPrefWindow::PRPrefWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Preferences"));
    // The builders must run before the loop over the push buttons below, which uses pointers they
    // set.
    auto* left = new QVBoxLayout;
    left->addWidget(makeRegisterBox());
    left->addWidget(makeSavingBox());
    left->addWidget(makeTabsBox());
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(makeLookBox());
    right->addWidget(makeTypesBox());
    right->addStretch();
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    // Not a dialog, so its buttons would leave Return alone: the one with the
    // focus takes it, as in a dialog.
    for (QPushButton* button : {colorButton, resetHighlightButton, selectFontButton}) {
        button->setAutoDefault(true);
    }
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        // Closing only hides the window, as it is not set to be deleted on close; hideEvent then
        // sends willHide, and the same window can be shown again.
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
}

QWidget* PRPrefWindow::makeRegisterBox() {
    auto* layout = new QVBoxLayout;
    autoCompleteBox = AddCheckBox(layout, tr("&Complete descriptions and types while typing"));
    matchCaseBox = AddCheckBox(layout, tr("&Match case in the description list"));
    sortWithEntryBox = AddCheckBox(layout, tr("Sort transactions of one day by e&ntry time"));
    sortDateChangeBox = AddCheckBox(layout, tr("Move a transaction when its &date changes"));
    redNegativesBox = AddCheckBox(layout, tr("Show negative balances in &red"));
    return MakeGroup(tr("Register"), layout);
}

QWidget* PRPrefWindow::makeSavingBox() {
    auto* layout = new QVBoxLayout;
    makeBackupBox = AddCheckBox(layout, tr("&Keep the previous version as a backup"));
    hideExtensionBox = AddCheckBox(layout, tr("Hide the e&xtension of saved files"));
    return MakeGroup(tr("Saving"), layout);
}

QWidget* PRPrefWindow::makeTabsBox() {
    auto* layout = new QVBoxLayout;
    tabOverrideMatrix = new QButtonGroup(this);
    const QString titles[] = {tr("Follow the &system setting (on Linux, new windows)"),
                              tr("Open documents in new &windows"), tr("Open documents in &tabs")};
    // The row number becomes the button's id, which the controller uses directly as the tab
    // override, so the order of the titles must match the values' meaning.
    for (int row = 0; row < 3; ++row) {
        auto* button = new QRadioButton(titles[row]);
        tabOverrideMatrix->addButton(button, row);
        layout->addWidget(button);
    }
    return MakeGroup(tr("Window tabs"), layout);
}

QWidget* PRPrefWindow::makeLookBox() {
    auto* form = new QFormLayout;
    colorButton = new QPushButton;
    // Matches the pixmap drawn by showHighlightColor, so the swatch is shown at its own size.
    colorButton->setIconSize(kSwatchSize);
    // The button has an icon but no text, so a screen reader needs this name.
    colorButton->setAccessibleName(tr("Highlight colour"));
    colorButton->setToolTip(tr("Choose the colour of highlighted transactions"));
    resetHighlightButton = new QPushButton(tr("R&eset"));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorButton);
    colorRow->addWidget(resetHighlightButton);
    colorRow->addStretch();
    auto* colorLabel = new QLabel(tr("&Highlight colour:"));
    colorLabel->setBuddy(colorButton);
    form->addRow(colorLabel, colorRow);

    selectFontButton = new QPushButton(tr("Se&lect…"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(selectFontButton);
    fontRow->addStretch();
    auto* fontLabel = new QLabel(tr("&Print font:"));
    fontLabel->setBuddy(selectFontButton);
    form->addRow(fontLabel, fontRow);
    fontSample = new QLabel;
    fontSample->setAlignment(Qt::AlignCenter);
    fontSample->setFrameShape(QFrame::StyledPanel);
    fontSample->setFrameShadow(QFrame::Sunken);
    // The height is left to the controller, which fixes it to suit the font; only the width
    // follows the layout.
    fontSample->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->addRow(fontSample);
    return MakeGroup(tr("Highlight and printing"), form);
}

QWidget* PRPrefWindow::makeTypesBox() {
    auto* form = new QFormLayout;
    auto* grid = new QGridLayout;
    for (int tag = 0; tag < int(customFields.size()); ++tag) {
        auto* field = new QLineEdit;
        // The controller reads this property when an edit ends, to find the slot the name belongs
        // to. It must equal the index in customFields, by which the fields are filled.
        field->setProperty("tag", tag);
        field->setPlaceholderText(QStringLiteral("custom %1").arg(tag));
        field->setAccessibleName(tr("Custom type %1").arg(tag));
        customFields[tag] = field;
        // Fills two columns row by row: tags 0 and 1 go in the first row, 2 and 3 in the second.
        grid->addWidget(field, tag / 2, tag % 2);
    }
    auto* customLabel = new QLabel(tr("C&ustom types:"));
    customLabel->setBuddy(customFields[0]);
    form->addRow(customLabel, grid);

    triggerField = new QLineEdit;
    triggerField->setReadOnly(true);
    auto* triggerLabel = new QLabel(tr("T&ype letters:"));
    triggerLabel->setBuddy(triggerField);
    form->addRow(triggerLabel, triggerField);
    auto* note =
        new QLabel(tr("Type one of these letters into the # column to choose a type; "
                      "letters marked * are shared and choose the first type."));
    note->setWordWrap(true);
    form->addRow(note);
    return MakeGroup(tr("Transaction types"), form);
}

void PRPrefWindow::showHighlightColor(const QColor& color) {
    QPixmap swatch(kSwatchSize);
    // A new pixmap's contents are undefined, so it is cleared first; a translucent colour then
    // keeps its transparency.
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.fillRect(swatch.rect(), color);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past the rectangle's width and height. For the 36 by
    // 14 swatch a 35 by 13 rectangle is drawn, which keeps the right and bottom edges inside the
    // pixmap.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    // Painting has to finish before the pixmap is handed to the icon.
    painter.end();
    colorButton->setIcon(QIcon(swatch));
}

void PRPrefWindow::hideEvent(QHideEvent* event) {
    // Sent before the base class handles the event, so a directly connected receiver ends its edit
    // first.
    Q_EMIT willHide();
    QWidget::hideEvent(event);
}
