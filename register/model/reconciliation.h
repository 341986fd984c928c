#pragma once

#include "foundation/dates/day_index.h"
#include "register/model/money_text.h"

class KLUndoManager;
class PRAccount;
class PRDocument;

// A bank statement as the reconcile dialog takes it.
struct ReconcileStatement {
    Money openAmount = 0;
    Money closeAmount = 0;
    DayIndex openDate = 0;
    DayIndex closeDate = 0;
};

// What the reconcile pane shows: the statement's closing balance, the amount
// ticked so far, what remains, and whether they match.
struct ReconcileStatus {
    Money closingBalance = 0;
    Money cleared = 0;
    Money remaining = 0;  // the difference less the cleared amount
    bool match = false;   // cleared equals the difference: Finish is possible
};

// The statement proposed for the account: it opens with the last statement's
// balance on the day after it and closes a month after it; an account never
// reconciled gets the month that ended yesterday.
ReconcileStatement ProposedStatement(const PRAccount& account, DayIndex today);
// Whether a statement can be reconciled: both dates, the closing one after
// the opening one. Balances of 0 are statements like any other.
bool StatementDatesAccepted(const ReconcileStatement& statement);
// The amount of the rows ticked in a reconciliation (state 1), voided rows
// not counting.
Money TickedAmount(const PRAccount& account);
// The pane's figures for the document's reconciliation.
ReconcileStatus ReconcileStatusOf(const PRDocument& document);
// The account switch works only while no reconciliation runs: it would move
// the reconciliation to the other account's rows.
bool AccountSwitchAllowed(const PRDocument& document);

// What the steps of a reconciliation ask of the register window that runs
// them.
class PRReconcileHost {
  public:
    virtual ~PRReconcileHost() = default;

    virtual PRDocument& reconcileDocument() = 0;
    // The window's undo list; null when it keeps none.
    virtual KLUndoManager* reconcileUndoManager() = 0;
    // The document is dirty and the window shows it edited.
    virtual void markDocumentChanged() = 0;
    // The register sorts by Date.
    virtual void forceDateColumn() = 0;
};

// The reconciliation of the shown account of a register document: the steps
// from the statement to Finish, Cancel or Restart. Each answers whether it
// ran; a step out of its state changes nothing. Showing the reconciliation is
// the window's.
class PRReconciliation {
  public:
    explicit PRReconciliation(PRReconcileHost& host) : host_(host) {}

    // Starts reconciling the shown account against the statement; not while
    // a reconciliation runs.
    bool begin(const ReconcileStatement& statement);
    // Ticked rows become reconciled (one undo step); back to all rows. Only
    // on a match.
    bool finish();
    // Clear states and the last statement back as they were; all rows.
    bool cancel();
    // Every clear state back as it was; the reconciliation goes on.
    bool restart();

  private:
    void end();

    PRReconcileHost& host_;
};
