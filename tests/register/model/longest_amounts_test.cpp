/*
 * Checks that LongestShownAmount picks, for one column, the amount whose formatted text is
 * longest, not the one with the greatest value, and gives nullopt when the column shows no
 * amounts.
 */
#include "register/model/longest_amounts.h"

#include "tests/register/model/register_test_support.h"

#include <gtest/gtest.h>

namespace {

using register_testing::MakeRow;

PRTransactionRef RowWithBalance(Money amount, Money balance) {
    PRTransactionRef row = MakeRow(amount);
    row->setBalance(balance);
    return row;
}

TEST(LongestShownAmount, IsTheAmountWithTheLongestTextInEachColumn) {
    const PRTransactionList rows = {RowWithBalance(-123456789, 99999), RowWithBalance(500, -100000),
                                    RowWithBalance(-99, 999999), RowWithBalance(99999, -99999)};
    // A row fills either the payment or the deposit column by its sign, so a lone deposit leaves
    // the payment column without an amount.
    EXPECT_EQ(LongestShownAmount(rows, kColumnPayment), 123456789) << "payments show positive";
    EXPECT_EQ(LongestShownAmount(rows, kColumnDeposit), 99999);
    // -1,000.00 is longer than 9,999.99 by its sign.
    EXPECT_EQ(LongestShownAmount(rows, kColumnBalance), -100000);
    EXPECT_EQ(LongestShownAmount(rows, kColumnMemo), std::nullopt);
    EXPECT_EQ(LongestShownAmount({RowWithBalance(500, 0)}, kColumnPayment), std::nullopt);
    EXPECT_EQ(LongestShownAmount({}, kColumnBalance), std::nullopt);
}

TEST(LongestShownAmount, ALongerPositiveBalanceBeatsAShortNegativeOne) {
    // The sign alone does not decide: "$-0.05" is far shorter than "$1,234,567,890.12".
    const PRTransactionList rows = {RowWithBalance(1, -5), RowWithBalance(1, 123456789012)};
    EXPECT_EQ(LongestShownAmount(rows, kColumnBalance), 123456789012);
}

}  // namespace
