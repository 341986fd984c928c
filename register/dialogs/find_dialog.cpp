/*
 * Lets the user edit the search criteria in place and reports whether Find was chosen. Data runs
 * both ways: control signals write into the criteria object through the wrapper made in
 * connectControls(), and setDifficultCriteria() fills the controls from that object. The showing_
 * flag separates the two directions, so that filling a control is not taken for an edit. The
 * controls have to exist before they are connected, and connecting and filling come last in the
 * constructor. After each edit or fill, the Find button is brought up to date.
 */
#include "register/dialogs/find_dialog.h"

#include "foundation/formatting/format_string.h"
#include "platform/base/lenient_number.h"
#include "platform/clipboard/text_paste.h"
#include "register/dialogs/formatted_field.h"
#include "register/model/find_criteria.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Indexed by pop-up item, so its order has to match what MakeTypePopup() adds: items 0 to 10 are
// the fixed titles, 11 is the separator and the custom types start at 12.
const std::array<TransactionType, 16> g_popupTypes = {
    kTypeAny,       kTypeAmex,    kTypeBillpay,     kTypeCheck,           kTypeCredit,
    kTypeDebit,     kTypeDeposit, kTypeDiscover,    kTypeMaster,          kTypeTransfer,
    kTypeVisa,      kTypeAny,     kTypeFirstCustom, kTypeFirstCustom + 1, kTypeFirstCustom + 2,
    kTypeLastCustom};

