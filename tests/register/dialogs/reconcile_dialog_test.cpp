/*
 * Checks how the sheet that starts a reconciliation proposes a statement from an account, lets the
 * user edit it and hands it back. The first two tests call ProposedStatement directly with a fixed
 * today; the rest drive a real sheet with keystrokes. There the account is filled in first, open()
 * shows the sheet over it, and a confirmed statement lands in statements_ through the callback. A
 * test calls settle() before it looks at whether the sheet is gone. Amounts are whole cents and
 * dates are numbers of the form yyyymmdd.
 */
#include "tests/register/dialogs/dialog_test_support.h"

#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/model/account.h"
#include "tests/foundation/dates/date_order_locale.h"

#include <QDate>

#include <QPushButton>

using register_testing::SheetTest;

namespace {

// With no last statement, the period ends the day before the given today and starts one month
// before that today: 20241217 gives 20241117 to 20241216.
TEST(ProposedStatement, AnAccountNeverReconciledGetsTheMonthThatEndedYesterday) {
    PRAccount account;
    const ReconcileStatement statement = ProposedStatement(account, 20241217);
    EXPECT_EQ(statement.openAmount, 0);
    EXPECT_EQ(statement.openDate, 20241117);
    EXPECT_EQ(statement.closeDate, 20241216);
    EXPECT_EQ(statement.closeAmount, 0);
}

// The opening date is the day after the last statement, and the closing date is counted from that
// last date, not from today: 31 January plus a month has no 31st to land on, so it stops at 29
// February 2024.
TEST(ProposedStatement, TheNextStatementFollowsTheLastOne) {
    PRAccount account;
    account.setLastStatementBalance(125000);
    account.setLastStatementDate(20240131);
    const ReconcileStatement statement = ProposedStatement(account, 20241217);
    EXPECT_EQ(statement.openAmount, 125000);
    EXPECT_EQ(statement.openDate, 20240201);
    EXPECT_EQ(statement.closeDate, 20240229) << "a month on, the day kept within February";
}

class ReconcileDialogTest : public SheetTest {
  protected:
    // Set account_ before calling this, since the fields are filled from it when the sheet opens.
    // The exposure check is an EXPECT because gtest's ASSERT macros can't be used in a function
    // that returns a value.
    PRReconcileDialog* open() {
        dialog_ = PRReconcileDialog::runSheetForWindow(
            window_.get(), account_, [this](const ReconcileStatement& s) { statements_.push_back(s); });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.data()));
        return dialog_;
    }

    PRAccount account_;
    // Turns null when Qt destroys the dialog, which is how the tests tell a closed sheet from one
    // that stayed open.
    QPointer<PRReconcileDialog> dialog_;
    std::vector<ReconcileStatement> statements_;
};

TEST_F(ReconcileDialogTest, ShowsTheProposal) {
    account_.setLastStatementBalance(100000);
    account_.setLastStatementDate(20240131);
    PRReconcileDialog* dialog = open();
    EXPECT_EQ(dialog->openAmountField->text(), QStringLiteral("$1,000.00"));
    EXPECT_EQ(dialog->openDateField->text(), QStringLiteral("2/1/2024"));
    EXPECT_EQ(dialog->closeAmountField->text(), QString());
    EXPECT_EQ(dialog->closeDateField->text(), QStringLiteral("2/29/2024"));
    EXPECT_TRUE(dialog->closeAmountField->hasFocus()) << "the closing balance is what the user types first";
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    EXPECT_EQ(dialog->helpTopic(), kHelpReconcile);
}

TEST_F(ReconcileDialogTest, OKNeedsAClosingBalanceAndBothDates) {
    struct Case {
        const char* open;
        const char* close;
        const char* openDate;
        const char* closeDate;
        bool enabled;
    } cases[] = {
        {"1000", "1250", "2/1/2024", "2/29/2024", true},
        {"", "1250", "2/1/2024", "2/29/2024", true},   // an opening balance of 0
        {"1000", "0", "2/1/2024", "2/29/2024", true},  // a closing balance of 0
        {"1000", "", "2/1/2024", "2/29/2024", false},  // no closing balance typed
        {"1000", "1250", "", "2/29/2024", false},
        {"1000", "1250", "2/1/2024", "", false},
        // Dates out of order are told when the button is pressed.
        {"1000", "1250", "2/29/2024", "2/29/2024", true},
        {"1000", "1250", "3/1/2024", "2/29/2024", true},
        {"1000", "1250", "2/30/2024", "2/29/2024", true},  // a date that does not read, also
    };
    PRReconcileDialog* dialog = open();
    // One sheet serves the whole table, so each row retypes all four fields and owes nothing to
    // the row before.
    for (const Case& c : cases) {
        retype(dialog->openAmountField, QString::fromUtf8(c.open));
        retype(dialog->closeAmountField, QString::fromUtf8(c.close));
        retype(dialog->openDateField, QString::fromUtf8(c.openDate));
        retype(dialog->closeDateField, QString::fromUtf8(c.closeDate));
        EXPECT_EQ(dialog->okButton()->isEnabled(), c.enabled)
            << c.open << " " << c.close << " " << c.openDate << " " << c.closeDate;
    }
}

