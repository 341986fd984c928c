/*
 * Checks the account model on small made-up lists of rows: running balances, payment and deposit
 * sums, duplicate check numbers, clear states, year spans, copying old years and the text export.
 * Balances are stored in the rows and derived backwards from the account's ending balance, so a
 * test sets the rows, then that balance, then calls setBalancesInTransactions before it reads a
 * row's balance. transactions() hands out the live list, which lets the tests change rows in place
 * between two calls.
 */
#include "register/model/account.h"

#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

// The last row takes the ending balance, 50. The row before it shows 50 - (-20) = 70, and since
// that row is voided its -30 is not undone, so the first row shows 70 as well. The counted amounts
// add up to 80, not 70: the walk goes by the ending balance alone and never by the sum of the
// rows.
TEST(Account, RunningBalancesCountBackFromTheEndingBalanceWithoutVoidedRows) {
    PRAccount account;
    account.setTransactions({MakeRow(100), MakeRow(-30), MakeRow(-20)});
    account.transactions()[1]->setVoided(true);
    account.setBalance(50);
    QSet<int64_t> changed;
    account.setBalancesInTransactions(account.transactions(), &changed);
    EXPECT_EQ(account.transactions()[0]->balance(), 70);
    EXPECT_EQ(account.transactions()[1]->balance(), 70);
    EXPECT_EQ(account.transactions()[2]->balance(), 50);
    EXPECT_EQ(changed, (QSet<int64_t>{0, 1, 2}));

    // Only the rows whose balance moved are reported the next time.
    account.transactions()[2]->setAmount(-25);
    // Takes the change, not the new balance: the amount went from -20 to -25, so -5 brings 50 down
    // to 45. The earlier rows stay at 45 + 25 = 70, which is why only row 2 is reported.
    account.updateBalance(-5);
    changed.clear();
    account.setBalancesInTransactions(account.transactions(), &changed);
    EXPECT_EQ(changed, (QSet<int64_t>{2}));
    EXPECT_EQ(account.transactions()[2]->balance(), 45);
    // An empty list has no last row to start from; the call only has to return.
    account.setBalancesInTransactions({}, &changed);
}

// Long lists are walked in chunks on several threads; the balances and sums
// are those of the walk in one piece (the one that reports changed rows),
// for lists that split unevenly and for balances held to the largest amount.
// Rows are made with a balance of 0.
TEST(Account, BalancesAndSpreadOfLongListsAreThoseOfOneWalk) {
    struct Case {
        qsizetype rows;
        Money step;
    };
    // 32771 is 32768 + 3 and 131075 is 131072 + 3, so a split into chunks leaves a remainder. The
    // large steps drive the sum of many rows towards the limit of Money.
    const Case cases[] = {{0, 1000},
                          {1, 1000},
                          {5, 1000},
                          {32771, 1000},
                          {100003, 1000},
                          {131075, 1000},
                          {100003, kLargestAmount / 3},
                          {131075, kLargestAmount / 3},
                          {70001, kLargestAmount}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rows);
        PRAccount chunked;
        PRAccount whole;
        // Each account gets the same amounts but rows of its own. Balances are kept in the rows,
        // so with shared rows one walk would overwrite the result of another and the comparison
        // would prove nothing.
        PRAccount checked;
        WideMoney paid = 0;
        WideMoney deposited = 0;
        uint32_t seed = 7;
        for (qsizetype i = 0; i < test.rows; ++i) {
            // A fixed seed and unsigned wrap-around give the same rows on each run. The first step
            // turns 7 into 3429651764; shifted by 8 that is 13397077, so a step of 1000 gives 77 -
            // 500 = -423, and as the seed is a multiple of 11 that row is voided.
            seed = seed * 1103515245 + 12345;
            const Money amount = Money(seed >> 8) % test.step - test.step / 2;
            const bool voided = seed % 11 == 0;
            for (PRAccount* account : {&chunked, &whole, &checked}) {
                PRTransactionRef row = MakeRow(amount);
                row->setVoided(voided);
                account->transactions().append(row);
            }
            // Payments are summed with their minus sign, and voided rows count on neither side,
            // which is what AmountSpread is held to below.
            if (!voided) {
                (amount < 0 ? paid : deposited) += amount;
            }
        }
        for (PRAccount* account : {&chunked, &whole, &checked}) {
            // The sum is formed in the wide type first, because it can pass the range of Money
            // before it is clamped.
            account->setBalance(ClampedMoney(paid + deposited));
        }
        chunked.setBalancesInTransactions(chunked.transactions(), nullptr);
        QSet<int64_t> changed;
        whole.setBalancesInTransactions(whole.transactions(), &changed);
        // Differences are counted and checked once, so a broken walk gives one failure instead of
        // one for each of up to 131075 rows.
        qsizetype differing = 0;
        for (qsizetype i = 0; i < test.rows; ++i) {
            differing += chunked.transactions()[i]->balance() != whole.transactions()[i]->balance();
        }
        EXPECT_EQ(differing, 0);
        AmountSpread spread;
        spread.add(chunked.transactions());
        EXPECT_TRUE(spread.payments == paid && spread.deposits == deposited);
        // The check of the range with the balances: the same balances where
        // they fit, none set where they do not.
        const bool fits = checked.fitsWith(0, checked.balance());
        // The return value must agree with fitsWith asked beforehand. On a refusal the rows must
        // keep the 0 they were made with, so a half-finished walk would show up in the count
        // below.
        EXPECT_EQ(checked.setBalancesIfFit(checked.transactions(), checked.balance()), fits);
        qsizetype unlike = 0;
        for (qsizetype i = 0; i < test.rows; ++i) {
            unlike += checked.transactions()[i]->balance() != (fits ? whole.transactions()[i]->balance() : 0);
        }
        EXPECT_EQ(unlike, 0);
    }
}

