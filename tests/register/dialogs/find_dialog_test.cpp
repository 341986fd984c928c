/*
 * Drives the find dialog with keys, clicks and popup changes, and checks that each edit reaches
 * the criteria object it was opened on. The dialog works on the fixture's own criteria, so a test
 * can fill them before opening to see what is shown, or read them straight after an edit without
 * pressing Find. Return, Escape and Reset are then checked for what they leave behind: the result,
 * the alerts and the criteria. The last test goes through the modal entry point instead, which
 * works on the shared criteria.
 */
#include "tests/register/dialogs/dialog_test_support.h"

#include "platform/clipboard/text_paste.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/model/find_criteria.h"
#include "tests/foundation/dates/date_order_locale.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

using register_testing::SheetTest;

namespace {

class FindDialogTest : public SheetTest {
  protected:
    // Call this after filling the criteria a test wants to see shown. A second call builds the new
    // dialog before the old one is destroyed, so a test that needs them apart resets dialog_
    // first.
    PRFindDialog& open() {
        dialog_ = std::make_unique<PRFindDialog>(criteria_);
        dialog_->show();
        // EXPECT, because gtest's ASSERT macros return without a value and don't compile in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        return *dialog_;
    }

    PRFindCriteria criteria_;
    // Declared after the criteria so that it is destroyed before them; the dialog works on that
    // object by reference.
    std::unique_ptr<PRFindDialog> dialog_;
};

TEST_F(FindDialogTest, TypePopupItemsGiveTheirTypes) {
    // Indexed by popup item: item 5 must give kTypeDebit, and items 12 to 15 the custom types.
    // Item 11 gives kTypeAny, the same as item 0.
    const TransactionType expected[] = {
        kTypeAny,       kTypeAmex,    kTypeBillpay,     kTypeCheck,  kTypeCredit,
        kTypeDebit,     kTypeDeposit, kTypeDiscover,    kTypeMaster, kTypeTransfer,
        kTypeVisa,      kTypeAny,     kTypeFirstCustom, 8,           9,
        kTypeLastCustom};
    PRFindDialog& dialog = open();
    ASSERT_EQ(dialog.typePopup->count(), 16);
    for (int item = 0; item < 16; ++item) {
        criteria_.setTransType(-1);
        // A combo box signals only a change of index, so the popup is first moved elsewhere. Item
        // 5 is reached through item 0, which writes kTypeAny, and then has to write kTypeDebit;
        // item 0 is reached through item 1.
        dialog.typePopup->setCurrentIndex(item == 0 ? 1 : 0);
        dialog.typePopup->setCurrentIndex(item);
        EXPECT_EQ(criteria_.transType(), expected[item]) << "item " << item;
    }
}

TEST_F(FindDialogTest, TheItemBetweenBuiltInAndCustomTypesCannotBeChosen) {
    PRFindDialog& dialog = open();
    // The enabled flag of a single item is reachable only through the standard item model, so the
    // test stops if the popup uses another kind.
    auto* model = qobject_cast<QStandardItemModel*>(dialog.typePopup->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(11)->isEnabled());
    EXPECT_EQ(g_popupTypes[11], kTypeAny);
}

TEST_F(FindDialogTest, PopupsShowTheCriteria) {
    // The criteria values, then the popup items that must show them. The mark values go by class:
    // 23 shows as item 0, 0 as item 1, and 1, 5 and 7 as item 2.
    struct Case {
        TransactionType type;
        ClearState clear;
        uint8_t tax;
        uint8_t highlight;
        int typeItem, clearItem, taxItem, highlightItem;
    } cases[] = {
        {kTypeAny, 3, 23, 23, 0, 0, 0, 0},
        {kTypeCheck, 0, 0, 1, 3, 1, 1, 2},
        {kTypeVisa, 2, 7, 0, 10, 3, 2, 1},
        {kTypeLastCustom, 1, 23, 5, 15, 2, 0, 2},
    };
    PRFindDialog& dialog = open();
    for (const Case& c : cases) {
        criteria_.setTransType(c.type);
        criteria_.setClearState(c.clear);
        criteria_.setTaxOption(c.tax);
        criteria_.setHighlightOption(c.highlight);
        // The criteria were changed behind the open dialog, so its popups have to be told to read
        // them again.
        dialog.setDifficultCriteria();
        EXPECT_EQ(dialog.typePopup->currentIndex(), c.typeItem);
        EXPECT_EQ(dialog.clearPopup->currentIndex(), c.clearItem);
        EXPECT_EQ(dialog.taxPopup->currentIndex(), c.taxItem);
        EXPECT_EQ(dialog.highlightPopup->currentIndex(), c.highlightItem);
        // The row with tax 7 is the telling one: it shows as item 2, and choosing item 2 writes 1,
        // so a popup that wrote back while being set would turn 7 into 1.
        EXPECT_EQ(criteria_.taxOption(), c.tax) << "showing the criteria does not change them";
    }
}

TEST_F(FindDialogTest, StatePopupsSetTheCriteria) {
    PRFindDialog& dialog = open();
    const ClearState clearOf[] = {3, 0, 1, 2};
    // Item 0 comes last so that selecting it is a real change of index; on a popup already
    // standing there it would signal nothing.
    for (int item : {1, 2, 3, 0}) {
        dialog.clearPopup->setCurrentIndex(item);
        EXPECT_EQ(criteria_.clearState(), clearOf[item]);
    }
    // Both mark popups share this mapping from item to value.
    const uint8_t markOf[] = {23, 0, 1};
    for (int item : {1, 2, 0}) {
        dialog.taxPopup->setCurrentIndex(item);
        dialog.highlightPopup->setCurrentIndex(item);
        EXPECT_EQ(criteria_.taxOption(), markOf[item]);
        EXPECT_EQ(criteria_.highlightOption(), markOf[item]);
    }
}

TEST_F(FindDialogTest, FindIsEnabledOnlyWithACriterion) {
    PRFindDialog& dialog = open();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    clickBox(dialog.currentOnlyBox);
    EXPECT_TRUE(criteria_.searchCurrentOnly());
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "the scope alone is no criterion";
    retype(dialog.descriptionField, QStringLiteral("rent"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    retype(dialog.descriptionField, QString());
    // An emptied field takes the criterion away altogether: the description is absent, not an
    // empty string, and Find is disabled again.
    EXPECT_EQ(criteria_.description(), std::nullopt);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_F(FindDialogTest, TypedRangesAndNumberGoIntoTheCriteria) {
    PRFindDialog& dialog = open();
    dialog.dateOptionPopup->setCurrentIndex(2);
    retype(dialog.firstDateField, QStringLiteral("3/1/2024"));
    retype(dialog.lastDateField, QStringLiteral("3/31/2024"));
    dialog.amountOptionPopup->setCurrentIndex(1);
    retype(dialog.firstAmountField, QStringLiteral("10"));
    retype(dialog.lastAmountField, QStringLiteral("20.50"));
    retype(dialog.checkNumberField, QStringLiteral("1234567890"));
    retype(dialog.memoField, QStringLiteral("lunch"));
    clickBox(dialog.voidedBox);
    clickBox(dialog.duplicateBox);
    EXPECT_EQ(criteria_.dateOption(), 2);
    // Dates are held as year, month and day in one number, so 3/1/2024 becomes 20240301.
    EXPECT_EQ(criteria_.firstDate(), 20240301);
    EXPECT_EQ(criteria_.lastDate(), 20240331);
    EXPECT_NE(criteria_.amountOption(), 0);
    // Amounts are held in hundredths: "10" becomes 1000 and "20.50" becomes 2050.
    EXPECT_EQ(criteria_.firstAmount(), 1000);
    EXPECT_EQ(criteria_.lastAmount(), 2050);
    EXPECT_EQ(criteria_.checkNumber(), 1234567890u);
    EXPECT_EQ(criteria_.memo(), std::optional<QString>(QStringLiteral("lunch")));
    EXPECT_TRUE(criteria_.voided());
    EXPECT_TRUE(criteria_.duplicateChecks());
}

// A date range typed in the locale's own form is a criterion, and shows
// again in that form.
TEST_F(FindDialogTest, DateRangesInTheLocalesFormEnableFind) {
    // The last column is what a new dialog shows for the first date, which may differ from what
    // was typed: "01.03.2024" under de_CH comes back as "1/3/2024". Some last dates have a
    // two-digit year, and 24 must read as 2024.
    const struct {
        const char* locale;
        const char* first;
        const char* last;
        const char* shown;
    } cases[] = {
        {"en_US", "3/1/2024", "3/31/24", "3/1/2024"},      {"de_DE", "1.3.2024", "31.3.24", "1/3/2024"},
        {"de_CH", "01.03.2024", "31.03.2024", "1/3/2024"}, {"fr_FR", "1/3/2024", "31/3/2024", "1/3/2024"},
        {"hi_IN", "1/3/24", "31/3/2024", "1/3/2024"},      {"ja_JP", "2024/3/1", "2024/03/31", "2024/3/1"},
        {"en_GB", "01/03/2024", "31/3/2024", "1/3/2024"},
    };
    for (const auto& c : cases) {
        // Lives for the whole round, so typing and showing again happen under the same locale.
        DateOrderLocale locale(c.locale);
        criteria_.reset();
        PRFindDialog& dialog = open();
        dialog.dateOptionPopup->setCurrentIndex(2);
        retype(dialog.firstDateField, QString::fromUtf8(c.first));
        retype(dialog.lastDateField, QString::fromUtf8(c.last));
        EXPECT_EQ(criteria_.firstDate(), 20240301) << c.locale;
        EXPECT_EQ(criteria_.lastDate(), 20240331) << c.locale;
        EXPECT_TRUE(dialog.okButton()->isEnabled()) << c.locale;
        // The typed text goes away with this dialog, so what the next one shows can only come from
        // the stored date.
        dialog_.reset();
        PRFindDialog& again = open();
        EXPECT_EQ(again.firstDateField->text(), QString::fromUtf8(c.shown)) << c.locale;
        dialog_.reset();
    }
}

TEST_F(FindDialogTest, TheCheckNumberTakesDigitsOnly) {
    PRFindDialog& dialog = open();
    // Typing drops the letters one by one and keeps the digits around them, unlike a paste, which
    // is taken or refused whole.
    retype(dialog.checkNumberField, QStringLiteral("12ab3"));
    EXPECT_EQ(dialog.checkNumberField->text(), QStringLiteral("123"));
    EXPECT_EQ(criteria_.checkNumber(), 123u);
}

// A paste the check number can't take is refused with what it takes, never
// dropped or cut without a word; the keyboard stays in the field.
TEST_F(FindDialogTest, APasteTheCheckNumberCantTakeIsRefusedWithTheReason) {
    text_paste::install();
    PRFindDialog& dialog = open();
    retype(dialog.checkNumberField, QStringLiteral("12"));
    QStringList told;
    text_paste::setFailureReporter([&told](QWidget*, const QString& reason) { told << reason; });
    // Thirty digits are over the limit of 19, and "12-34" is short enough but has a dash. After
    // either one the field must still hold "12", although all of it was selected for replacement.
    for (const QString& pasted : {QString(30, u'7'), QStringLiteral("12-34")}) {
        QApplication::clipboard()->setText(pasted);
        dialog.checkNumberField->selectAll();
        QTest::keyClick(dialog.checkNumberField, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialog.checkNumberField->text(), QStringLiteral("12")) << pasted.toStdString();
    }
    QApplication::clipboard()->setText(QStringLiteral("4711"));
    dialog.checkNumberField->selectAll();
    QTest::keyClick(dialog.checkNumberField, Qt::Key_V, Qt::ControlModifier);
    // The reporter holds a reference to the local list, so it is removed before the list goes out
    // of scope.
    text_paste::setFailureReporter({});
    const QString reason = QStringLiteral("This field takes a check number of up to 19 digits.");
    // One report for each refused paste, and none for 4711.
    EXPECT_EQ(told, QStringList({reason, reason}));
    EXPECT_EQ(criteria_.checkNumber(), 4711u) << "a paste it takes goes in";
    EXPECT_EQ(QApplication::focusWidget(), dialog.checkNumberField);
}

TEST_F(FindDialogTest, ResetClearsTheCriteriaAndTheControls) {
    criteria_.setDescription(QStringLiteral("rent"));
    criteria_.setTransType(kTypeCheck);
    criteria_.setFirstDate(20240301);
    criteria_.setSearchCurrentOnly(true);
    PRFindDialog& dialog = open();
    EXPECT_EQ(dialog.descriptionField->text(), QStringLiteral("rent"));
    EXPECT_EQ(dialog.firstDateField->text(), QStringLiteral("3/1/2024"));
    QTest::mouseClick(dialog.resetButton, Qt::LeftButton);
    // The scope is still set here, so haveCriteria() has to leave it out of account, as the Find
    // button does.
    EXPECT_FALSE(criteria_.haveCriteria());
    EXPECT_TRUE(criteria_.searchCurrentOnly()) << "the scope is kept";
    EXPECT_EQ(dialog.descriptionField->text(), QString());
    EXPECT_EQ(dialog.firstDateField->text(), QString());
    EXPECT_EQ(dialog.typePopup->currentIndex(), 0);
    EXPECT_TRUE(dialog.currentOnlyBox->isChecked());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_F(FindDialogTest, CancelKeepsTheEditedCriteria) {
    PRFindDialog& dialog = open();
    retype(dialog.descriptionField, QStringLiteral("grocer"));
    QTest::keyClick(dialog.descriptionField, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Edits go into the criteria as they are typed, and Escape does not roll them back.
    EXPECT_EQ(criteria_.description(), std::optional<QString>(QStringLiteral("grocer")));
}

TEST_F(FindDialogTest, FindWithADateThatDoesNotReadStays) {
    PRFindDialog& dialog = open();
    // The description is a criterion in its own right, so Find is enabled and Return gets as far
    // as the date check.
    retype(dialog.descriptionField, QStringLiteral("grocer"));
    retype(dialog.firstDateField, QStringLiteral("3/x/2024"));
    // A date that does not read is stored as 0, the same as no date; the alert on Return is what
    // tells the user apart from that.
    EXPECT_EQ(criteria_.firstDate(), 0);
    QTest::keyClick(dialog.firstDateField, Qt::Key_Return);
    EXPECT_EQ(alerts_.messages(), QStringList{QStringLiteral("Invalid date.")});
    EXPECT_TRUE(dialog.isVisible());
    retype(dialog.firstDateField, QStringLiteral("3/2/2024"));
    QTest::keyClick(dialog.firstDateField, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FindDialogTest, GetFindCriteriaAnswersWhetherFindWasChosen) {
    PRFindCriteria& shared = PRFindCriteria::sharedInstance();
    shared.reset();
    for (bool find : {true, false}) {
        // getFindCriteria() does not return until the dialog is closed, so the typing is queued
        // beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [find] {
            auto* dialog = qobject_cast<PRFindDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            retype(dialog->descriptionField, QStringLiteral("rent"));
            QTest::keyClick(dialog->descriptionField, find ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(PRFindDialog::getFindCriteria(window_.get()), find);
        EXPECT_EQ(shared.description(), std::optional<QString>(QStringLiteral("rent")));
    }
    // The shared criteria outlive the test, so they are emptied at both ends to keep "rent" out of
    // other tests.
    shared.reset();
}

}  // namespace
