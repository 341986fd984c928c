/*
 * Checks which rows a set of search criteria lets through. Criteria are set one by one on a
 * PRFindCriteria and asked about single rows with matchesTransaction or about a list with
 * matchingTransactions; outside text-only mode the set criteria must all hold. Criteria stay set
 * until reset(), so later steps of a test build on earlier ones, and options that only say how a
 * range is read outlive the reset.
 */
#include "register/model/find_criteria.h"

#include "register/model/transaction.h"
#include "tests/register/model/register_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using register_testing::MakeRow;

TEST(FindCriteria, ResetKeepsTheOptionsAndTheScope) {
    PRFindCriteria criteria;
    EXPECT_FALSE(criteria.haveCriteria());
    criteria.setDateOption(2);
    criteria.setAmountOption(1);
    criteria.setSearchCurrentOnly(true);
    // The options and the scope only say how and where to search, so by themselves they are no
    // criteria.
    EXPECT_FALSE(criteria.haveCriteria());
    criteria.setDescription(QStringLiteral(""));
    EXPECT_FALSE(criteria.haveCriteria());
    criteria.setDescription(QStringLiteral("rent"));
    // 0 is a real choice here, asking for rows without the tax mark, and not the unset state.
    criteria.setTaxOption(0);
    criteria.setClearState(kReconciled);
    EXPECT_TRUE(criteria.haveCriteria());
    criteria.reset();
    EXPECT_FALSE(criteria.haveCriteria());
    EXPECT_TRUE(criteria.searchCurrentOnly());
    EXPECT_EQ(criteria.dateOption(), 2);
    EXPECT_EQ(criteria.amountOption(), 1);
    EXPECT_EQ(criteria.transType(), kTypeAny);
    // Compares addresses: the shared criteria must be one object, or settings made through one
    // call would be lost to the next.
    EXPECT_EQ(&PRFindCriteria::sharedInstance(), &PRFindCriteria::sharedInstance());
}

TEST(FindCriteria, TextMatchesInBothModes) {
    PRFindCriteria criteria;
    criteria.setDescription(QStringLiteral("rent"));
    PRTransactionRef named = MakeRow(-100, 20240301, "Monthly RENT");
    PRTransactionRef nameless = MakeRow(-100);
    PRTransactionRef memoOnly = MakeRow(-100, 20240301, "Acme");
    memoOnly->setMemo(QStringLiteral("rent for May"));
    // With the description as the only criterion both modes must agree: case is ignored, a row
    // without a name does not match, and a hit in the memo does not stand in for one in the name.
    for (bool textOnly : {false, true}) {
        EXPECT_TRUE(criteria.matchesTransaction(*named, nullptr, textOnly)) << textOnly;
        EXPECT_FALSE(criteria.matchesTransaction(*nameless, nullptr, textOnly)) << textOnly;
        EXPECT_FALSE(criteria.matchesTransaction(*memoOnly, nullptr, textOnly)) << textOnly;
    }
    // The quick search sets both texts: either one is enough in text-only mode.
    criteria.setMemo(QStringLiteral("rent"));
    EXPECT_TRUE(criteria.matchesTransaction(*memoOnly, nullptr, true));
    EXPECT_TRUE(criteria.matchesTransaction(*named, nullptr, true));
    // Outside it both must occur.
    EXPECT_FALSE(criteria.matchesTransaction(*named, nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*memoOnly, nullptr, false));
}

// A list is searched once per shared text; the answer must still be the
// one each row gives on its own.
TEST(FindCriteria, AListGivesTheRowsThatMatchOneByOne) {
    PRFindCriteria criteria;
    criteria.setDescription(QStringLiteral("rent"));
    criteria.setMemo(QStringLiteral("rent"));
    const QString shared = QStringLiteral("Monthly Rent");
    const QString other = QStringLiteral("Groceries");
    PRTransactionList rows;
    for (int i = 0; i < 12; ++i) {
        PRTransactionRef row = MakeRow(-100 * (i + 1), 20240301 + i % 28);
        // Rows 0, 3, 6 and 9 share one string and match. The others read "Groceries", half of them
        // through a deep copy, so equal text also turns up under a different data pointer and a
        // search that remembers answers by storage is put to the test.
        row->setName(i % 3 == 0 ? shared : i % 3 == 1 ? other : QString(other.data(), other.size()));
        if (i % 4 == 1) {
            // Storage of its own, as a text typed into one row.
            row->setMemo(QStringLiteral("RENT in advance"));
        }
        rows.append(row);
    }
    for (bool textOnly : {true, false}) {
        PRTransactionList expected;
        for (const PRTransactionRef& row : rows) {
            // The row-by-row answer is the yardstick; the list search has to give the same rows in
            // the same order.
            if (criteria.matchesTransaction(*row, nullptr, textOnly)) {
                expected.append(row);
            }
        }
        EXPECT_EQ(criteria.matchingTransactions(rows, nullptr, textOnly), expected) << textOnly;
        // Names match in rows 0, 3, 6 and 9, memos in rows 1, 5 and 9. Either is enough in
        // text-only mode, which makes 6 rows; otherwise both are needed, and only row 9 has both.
        // The fixed counts keep the test from passing on two empty lists.
        EXPECT_EQ(expected.size(), textOnly ? 6 : 1) << textOnly;
    }
}

