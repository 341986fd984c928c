/*
 * Checks that the amount fields of the register's dialogs read and write money by the current
 * locale. The Swiss tests open dialogs on stored amounts, compare the text shown, and confirm that
 * the same amounts come back from it. The other fixture opens each dialog through a list of
 * functions, types a malformed amount into one field at a time and presses Return, expecting an
 * alert with the reason and a dialog that stays open. Locale and money format have to be in place
 * before a dialog is opened, since its fields are filled then.
 */
#include "tests/register/dialogs/dialog_test_support.h"

#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/account.h"
#include "register/model/find_criteria.h"
#include "register/model/register_document.h"
#include "tests/support/scoped_locale.h"

#include <QPushButton>

#include <functional>
#include <vector>

using register_testing::SheetTest;

namespace {

// The dialogs' amount fields in Switzerland, whose amounts the program writes
// with a three-letter symbol and a typographic apostrophe: what a field shows
// reads back as itself, and the keyboard's own spellings read too.
class SwissMoneyFieldsTest : public SheetTest {
  protected:
    // As a member it is built before SetUp runs and destroyed after TearDown, so the window and
    // its sheets live wholly under de_CH. The callback loads the money format to match.
    testing_support::ScopedLocale swiss_{QStringLiteral("de_CH"), [] { LoadMoneyFormat(); }};
};

TEST_F(SwissMoneyFieldsTest, TheReconcileDialogsProposedOpeningBalanceReadsBack) {
    PRAccount account;
    account.setLastStatementBalance(316614);
    account.setLastStatementDate(20240131);
    QPointer<PRReconcileDialog> dialog =
        PRReconcileDialog::runSheetForWindow(window_.get(), account, [](const ReconcileStatement&) {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    // The balance is in hundredths, so 316614 shows as 3166.14, grouped with U+2019 and with the
    // symbol set directly before the digits.
    EXPECT_EQ(dialog->openAmountField->text(), QStringLiteral("CHF3\u2019166.14"));
    EXPECT_TRUE(dialog->openAmountField->hasValidText());
    EXPECT_EQ(dialog->statement().openAmount, 316614);
    // Spellings that differ from the shown form: a space after the symbol, the plain ASCII
    // apostrophe for grouping, and a bare whole number, where 975 means 97500 hundredths.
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
    // The callback's empty optional means the balances are accepted, which lets the sheet close; a
    // ValueRefusal would turn them down.
    QPointer<PRBalanceDialog> dialog = PRBalanceDialog::runSheetForWindow(
        window_.get(), document, [&](Money checking, Money saving) -> std::optional<ValueRefusal> {
            results.push_back({checking, saving});
            return std::nullopt;
        });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    EXPECT_EQ(dialog->savingField->text(), QStringLiteral("CHF-975.00"));
    // Return is pressed with both fields untouched, so the values handed back have to be read from
    // the text the dialog itself wrote, including the minus sign after the symbol.
    QTest::keyClick(dialog->checkingField, Qt::Key_Return);
    settle();
    EXPECT_TRUE(alerts_.alerts.empty()) << alerts_.messages().join(u' ').toStdString();
    // Exactly one pair, checking first: the callback must run once, with both amounts unchanged by
    // the round trip.
    EXPECT_EQ(results, (std::vector<std::pair<Money, Money>>{{316614, -97500}}));
}

TEST_F(SwissMoneyFieldsTest, ASecondFindKeepsTheRememberedAmounts) {
    PRFindCriteria criteria;
    criteria.setAmountOption(1);
    criteria.setFirstAmount(2000);
    criteria.setLastAmount(316614);
    // Declared after the criteria it refers to, so it is destroyed before them.
    PRFindDialog dialog(criteria);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.firstAmountField->text(), QStringLiteral("CHF20.00"));
    EXPECT_TRUE(dialog.firstAmountField->hasValidText());
    EXPECT_TRUE(dialog.lastAmountField->hasValidText());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // Accepting without an edit makes Find check its own text, "CHF20.00", which must give 2000
    // again and raise no alert.
    QTest::keyClick(dialog.firstAmountField, Qt::Key_Return);
    EXPECT_TRUE(alerts_.alerts.empty()) << alerts_.messages().join(u' ').toStdString();
    EXPECT_EQ(criteria.firstAmount(), 2000);
    EXPECT_EQ(criteria.lastAmount(), 316614);
}

// A dialog opened for the test and the amount fields it holds.
struct AmountFields {
    // Becomes null once the dialog is deleted, so a test can tell a closed dialog from an open
    // one. The field pointers have no such guard and are good only while the dialog lives.
    QPointer<QDialog> dialog;
    std::vector<PRMoneyField*> fields;
};

class MoneyFieldsTest : public SheetTest {
  protected:
    // Every dialog with amount fields, opened fresh; a result handed back is counted.
    std::vector<std::function<AmountFields()>> openers() {
        // The functions capture the fixture and use its members, so they must not outlive the
        // test. Nothing opens until one is called, and each call gives a new dialog.
        return {
            [this] {
                auto* dialog = PRTransferDialog::runSheetForWindow(
                    window_.get(), [this](Money, bool, DayIndex) -> std::optional<ValueRefusal> {
                        // Counts and accepts, so an amount that wrongly got through would show as
                        // a non-zero count.
                        ++results_;
                        return std::nullopt;
                    });
                return AmountFields{dialog, {dialog->amountField}};
            },
            [this] {
                auto* dialog = PRBalanceDialog::runSheetForWindow(
                    window_.get(), document_, [this](Money, Money) -> std::optional<ValueRefusal> {
                        ++results_;
                        return std::nullopt;
                    });
                return AmountFields{dialog, {dialog->checkingField, dialog->savingField}};
            },
            [this] {
                auto* dialog = PRReconcileDialog::runSheetForWindow(
                    window_.get(), account_, [this](const ReconcileStatement&) { ++results_; });
                return AmountFields{dialog, {dialog->openAmountField, dialog->closeAmountField}};
            },
            [this] {
                criteria_.setAmountOption(1);
                // The Find dialog is not run as a sheet with a callback: the fixture owns it, and
                // only its staying visible shows that the amount was refused.
                find_ = std::make_unique<PRFindDialog>(criteria_);
                find_->show();
                return AmountFields{find_.get(), {find_->firstAmountField, find_->lastAmountField}};
            },
        };
    }

    // Ends either kind of dialog: settling lets a sheet that deletes itself on closing go away,
    // and the reset destroys the Find dialog, doing nothing when a sheet was open.
    void close(QDialog* dialog) {
        dialog->reject();
        settle();
        find_.reset();
    }

    PRDocument document_;
    PRAccount account_;
    PRFindCriteria criteria_;
    std::unique_ptr<PRFindDialog> find_;
    int results_ = 0;
};

// Every amount field of the dialogs (Transfer, Balances, Reconcile's opening
// and closing balances, Find's amounts) reads through the one parser and
// refuses what it refuses, saying why, in every locale.
TEST_F(MoneyFieldsTest, EveryAmountFieldRefusesWithTheReasonOfTheCells) {
    // The reason is the tail of the alert's longer text. A case is tied to its locale: the comma
    // in "0,500" is a grouping separator under en_US, where a group may not follow a lone zero.
    const struct {
        const char* locale;
        const char* typed;
        const char* reason;
    } cases[] = {
        {"fr_FR", "12\u20ac50", "misplaced currency sign"},
        {"de_DE", "1 \u20ac 234", "misplaced currency sign"},
        {"de_CH", "12CHF50", "misplaced currency sign"},
        {"en_US", "12$50", "misplaced currency sign"},
        {"en_GB", "12\u00a350", "misplaced currency sign"},
        {"hi_IN", "12\u20b950", "misplaced currency sign"},
        {"ja_JP", "12\uffe550", "misplaced currency sign"},
        {"en_US", "0,500", "misplaced grouping separator"},
        {"de_CH", "0\u2019005", "misplaced grouping separator"},
        {"hi_IN", "\u096b", "Devanagari digits"},
        {"de_DE", "5,-", "a dash for the cents is not read; type 5,00"},
    };
    for (const auto& c : cases) {
        testing_support::ScopedLocale locale(QString::fromLatin1(c.locale), [] { LoadMoneyFormat(); });
        const QString typed = QString::fromUtf8(c.typed);
        for (const auto& open : openers()) {
            // The number of fields is known only once a dialog is open, so the loop opens it once
            // more than it has fields and stops there. Balances opens three times: for checking,
            // for saving, and to find the end.
            for (size_t i = 0;; ++i) {
                const AmountFields opened = open();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.dialog.data()));
                if (i == opened.fields.size()) {
                    close(opened.dialog);
                    break;
                }
                PRMoneyField* field = opened.fields[i];
                SCOPED_TRACE(testing::Message()
                             << c.locale << " \"" << c.typed << "\" in "
                             << opened.dialog->metaObject()->className() << " field " << i);
                // Alerts from earlier rounds would otherwise break the check for exactly one
                // message.
                alerts_.alerts.clear();
                retype(field, typed);
                EXPECT_FALSE(field->hasValidText());
                QTest::keyClick(field, Qt::Key_Return);
                // Had the dialog closed on Return, its pending deletion happens here, and the null
                // check below catches it.
                settle();
                // Has to stop the test on failure, since the first alert is indexed next.
                ASSERT_EQ(alerts_.messages(), QStringList{QStringLiteral("Invalid amount value.")});
                // Both values go into one arg() call, which fills the places in a single pass, so
                // the typed text is quoted exactly as entered.
                EXPECT_EQ(alerts_.alerts[0].moreInfo,
                          QStringLiteral("The number you entered, \"%1\", is not a valid amount: %2.")
                              .arg(typed, QString::fromUtf8(c.reason)));
                ASSERT_FALSE(opened.dialog.isNull());
                EXPECT_TRUE(opened.dialog->isVisible());
                EXPECT_EQ(results_, 0);
                close(opened.dialog);
            }
        }
    }
}

}  // namespace
