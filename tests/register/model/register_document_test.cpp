/*
 * Exercises the register document without a window: which rows of the current account it shows and
 * in what order, when balances may appear beside them, and how transfers, removals and cleared
 * amounts reach the accounts. Rows are put into an account, regenerateTransactions() builds the
 * shown list from them, and the tests compare the two lists, which share the same row objects but
 * keep separate orders. The remaining tests cover the description list, the preferences and the
 * notifications that tie the document to the rest of the program.
 */
#include "register/model/register_document.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

class RegisterDocumentTest : public ::testing::Test {
  protected:
    // Declared before the document so that it is built first and destroyed last: the locale and
    // the saved preferences are in place for the document's whole life.
    AlertRecorder alerts_;
    PRDocument document_;
};

TEST_F(RegisterDocumentTest, ANewDocumentShowsAnEmptyCheckingAccountByDate) {
    EXPECT_TRUE(document_.showChecking());
    EXPECT_EQ(&document_.currentAccount(), &document_.checkingAccount());
    EXPECT_EQ(document_.currentColumn(), kColumnDate);
    EXPECT_TRUE(document_.sortAscending());
    document_.regenerateTransactions();
    EXPECT_TRUE(document_.displayTrans().isEmpty());
    // An empty list still counts as the whole account, so balances are on even though the argument
    // is false.
    EXPECT_TRUE(document_.showBalance(false));
}

TEST_F(RegisterDocumentTest, TheShownListFollowsTheSortAndHidesReconciledRowsWhileReconciling) {
    PRAccount& checking = document_.checkingAccount();
    // By date the rows run c, a, b, which differs from both the entry order b, c, a and the name
    // order a, b, c, so each check can tell which order is in force.
    checking.setTransactions(
        {MakeRow(-1, 20240305, "b"), MakeRow(-2, 20240301, "c"), MakeRow(-3, 20240303, "a")});
    checking.transactions()[1]->setClearState(kReconciled);
    checking.transactions()[2]->setClearState(kClearedNow);
    checking.setLastStatementBalance(4200);
    checking.setLastStatementDate(20240228);
    document_.regenerateTransactions();
    ASSERT_EQ(document_.displayTrans().size(), 3);
    EXPECT_EQ(document_.displayTrans()[0], checking.transactions()[1]);
    EXPECT_EQ(document_.displayTrans()[2], checking.transactions()[0]);
    // The account's own order is not touched.
    EXPECT_EQ(checking.transactions()[0]->name(), QStringLiteral("b"));

    document_.setCurrentColumn(kColumnDescription);
    document_.sortTransactions();
    EXPECT_EQ(document_.displayTrans()[0]->name(), QStringLiteral("a"));
    // Sorted by description, a running balance would make no sense from row to row, so even an
    // argument of true is refused.
    EXPECT_FALSE(document_.showBalance(true));
    EXPECT_EQ(g_sortDocument, nullptr);

    // A leftover total that starting a reconciliation has to reset to zero.
    document_.setAmountCleared(99);
    // Starting takes a copy of the statement balance and date, notes each row's present clear
    // state as its original one, and rebuilds the shown list without the reconciled row c, leaving
    // two of three.
    document_.setReconciling(true);
    EXPECT_EQ(document_.savedStatementBalance(), 4200);
    EXPECT_EQ(document_.savedStatementDate(), 20240228);
    EXPECT_EQ(document_.amountCleared(), 0);
    EXPECT_EQ(checking.transactions()[2]->originalClearState(), kClearedNow);
    ASSERT_EQ(document_.displayTrans().size(), 2);
    EXPECT_FALSE(document_.showBalance(true));
    document_.setReconciling(false);
    EXPECT_EQ(document_.displayTrans().size(), 3);
}

TEST_F(RegisterDocumentTest, BalancesAreShownForTheWholeAccountByDateAscendingOrAsTheFindAsks) {
    // The argument of showBalance() counts only when part of the account is shown in ascending
    // date order. With all three rows shown the answer is true whatever is passed, and in
    // descending order it is false whatever is passed.
    document_.checkingAccount().setTransactions({MakeRow(-1), MakeRow(-2), MakeRow(-3)});
    document_.regenerateTransactions();
    EXPECT_TRUE(document_.showBalance(false));
    document_.setSortAscending(false);
    EXPECT_FALSE(document_.showBalance(true));
    document_.setSortAscending(true);
    document_.setDisplayTrans({document_.checkingAccount().transactions()[1]});
    EXPECT_TRUE(document_.showBalance(true));
    EXPECT_FALSE(document_.showBalance(false));
}

