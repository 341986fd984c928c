#pragma once

#include "foundation/day_index.h"
#include "register/model/money_text.h"
#include "register/window/reconcile_pane.h"

#include <QObject>
#include <QPointer>

class KLUndoManager;
class PRAccount;
class PRDocument;
class QWidget;

// A bank statement as the reconcile dialog takes it.
struct ReconcileStatement {
    Money openAmount = 0;
    Money closeAmount = 0;
    DayIndex openDate = 0;
    DayIndex closeDate = 0;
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

// What a reconciliation asks of the register window that runs it.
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
    // The shown list changed: no row selected, the table and the status line
    // drawn again.
    virtual void reloadRows() = 0;
    // The toolbar's account switch.
    virtual void setAccountSwitchEnabled(bool enabled) = 0;
    // After Finish: the congratulations, 0.5 s later on the main loop.
    virtual void giveCongratulationsLater();
};

// The reconciliation of the shown account of a register window: its pane,
// and the steps from the statement to Finish, Cancel or Restart. The window
// puts pane() above its table (hidden until a reconciliation runs), calls
// runDialog for its Reconcile command, resume when it shows a document saved
// during a reconciliation, and updateStatus after every change of the
// cleared amount.
class PRReconciliation : public QObject {
    Q_OBJECT
  public:
    explicit PRReconciliation(PRReconcileHost& host, QWidget* paneParent = nullptr);
    ~PRReconciliation() override;

    PRReconcilePane* pane() const { return pane_; }

    // The reconcile dialog as a sheet on the window; OK begins.
    void runDialog(QWidget* window);
    // Starts reconciling the shown account against the statement.
    void begin(const ReconcileStatement& statement);
    // Shows the pane again for a document that was saved while reconciling.
    void resume();
    // Ticked rows become reconciled (one undo step); back to all rows.
    void finish();
    // Clear states and the last statement back as they were; all rows.
    void cancel();
    // Every clear state back as it was; the reconciliation goes on.
    void restart();
    // The pane shows the document's figures.
    void updateStatus();

  private:
    void showPane();
    void end();

    PRReconcileHost& host_;
    // The window may own the pane once it sits in the window's layout.
    QPointer<PRReconcilePane> pane_;
};