TEST(FindCriteria, DateRanges) {
    PRFindCriteria criteria;
    // A first date without a last one means that single day, so 31 March is out until the last
    // date is set. After that both ends belong to the range.
    criteria.setFirstDate(20240301);
    const PRTransactionRef first = MakeRow(-1, 20240301);
    const PRTransactionRef later = MakeRow(-1, 20240331);
    const PRTransactionRef april = MakeRow(-1, 20240401);
    EXPECT_TRUE(criteria.matchesTransaction(*first, nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*later, nullptr, false));
    criteria.setLastDate(20240331);
    EXPECT_TRUE(criteria.matchesTransaction(*later, nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*april, nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*MakeRow(-1, 20240229), nullptr, false));

    // By the day of the entry time; a row without one has day 0.
    criteria.setDateOption(2);
    // The row has no date of its own, so a match can only come from the entry time.
    PRTransactionRef entered = MakeRow(-1, 0);
    // Entry times count seconds from a zero point 978307200 seconds after the Unix one, hence the
    // subtraction. Noon UTC keeps the day at 10 March in time zones less than twelve hours ahead.
    entered->setEntryTime(
        uint64_t(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toSecsSinceEpoch() - 978307200));
    EXPECT_TRUE(criteria.matchesTransaction(*entered, nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*first, nullptr, false));
}

TEST(FindCriteria, AmountRangesApplyToOneSide) {
    PRFindCriteria criteria;
    // Limits are given as positive amounts and compared with the size of the row's amount. Until
    // the option is changed they apply to payments, so -1500 is found and 1500 is not; -2001
    // misses the upper end by one cent.
    criteria.setFirstAmount(1000);
    criteria.setLastAmount(2000);
    EXPECT_TRUE(criteria.matchesTransaction(*MakeRow(-1500), nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*MakeRow(1500), nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*MakeRow(-2001), nullptr, false));
    // Option 1 turns the same limits on deposits.
    criteria.setAmountOption(1);
    EXPECT_TRUE(criteria.matchesTransaction(*MakeRow(1500), nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*MakeRow(-1500), nullptr, false));
    // A last amount of 0 leaves only the first one, which then has to be met exactly: 1000 matches
    // and 1001 does not.
    criteria.setLastAmount(0);
    EXPECT_TRUE(criteria.matchesTransaction(*MakeRow(1000), nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*MakeRow(1001), nullptr, false));
}

TEST(FindCriteria, NumberTypeStateAndMarks) {
    PRTransactionRef check = MakeRow(-1, 20240301, nullptr, kTypeCheck);
    check->setCheckNumber(42);
    check->setTax(true);
    PRTransactionRef debit = MakeRow(-1);
    debit->setCheckNumber(42);
    debit->setHighlighted(true);

    PRFindCriteria criteria;
    // A check number finds checks only, so the debit with the same 42 is left out.
    criteria.setCheckNumber(42);
    EXPECT_TRUE(criteria.matchesTransaction(*check, nullptr, false));
    EXPECT_FALSE(criteria.matchesTransaction(*debit, nullptr, false));

    // Without this reset the check number would still be set and would keep the debit out below.
    criteria.reset();
    criteria.setTransType(kTypeDebit);
    EXPECT_FALSE(criteria.matchesTransaction(*check, nullptr, false));
    EXPECT_TRUE(criteria.matchesTransaction(*debit, nullptr, false));

    criteria.reset();
    criteria.setTaxOption(0);
    EXPECT_FALSE(criteria.matchesTransaction(*check, nullptr, false));
    EXPECT_TRUE(criteria.matchesTransaction(*debit, nullptr, false));
    // Marks combine: the check has the tax mark and is not highlighted, so it meets both options.
    criteria.setTaxOption(1);
    criteria.setHighlightOption(0);
    EXPECT_TRUE(criteria.matchesTransaction(*check, nullptr, false));

    criteria.reset();
    criteria.setClearState(kNotCleared);
    EXPECT_TRUE(criteria.matchesTransaction(*check, nullptr, false));
    // Adds to the clear state set before. The check fails first for not being voided, and once
    // voided it fails for its state, until the state asked for changes.
    criteria.setVoided(true);
    EXPECT_FALSE(criteria.matchesTransaction(*check, nullptr, false));
    check->setVoided(true);
    EXPECT_FALSE(criteria.matchesTransaction(*check, nullptr, false));  // voiding ticks it
    criteria.setClearState(3);
    EXPECT_TRUE(criteria.matchesTransaction(*check, nullptr, false));
    // Goes by the duplicate mark on the row itself; no other rows are handed in to compare with.
    criteria.setDuplicateChecks(true);
    EXPECT_FALSE(criteria.matchesTransaction(*check, nullptr, false));
    check->setDuplicate(true);
    EXPECT_TRUE(criteria.matchesTransaction(*check, nullptr, false));
}

}  // namespace