// The closing date reads as a typed Date cell does: a separator that ends it
// adds nothing, so it is this year's and after the opening date, not one of
// 2000 before it that leaves OK disabled.
TEST_F(ReconcileDialogTest, AClosingDateEndingInASeparatorIsThisYears) {
    const DayIndex year = QDate::currentDate().year() * 10000;
    const struct {
        const char* locale;
        const char* typed;
    } cases[] = {
        {"en_US", "12/24/"}, {"de_DE", "24/12/"},  {"de_DE", "24.12.."},
        {"fr_FR", "24/12/"}, {"de_CH", "24.12.."}, {"hi_IN", "24/12/"},
        {"ja_JP", "12/24/"}, {"en_GB", "24/12/"},  {"de_DE", "24. 12."},
    };
    // The offsets are month and day: 101 is 1 January, so the proposal opens on 102, 2 January,
    // and 1224 is 24 December. That keeps the typed date after the opening one in whatever year
    // the test runs.
    account_.setLastStatementDate(year + 101);
    for (const auto& c : cases) {
        DateOrderLocale locale(c.locale);
        PRReconcileDialog* dialog = open();
        retype(dialog->closeAmountField, QStringLiteral("1250"));
        retype(dialog->closeDateField, QString::fromUtf8(c.typed));
        EXPECT_TRUE(dialog->closeDateField->hasValidText()) << c.locale << " " << c.typed;
        EXPECT_EQ(dialog->statement().openDate, year + 102) << c.locale;
        EXPECT_EQ(dialog->statement().closeDate, year + 1224) << c.locale << " " << c.typed;
        EXPECT_TRUE(dialog->okButton()->isEnabled()) << c.locale << " " << c.typed;
        QTest::keyClick(dialog->closeDateField, Qt::Key_Escape);
        settle();
        // The next row's open() reuses dialog_, so a sheet that is still up stops the test here.
        ASSERT_TRUE(dialog_.isNull()) << c.locale;
    }
    EXPECT_TRUE(alerts_.alerts.empty());
    EXPECT_TRUE(statements_.empty());
}

TEST_F(ReconcileDialogTest, ReturnHandsOverTheStatement) {
    PRReconcileDialog* dialog = open();
    retype(dialog->openAmountField, QStringLiteral("1,000.00"));
    retype(dialog->closeAmountField, QStringLiteral("0"));
    retype(dialog->closeDateField, QStringLiteral("12/16/2024"));
    retype(dialog->openDateField, QStringLiteral("11/17/2024"));
    QTest::keyClick(dialog->openDateField, Qt::Key_Return);
    settle();
    ASSERT_EQ(statements_.size(), 1u);
    EXPECT_EQ(statements_[0].openAmount, 100000);
    EXPECT_EQ(statements_[0].closeAmount, 0);
    EXPECT_EQ(statements_[0].openDate, 20241117);
    EXPECT_EQ(statements_[0].closeDate, 20241216);
    EXPECT_TRUE(dialog_.isNull());
}

TEST_F(ReconcileDialogTest, AnOpeningBalanceThatDoesNotReadIsRefused) {
    PRReconcileDialog* dialog = open();
    // OK needs a closing balance, so a readable one is typed first; the refusal then comes from
    // the opening amount.
    retype(dialog->closeAmountField, QStringLiteral("1250"));
    retype(dialog->openAmountField, QStringLiteral("--3"));
    QTest::keyClick(dialog->openAmountField, Qt::Key_Return);
    EXPECT_EQ(alerts_.messages(), QStringList{QStringLiteral("Invalid amount value.")});
    EXPECT_TRUE(alerts_.alerts[0].moreInfo.endsWith(QStringLiteral("misplaced minus signs.")));
    EXPECT_TRUE(statements_.empty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ReconcileDialogTest, EscapeStartsNothing) {
    PRReconcileDialog* dialog = open();
    // With this typed the sheet could be confirmed, so the empty statements_ below is Escape's
    // doing.
    retype(dialog->closeAmountField, QStringLiteral("1250"));
    QTest::keyClick(dialog->closeAmountField, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(statements_.empty());
    EXPECT_TRUE(dialog_.isNull());
}

}  // namespace