// Four rows carry number 101, but only a second check in the same account makes a duplicate: the
// row itself, a debit with the number and a check in another account do not count.
TEST(Account, DuplicateCheckNumbersAreOtherChecksOfTheSameAccount) {
    PRAccount checking;
    PRAccount savings;
    PRTransactionRef first = MakeRow(-1, 20240301, nullptr, kTypeCheck);
    PRTransactionRef second = MakeRow(-1, 20240302, nullptr, kTypeCheck);
    PRTransactionRef debit = MakeRow(-1, 20240302, nullptr, kTypeDebit);
    PRTransactionRef other = MakeRow(-1, 20240302, nullptr, kTypeCheck);
    for (const PRTransactionRef& row : {first, second, debit, other}) {
        row->setCheckNumber(101);
    }
    checking.setTransactions({first, debit});
    EXPECT_FALSE(checking.duplicateCheckNumber(*first));
    savings.setTransactions({other});
    EXPECT_FALSE(checking.duplicateCheckNumber(*first));
    // Appended straight to the live list; the next question must already see it, and from both
    // sides.
    checking.transactions().append(second);
    EXPECT_TRUE(checking.duplicateCheckNumber(*first));
    EXPECT_TRUE(checking.duplicateCheckNumber(*second));
}

TEST(Account, ReconciliationPasses) {
    PRAccount account;
    account.setTransactions({MakeRow(-1), MakeRow(-2), MakeRow(-3)});
    const ClearState original[] = {kNotCleared, kReconciled, kClearedNow};
    for (int i = 0; i < 3; ++i) {
        account.transactions()[i]->setOriginalClearState(original[i]);
        account.transactions()[i]->setClearState(kClearedNow);
    }
    account.resetTransactionStates();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(account.transactions()[i]->clearState(), original[i]);
    }
    // Works on the states the reset has just put back: a row cleared now becomes reconciled, while
    // the other two keep their state.
    account.clearTransactionStates();
    EXPECT_EQ(account.transactions()[0]->clearState(), kNotCleared);
    EXPECT_EQ(account.transactions()[1]->clearState(), kReconciled);
    EXPECT_EQ(account.transactions()[2]->clearState(), kReconciled);
}