namespace {

constexpr int kSeparatorItem = 11;
// Stands for "any" next to the real clear states 0 to 2 that the pop-up offers.
constexpr ClearState kAnyClearState = 3;

// A custom type the user has not named gets a numbered title counted from 0, so the first one
// reads "custom 0".
QString CustomTypeTitle(TransactionType type) {
    const std::optional<QString>& name = g_typeNames[size_t(type)];
    return name ? *name : FormatString(u"custom %d", {int64_t(type - kTypeFirstCustom)});
}

QComboBox* MakeTypePopup() {
    auto* popup = new QComboBox;
    popup->addItems({QObject::tr("Any type"), QStringLiteral("amex"), QStringLiteral("billpay"),
                     QStringLiteral("check"), QStringLiteral("credit"), QStringLiteral("debit"),
                     QStringLiteral("deposit"), QStringLiteral("discover"), QStringLiteral("master"),
                     QStringLiteral("transfer"), QStringLiteral("visa")});
    // A separator takes up an item index of its own, which is why g_popupTypes has an entry for
    // it.
    popup->insertSeparator(kSeparatorItem);
    for (TransactionType type = kTypeFirstCustom; type <= kTypeLastCustom; ++type) {
        popup->addItem(CustomTypeTitle(type));
    }
    return popup;
}

QComboBox* MakePopup(const QStringList& items) {
    auto* popup = new QComboBox;
    popup->addItems(items);
    return popup;
}

// The item of a tax or highlight option: any, no, yes.
int MarkItem(uint8_t option) {
    if (option == PRFindCriteria::kAnyMark) {
        return 0;
    }
    // Any other nonzero option counts as yes, not just 1.
    return option == 0 ? 1 : 2;
}

// The way back from MarkItem(): item 0 gives kAnyMark, item 1 (no) gives 0 and item 2 (yes) gives
// 1.
uint8_t MarkOption(int item) {
    if (item == 0) {
        return PRFindCriteria::kAnyMark;
    }
    return item == 2 ? 1 : 0;
}

// An empty field means that the text is no criterion at all, which is not the same as searching
// for an empty text.
std::optional<QString> TextCriterion(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

bool PRFindDialog::getFindCriteria(QWidget* parent) {
    PRFindDialog dialog(PRFindCriteria::sharedInstance(), parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Cancel only changes the return value; the criteria are not put back.
    return dialog.exec() == QDialog::Accepted;
}

// The four make functions and addButton() create the controls that connectControls() and
// setDifficultCriteria() then use through the member pointers, so these two calls have to stay
// after them.
PRFindDialog::PRFindDialog(PRFindCriteria& criteria, QWidget* parent)
    : PRRegisterDialog(tr("Find Transactions"), kHelpFind, tr("Find"), parent), criteria_(criteria) {
    contentLayout()->addLayout(makeTextRows());
    contentLayout()->addLayout(makeRangeRows());
    contentLayout()->addLayout(makeStateRows());
    contentLayout()->addLayout(makeOptionRows());
    resetButton = addButton(tr("R&eset"));
    connectControls();
    setDifficultCriteria();
}

QLayout* PRFindDialog::makeTextRows() {
    descriptionField = new QLineEdit;
    descriptionField->setMinimumWidth(280);
    memoField = new QLineEdit;
    auto* form = new QFormLayout;
    form->addRow(tr("&Description contains:"), descriptionField);
    form->addRow(tr("&Memo contains:"), memoField);
    return form;
}

QLayout* PRFindDialog::makeRangeRows() {
    dateOptionPopup = MakePopup({tr("Date"), tr("Change date"), tr("Entry date")});
    firstDateField = new PRDateField;
    lastDateField = new PRDateField;
    amountOptionPopup = MakePopup({tr("Payment"), tr("Deposit")});
    firstAmountField = new PRMoneyField;
    lastAmountField = new PRMoneyField;
    checkNumberField = new QLineEdit;
    // The pattern also accepts an empty text, so the number can be cleared again.
    checkNumberField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,19}")), checkNumberField));
    checkNumberField->setProperty(text_paste::kTakesProperty, tr("a check number of up to 19 digits"));
    checkNumberField->setAlignment(Qt::AlignRight);

    // Each pop-up and field has a label of its own, so that Alt reaches it.
    auto* grid = new QGridLayout;
    const auto addLabel = [grid](const QString& title, QWidget* buddy, int row, int column) {
        auto* label = new QLabel(title);
        label->setBuddy(buddy);
        grid->addWidget(label, row, column);
    };
    // A row: the pop-up that chooses what the range is of, then its ends.
    const auto addRange = [grid, addLabel](int row, const QStringList& titles,
                                           const QList<QWidget*>& controls) {
        // Each label sits just left of its control: the pairs take columns 0 and 1, 2 and 3, 4 and
        // 5. Both lists therefore need three entries in the same order.
        for (int i = 0; i < 3; ++i) {
            addLabel(titles[i], controls[i], row, 2 * i);
            grid->addWidget(controls[i], row, 2 * i + 1);
        }
    };
    addRange(0, {tr("Date ran&ge:"), tr("&from"), tr("t&o")},
             {dateOptionPopup, firstDateField, lastDateField});
    addRange(1, {tr("&Amount range:"), tr("f&rom"), tr("&to")},
             {amountOptionPopup, firstAmountField, lastAmountField});
    addLabel(tr("Check &number:"), checkNumberField, 2, 0);
    grid->addWidget(checkNumberField, 2, 1);
    // Only the formatted fields are registered with the base dialog, since their text may fail to
    // read. The check number is a plain line edit held to digits by its validator.
    addField(firstDateField);
    addField(lastDateField);
    addField(firstAmountField);
    addField(lastAmountField);
    return grid;
}

QLayout* PRFindDialog::makeStateRows() {
    typePopup = MakeTypePopup();
    clearPopup = MakePopup({tr("Any"), tr("Not cleared"), tr("Cleared now (-)"), tr("Reconciled (✓)")});
    taxPopup = MakePopup({tr("Any"), tr("No"), tr("Yes")});
    highlightPopup = MakePopup({tr("Any"), tr("No"), tr("Yes")});
    auto* left = new QFormLayout;
    left->addRow(tr("T&ype:"), typePopup);
    left->addRow(tr("Ta&x:"), taxPopup);
    auto* right = new QFormLayout;
    right->addRow(tr("C&leared:"), clearPopup);
    right->addRow(tr("&Highlight:"), highlightPopup);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(right);
    return row;
}

QLayout* PRFindDialog::makeOptionRows() {
    voidedBox = new QCheckBox(tr("&Voided transactions only"));
    duplicateBox = new QCheckBox(tr("D&uplicate check numbers only"));
    currentOnlyBox = new QCheckBox(tr("&Search only the transactions shown"));
    auto* column = new QVBoxLayout;
    column->addWidget(voidedBox);
    column->addWidget(duplicateBox);
    column->addWidget(currentOnlyBox);
    return column;
}

void PRFindDialog::connectControls() {
    // Wraps a change into a slot that does nothing while the controls are being filled. Without
    // that guard a fallback shown in a pop-up would overwrite the criterion: a type missing from
    // g_popupTypes shows as "Any type" and would then be stored as such. The change comes before
    // updateOK(), which reads the criteria it has just altered.
    auto edit = [this](auto&& change) {
        return [this, change] {
            if (!showing_) {
                change();
                updateOK();
            }
        };
    };
    connect(descriptionField, &QLineEdit::textChanged, this,
            edit([this] { criteria_.setDescription(TextCriterion(descriptionField->text())); }));
    connect(memoField, &QLineEdit::textChanged, this,
            edit([this] { criteria_.setMemo(TextCriterion(memoField->text())); }));
    connect(dateOptionPopup, &QComboBox::currentIndexChanged, this,
            edit([this] { criteria_.setDateOption(dateOptionPopup->currentIndex()); }));
    // valueEdited is used instead of textChanged because it is emitted after the field has read
    // its new text. Text that does not read arrives here as day 0, and in the amount fields as 0
    // cents.
    connect(firstDateField, &PRFormattedField::valueEdited, this,
            edit([this] { criteria_.setFirstDate(firstDateField->day()); }));
    connect(lastDateField, &PRFormattedField::valueEdited, this,
            edit([this] { criteria_.setLastDate(lastDateField->day()); }));
    connect(amountOptionPopup, &QComboBox::currentIndexChanged, this,
            edit([this] { criteria_.setAmountOption(amountOptionPopup->currentIndex()); }));
    connect(firstAmountField, &PRFormattedField::valueEdited, this,
            edit([this] { criteria_.setFirstAmount(firstAmountField->money()); }));
    connect(lastAmountField, &PRFormattedField::valueEdited, this,
            edit([this] { criteria_.setLastAmount(lastAmountField->money()); }));
    connect(checkNumberField, &QLineEdit::textChanged, this,
            edit([this] { criteria_.setCheckNumber(uint64_t(LenientInteger(checkNumberField->text()))); }));
    connect(typePopup, &QComboBox::currentIndexChanged, this, edit([this] { changeType(); }));
    connect(clearPopup, &QComboBox::currentIndexChanged, this, edit([this] { changeClear(); }));
    connect(taxPopup, &QComboBox::currentIndexChanged, this,
            edit([this] { changeMark(taxPopup, &PRFindCriteria::setTaxOption); }));
    connect(highlightPopup, &QComboBox::currentIndexChanged, this,
            edit([this] { changeMark(highlightPopup, &PRFindCriteria::setHighlightOption); }));
    connect(voidedBox, &QCheckBox::toggled, this,
            edit([this] { criteria_.setVoided(voidedBox->isChecked()); }));
    connect(duplicateBox, &QCheckBox::toggled, this,
            edit([this] { criteria_.setDuplicateChecks(duplicateBox->isChecked()); }));
    connect(currentOnlyBox, &QCheckBox::toggled, this,
            edit([this] { criteria_.setSearchCurrentOnly(currentOnlyBox->isChecked()); }));
    connect(resetButton, &QPushButton::clicked, this, &PRFindDialog::reset);
}

void PRFindDialog::changeType() {
    const int item = typePopup->currentIndex();
    // The index is -1 when the pop-up has no current item; the criterion then stays as it was.
    if (item >= 0 && size_t(item) < g_popupTypes.size()) {
        criteria_.setTransType(g_popupTypes[size_t(item)]);
    }
}

void PRFindDialog::changeClear() {
    const int item = clearPopup->currentIndex();
    // Items 1 to 3 are the states 0 to 2, so "Reconciled" at item 3 stores 2. Item 0, or no
    // current item, stores the "any" state.
    criteria_.setClearState(item <= 0 ? kAnyClearState : item - 1);
}

// Shared by the tax and highlight pop-ups, which have the same three items; the member pointer
// says which criterion to set.
void PRFindDialog::changeMark(QComboBox* popup, void (PRFindCriteria::*set)(uint8_t)) {
    (criteria_.*set)(MarkOption(popup->currentIndex()));
}

void PRFindDialog::setDifficultCriteria() {
    // Raised for the whole fill, including showCriteria(), so that none of the signals sent by the
    // setters reaches the criteria.
    showing_ = true;
    // kTypeAny stands in the table twice, at 0 and 11. The search finds the first, so "any"
    // selects the real item and not the separator.
    const auto type = std::find(g_popupTypes.begin(), g_popupTypes.end(), criteria_.transType());
    typePopup->setCurrentIndex(type == g_popupTypes.end() ? 0 : int(type - g_popupTypes.begin()));
    const ClearState clear = criteria_.clearState();
    // The reverse of changeClear(): state 2 selects item 3. The "any" state and values out of
    // range select item 0, as 3 + 1 would name an item that does not exist.
    clearPopup->setCurrentIndex(clear == kAnyClearState || clear < 0 || clear > 2 ? 0 : clear + 1);
    taxPopup->setCurrentIndex(MarkItem(criteria_.taxOption()));
    highlightPopup->setCurrentIndex(MarkItem(criteria_.highlightOption()));
    showCriteria();
    showing_ = false;
    // Needed here because the edit slots, which otherwise call it, were silent during the fill.
    updateOK();
}

void PRFindDialog::showCriteria() {
    descriptionField->setText(criteria_.description().value_or(QString()));
    memoField->setText(criteria_.memo().value_or(QString()));
    // Keeps the index on one of the three items: a stored 7 would show as item 2. The stored value
    // itself is not changed by this.
    dateOptionPopup->setCurrentIndex(std::clamp(criteria_.dateOption(), 0, 2));
    firstDateField->setDay(criteria_.firstDate());
    lastDateField->setDay(criteria_.lastDate());
    amountOptionPopup->setCurrentIndex(criteria_.amountOption() == 0 ? 0 : 1);
    firstAmountField->setMoney(criteria_.firstAmount());
    lastAmountField->setMoney(criteria_.lastAmount());
    const uint64_t number = criteria_.checkNumber();
    // 0 means no check number, so it shows as an empty field instead of "0".
    checkNumberField->setText(number == 0 ? QString() : QString::number(number));
    voidedBox->setChecked(criteria_.voided());
    duplicateBox->setChecked(criteria_.duplicateChecks());
    currentOnlyBox->setChecked(criteria_.searchCurrentOnly());
}

// The criteria go first, since the controls are then filled from them; the other way round would
// show the old values again.
void PRFindDialog::reset() {
    criteria_.reset();
    setDifficultCriteria();
}

// Unread text has to count on its own: such a date or amount is stored as 0, so the criteria alone
// may look empty while the user has typed something.
void PRFindDialog::updateOK() {
    // A field whose text does not read is no criterion yet: Find tells why.
    okButton()->setEnabled(criteria_.haveCriteria() || holdsUnreadText());
}