TEST_F(RegisterDocumentTest, SortingAllAccountsByDateKeepsTheUsersSort) {
    document_.checkingAccount().setTransactions({MakeRow(-1, 20240305), MakeRow(-2, 20240301)});
    document_.savingAccount().setTransactions({MakeRow(10, 20240310), MakeRow(20, 20240302)});
    document_.savingAccount().setBalance(100);
    document_.setCurrentColumn(kColumnPayment);
    document_.setSortAscending(false);
    // Unlike the sort of the shown list, this one reorders the accounts' own lists, in both
    // accounts, and must leave the user's column and direction as they were.
    document_.sortAllTransactions(true);
    EXPECT_EQ(document_.checkingAccount().transactions()[0]->date(), 20240301);
    EXPECT_EQ(document_.savingAccount().transactions()[0]->date(), 20240302);
    // Row balances are worked back from the account balance: the last row, of 10, ends at 100, so
    // the row before it ends at 100 - 10 = 90.
    EXPECT_EQ(document_.savingAccount().transactions()[0]->balance(), 90);
    EXPECT_EQ(document_.currentColumn(), kColumnPayment);
    EXPECT_FALSE(document_.sortAscending());
}

// The account keeps its rows in entry order, the shown list in date order
// (here the reverse): each loses the rows at the shown places and keeps the
// order of the others.
TEST_F(RegisterDocumentTest, RemovingShownRowsKeepsTheOrderOfTheRest) {
    const auto names = [](const PRTransactionList& rows) {
        QStringList list;
        for (const PRTransactionRef& row : rows) {
            // The name is optional and is read here without a check, so this helper is only for
            // rows that were given one.
            list.append(*row->name());
        }
        return list;
    };
    // Places in the shown list, in ascending order: nothing, either end, runs at the front and
    // back, a mix of single places and a pair, and the whole list.
    const QList<QList<int64_t>> cases = {
        {}, {0}, {9}, {0, 1, 2}, {1, 4, 5, 8}, {7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    };
    for (const QList<int64_t>& rows : cases) {
        SCOPED_TRACE(testing::Message() << rows.size() << " rows from " << (rows.isEmpty() ? -1 : rows[0]));
        PRDocument document;
        PRTransactionList entered;
        for (int i = 0; i < 10; ++i) {
            // Later entries get earlier dates: "0" falls on 10 March and "9" on 1 March, so shown
            // place 0 holds "9", the last one entered.
            entered.append(MakeRow(-100, 20240310 - i, QByteArray::number(i).constData()));
        }
        document.checkingAccount().setTransactions(entered);
        document.savingAccount().setTransactions({MakeRow(5, 20240301, "savings")});
        document.regenerateTransactions();
        QStringList shownLeft = names(document.displayTrans());
        QStringList enteredLeft = names(entered);
        // Goes from the highest place down so that a removal does not shift the places still to
        // come. For {1, 4, 5, 8} the names dropped are "1", "4", "5" and "8", in that order.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            // Must come before the removal below, which takes away the name being looked up.
            enteredLeft.removeOne(shownLeft[*row]);
            shownLeft.removeAt(*row);
        }
        document.removeDisplayedRows(rows);
        EXPECT_EQ(names(document.displayTrans()), shownLeft);
        EXPECT_EQ(names(document.checkingAccount().transactions()), enteredLeft);
        EXPECT_EQ(document.savingAccount().transactions().size(), 1);
    }
}

TEST_F(RegisterDocumentTest, TheDescriptionListFollowsTheMatchCaseRule) {
    EXPECT_TRUE(document_.updateNames(QStringLiteral("Zeta")));
    EXPECT_TRUE(document_.updateNames(QStringLiteral("Acme")));
    EXPECT_TRUE(document_.updateNames(QStringLiteral("beta")));
    // With case ignored this equals "Acme", so the list is unchanged and the answer is false.
    EXPECT_FALSE(document_.updateNames(QStringLiteral("acme")));
    EXPECT_EQ(document_.nameStrings(),
              (QStringList{QStringLiteral("Acme"), QStringLiteral("beta"), QStringLiteral("Zeta")}));
    registerSettings().matchCase = true;
    // After this post the list is in case-sensitive order, where capitals come before small
    // letters, so "Zeta" moves ahead of "beta".
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kCase));
    EXPECT_EQ(document_.nameStrings(),
              (QStringList{QStringLiteral("Acme"), QStringLiteral("Zeta"), QStringLiteral("beta")}));
    EXPECT_TRUE(document_.updateNames(QStringLiteral("acme")));
    EXPECT_EQ(document_.nameStrings().size(), 4);
}

