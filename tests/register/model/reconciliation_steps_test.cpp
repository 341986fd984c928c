/*
 * Takes one reconciliation through its whole life on a document with no window, checking each
 * step's answer both when it may run and when it must be refused. The host supplies the document
 * and counts the changes. Results are read back from the document and its checking account, both
 * of which the reconciliation writes to.
 */
#include "register/model/reconciliation.h"

#include "register/model/register_document.h"
#include "tests/register/model/register_test_support.h"

#include <gtest/gtest.h>

using register_testing::AlertRecorder;
using register_testing::MakeRow;

namespace {

// A reconciliation run on the document alone: no pane, no dialog, no undo.
class DocumentOnly : public PRReconcileHost {
  public:
    PRDocument& reconcileDocument() override { return document; }
    KLUndoManager* reconcileUndoManager() override { return nullptr; }
    void markDocumentChanged() override { ++changes; }
    void forceDateColumn() override { document.setCurrentColumn(kColumnDate); }

    PRDocument document;
    int changes = 0;
};

// The row holds its clear state and the document holds the cleared total, so the state has to
// change first for the second call to count it.
void Tick(PRDocument& document, const PRTransactionRef& row) {
    row->shiftClearState(true);
    document.updateClearedTransaction(*row);
}

TEST(ReconciliationSteps, EachStepRunsOnlyInItsStateAndSaysWhetherItRan) {
    AlertRecorder alerts;
    DocumentOnly host;
    PRDocument& document = host.document;
    PRAccount& account = document.checkingAccount();
    const PRTransactionRef pay = MakeRow(25000, 20240203, "Pay");
    const PRTransactionRef fee = MakeRow(-1000, 20240215, "Fee");
    account.setTransactions({pay, fee});
    account.setLastStatementBalance(100000);
    account.setLastStatementDate(20240131);
    // Starts away from the date column, so that finding it current later shows that begin()
    // switched to it.
    document.setCurrentColumn(kColumnDescription);
    document.regenerateTransactions();
    PRReconciliation reconciliation(host);

    EXPECT_FALSE(reconciliation.finish());
    EXPECT_FALSE(reconciliation.cancel());
    EXPECT_FALSE(reconciliation.restart());
    EXPECT_EQ(host.changes, 0);

    // The account takes the new statement figures at once, and with nothing ticked the difference
    // is 125000 - 100000 = 25000.
    ASSERT_TRUE(reconciliation.begin({100000, 125000, 20240201, 20240229}));
    EXPECT_FALSE(reconciliation.begin({100000, 999999, 20240201, 20240229})) << "one at a time";
    EXPECT_EQ(document.difference(), 25000);
    EXPECT_EQ(account.lastStatementBalance(), 125000);
    EXPECT_EQ(document.currentColumn(), kColumnDate);
    EXPECT_GT(host.changes, 0);

    EXPECT_FALSE(reconciliation.finish()) << "nothing ticked yet";
    Tick(document, fee);
    EXPECT_TRUE(reconciliation.restart());
    EXPECT_EQ(fee->clearState(), kNotCleared);
    EXPECT_EQ(document.amountCleared(), 0);
    EXPECT_TRUE(document.reconciling());

    // Pay is exactly the 25000 still open, so finish() accepts and marks it reconciled, while the
    // unticked fee stays as it was.
    Tick(document, pay);
    EXPECT_TRUE(reconciliation.finish());
    EXPECT_FALSE(document.reconciling());
    EXPECT_EQ(pay->clearState(), kReconciled);
    EXPECT_EQ(fee->clearState(), kNotCleared);
    EXPECT_FALSE(reconciliation.cancel()) << "nothing left to cancel";
    EXPECT_EQ(account.lastStatementBalance(), 125000);
    EXPECT_EQ(account.lastStatementDate(), 20240229);
}

}  // namespace