TEST(Account, YearSpanOfDatedRows) {
    PRAccount checking;
    PRAccount savings;
    checking.setTransactions({MakeRow(-1, 20220105), MakeRow(-1, 0)});
    savings.setTransactions({MakeRow(-1, 20191231), MakeRow(-1, 20200101)});
    YearRange range;
    // The range is only widened, and rows with date 0 are passed over. 2022 alone has length 1;
    // adding 2019 and 2020 gives 2019 to 2022, so 4 with the gap year 2021 included; 2025 then
    // makes it 7.
    checking.updateTransactionRange(&range);
    EXPECT_EQ(range.location, 2022);
    EXPECT_EQ(range.length, 1);
    savings.updateTransactionRange(&range);
    EXPECT_EQ(range.location, 2019);
    EXPECT_EQ(range.length, 4);
    checking.setTransactions({MakeRow(-1, 20250101)});
    checking.updateTransactionRange(&range);
    EXPECT_EQ(range.location, 2019);
    EXPECT_EQ(range.length, 7);

    YearRange undated;
    PRAccount empty;
    empty.setTransactions({MakeRow(-1, 0)});
    empty.updateTransactionRange(&undated);
    EXPECT_EQ(undated.length, 0);
}

TEST(Account, CopyingOldYearsTakesTheLeadingRunWithItsBalance) {
    PRAccount source;
    source.setTransactions({MakeRow(10, 0), MakeRow(100, 20191201), MakeRow(-30, 20200615),
                            MakeRow(5, 20210101), MakeRow(7, 20200101)});
    source.setBalance(1000);
    // Needed before the copy, which takes its balance from the last copied row. Back from 1000 the
    // rows hold 1000, 993 and 988, so the archive must end at 988.
    source.setBalancesInTransactions(source.transactions(), nullptr);
    PRAccount archive;
    archive.setTransactions({MakeRow(1)});
    archive.setBalance(77);
    PositionRange range{5, 5};
    // The run stops at the first row after 2020, so the later row of 20200101 stays behind
    // although its year would fit. The undated row at the front is taken along. The archive's own
    // row, its balance of 77 and the old range are all replaced.
    archive.copyTransactions(source, 2020, &range);
    EXPECT_EQ(range.location, 0);
    EXPECT_EQ(range.length, 3);
    ASSERT_EQ(archive.transactions().size(), 3);
    EXPECT_EQ(archive.balance(), source.transactions()[2]->balance());
    EXPECT_NE(archive.transactions()[2].get(), source.transactions()[2].get());
    EXPECT_EQ(archive.transactions()[2]->amount(), -30);
    EXPECT_EQ(archive.lastStatementBalance(), 0);

    PRAccount none;
    none.copyTransactions(PRAccount(), 2020, &range);
    EXPECT_EQ(range.length, 0);
    EXPECT_EQ(none.balance(), 0);
}

TEST(Account, ExportTextHasTheTitlesThenOneLinePerRow) {
    AlertRecorder alerts;
    PRAccount account;
    EXPECT_TRUE(account.exportText().isNull());
    account.setTransactions({MakeRow(-500, 20240301, "Acme"), MakeRow(700, 20240302, nullptr, kTypeDeposit)});
    const QStringList lines = account.exportText().split(u'\n');
    // Each line ends in a newline, so the split yields the titles, two rows and an empty last
    // piece.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              QStringLiteral("Entry date\tChange date\tDate\t#\tDescription\tCleared\tPayment\tDeposit\t"
                             "Tax\tVoid\tMemo"));
    // Eleven columns need ten tabs even where fields are empty. The payment of -500 appears
    // without its sign in its own column, and the deposit one column further on.
    EXPECT_EQ(lines[1], QStringLiteral("-\t-\t03/01/2024\t\tAcme\t\t$5.00\t\t\t\t"));
    EXPECT_EQ(lines[2], QStringLiteral("-\t-\t03/02/2024\t\t\t\t\t$7.00\t\t\t"));
    EXPECT_TRUE(lines[3].isEmpty());
}

}  // namespace
