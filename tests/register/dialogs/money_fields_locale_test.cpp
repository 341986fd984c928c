#include "tests/register/dialogs/dialog_test_support.h"

#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/model/account.h"
#include "register/model/find_criteria.h"
#include "register/model/register_document.h"
#include "tests/support/scoped_locale.h"

#include <QPushButton>

using register_testing::SheetTest;

namespace {

// The dialogs' amount fields in Switzerland, whose amounts the program writes
// with a three-letter symbol and a typographic apostrophe: what a field shows
// reads back as itself, and the keyboard's own spellings read too.
class SwissMoneyFieldsTest : public SheetTest {
  protected:
    testing_support::ScopedLocale swiss_{QStringLiteral("de_CH"), [] { LoadMoneyFormat(); }};
};

TEST_F(SwissMoneyFieldsTest, TheReconcileDialogsProposedOpeningBalanceReadsBack) {
    PRAccount account;
    account.setLastStatementBalance(316614);
    account.setLastStatementDate(20240131);
    QPointer<PRReconcileDialog> dialog =
        PRReconcileDialog::runSheetForWindow(window_.get(), account, [](const ReconcileStatement&) {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    EXPECT_EQ(dialog->openAmountField->text(), QStringLiteral("CHF3\u2019166.14"));
    EXPECT_TRUE(dialog->openAmountField->hasValidText());
    EXPECT_EQ(dialog->statement().openAmount, 316614);
    const struct {
        const char* typed;
        Money expected;
    } typed[] = {{"CHF 975.00", 97500}, {"1'234.56", 123456}, {"975", 97500}};
    for (const auto& c : typed) {
        retype(dialog->closeAmountField, QString::fromUtf8(c.typed));
        EXPECT_TRUE(dialog->closeAmountField->hasValidText()) << c.typed;
        EXPECT_EQ(dialog->statement().closeAmount, c.expected) << c.typed;
    }
    EXPECT_TRUE(alerts_.alerts.empty());
}

TEST_F(SwissMoneyFieldsTest, TheBalancesDialogHandsBackTheBalancesItShows) {
    PRDocument document;
    document.checkingAccount().setBalance(316614);
    document.savingAccount().setBalance(-97500);
    std::vector<std::pair<Money, Money>> results;
    QPointer<PRBalanceDialog> dialog =
        PRBalanceDialog::runSheetForWindow(window_.get(), document, [&](Money checking, Money saving) {
            results.push_back({checking, saving});
        });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    EXPECT_EQ(dialog->savingField->text(), QStringLiteral("CHF-975.00"));
    QTest::keyClick(dialog->checkingField, Qt::Key_Return);
    settle();
    EXPECT_TRUE(alerts_.alerts.empty()) << alerts_.messages().join(u' ').toStdString();
    EXPECT_EQ(results, (std::vector<std::pair<Money, Money>>{{316614, -97500}}));
}

TEST_F(SwissMoneyFieldsTest, ASecondFindKeepsTheRememberedAmounts) {
    PRFindCriteria criteria;
    criteria.setAmountOption(1);
    criteria.setFirstAmount(2000);
    criteria.setLastAmount(316614);
    PRFindDialog dialog(criteria);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.firstAmountField->text(), QStringLiteral("CHF20.00"));
    EXPECT_TRUE(dialog.firstAmountField->hasValidText());
    EXPECT_TRUE(dialog.lastAmountField->hasValidText());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    QTest::keyClick(dialog.firstAmountField, Qt::Key_Return);
    EXPECT_TRUE(alerts_.alerts.empty()) << alerts_.messages().join(u' ').toStdString();
    EXPECT_EQ(criteria.firstAmount(), 2000);
    EXPECT_EQ(criteria.lastAmount(), 316614);
}

}  // namespace