TEST_F(RegisterDocumentTest, TransfersMakeARowInEachAccount) {
    document_.checkingAccount().setBalance(10000);
    // The flag true means out of checking. The row returned is the one in the account on show,
    // here checking, so that the caller can go on with it.
    PRTransactionRef shown = document_.transfer(5000, true, 20240301);
    ASSERT_EQ(document_.checkingAccount().transactions().size(), 1);
    ASSERT_EQ(document_.savingAccount().transactions().size(), 1);
    const PRTransactionRef& out = document_.checkingAccount().transactions()[0];
    const PRTransactionRef& in = document_.savingAccount().transactions()[0];
    EXPECT_EQ(shown, out);
    EXPECT_EQ(out->name(), QStringLiteral("Transfer to savings"));
    EXPECT_EQ(in->name(), QStringLiteral("Transfer from checking"));
    EXPECT_EQ(out->amount(), -5000);
    EXPECT_EQ(in->amount(), 5000);
    for (const PRTransactionRef& row : {out, in}) {
        EXPECT_EQ(row->type(), kTypeTransfer);
        EXPECT_EQ(row->date(), 20240301);
        EXPECT_NE(row->entryTime(), 0u);
    }
    // Checking goes from 10000 to 5000, and savings from 0 to 5000.
    EXPECT_EQ(document_.checkingAccount().balance(), 5000);
    EXPECT_EQ(document_.savingAccount().balance(), 5000);
    EXPECT_EQ(document_.nameStrings().size(), 2);

    document_.setShowChecking(true);
    // Money now comes from savings, yet the returned row is still the checking one, this time the
    // receiving side.
    const PRTransactionRef back = document_.transfer(100, false, 20240302);
    ASSERT_EQ(document_.checkingAccount().transactions().size(), 2);
    EXPECT_EQ(back, document_.checkingAccount().transactions()[1]);
    EXPECT_EQ(back->name(), QStringLiteral("Transfer from savings"));
    EXPECT_EQ(document_.checkingAccount().balance(), 5100);
}

TEST_F(RegisterDocumentTest, TheClearedAmountFollowsTickedRows) {
    // The row belongs to no account: the total is adjusted from the row passed in, adding its
    // amount when ticked and taking it off when unticked.
    PRTransactionRef row = MakeRow(-2500);
    row->setClearState(kClearedNow);
    document_.updateClearedTransaction(*row);
    EXPECT_EQ(document_.amountCleared(), -2500);
    row->setClearState(kNotCleared);
    document_.updateClearedTransaction(*row);
    EXPECT_EQ(document_.amountCleared(), 0);
    // A voided row must not move the total. Were it treated as one more unticking, the total would
    // become 2500.
    row->setVoided(true);
    document_.updateClearedTransaction(*row);
    EXPECT_EQ(document_.amountCleared(), 0);
    document_.updateClearedAmount(75);
    EXPECT_EQ(document_.amountCleared(), 75);
}

TEST_F(RegisterDocumentTest, BackupsAndHiddenExtensionsFollowThePreferences) {
    EXPECT_TRUE(document_.makeBackups());
    registerSettings().makeBackup = false;
    EXPECT_FALSE(document_.makeBackups());
    FinderAttributes attributes;
    EXPECT_FALSE(document_.modifyFinderAttributes(&attributes));
    registerSettings().hideExtension = true;
    // The answer says whether the attributes were changed, so the second call with the same
    // attributes returns false.
    EXPECT_TRUE(document_.modifyFinderAttributes(&attributes));
    EXPECT_EQ(attributes.extensionHidden, 1);
    EXPECT_FALSE(document_.modifyFinderAttributes(&attributes));
}

TEST_F(RegisterDocumentTest, PreparingToSavePostsNormalizeWithTheDocument) {
    const void* sender = nullptr;
    KLNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(notification::kNormalize),
                                                      nullptr,
                                                      [&](const KLNotification& n) { sender = n.object; });
    // The handler has to run before this returns, because the sender is checked without going
    // through an event loop.
    document_.prepareToSave(true);
    // The handler writes to a local variable of this test, so it must not stay registered after
    // the test ends.
    KLNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(sender, &document_);
}

}  // namespace
