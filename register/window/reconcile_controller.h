#pragma once

#include "register/model/reconciliation.h"
#include "register/model/transaction.h"
#include "register/window/reconcile_pane.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// What showing a reconciliation asks of the register window, besides what
// its steps ask.
class PRReconcileWindow : public PRReconcileHost {
  public:
    // The shown list changed: no row selected, the table and the status line
    // drawn again.
    virtual void reloadRows() = 0;
    // The toolbar's account switch.
    virtual void setAccountSwitchEnabled(bool enabled) = 0;
    // After Finish: the congratulations, 0.5 s later on the main loop, unless
    // the owner (the reconciliation of the window) is gone by then.
    virtual void giveCongratulationsLater(QObject& owner);
    // The pane went while it held the focus: typing goes on in the table.
    virtual void focusRows() {}
    // The transaction at the top of the table, and scrolling one there: the
    // shown list grows or shrinks around the rows the user was looking at.
    virtual PRTransactionRef topShownTransaction() const { return nullptr; }
    virtual void showAtTop(const PRTransactionRef& transaction) {}
    // How often the rows were scrolled: by the user or by a command that
    // brings a row into view, never by the table growing or shrinking around
    // them (a pane or bar shown, the window resized, rows gone).
    virtual int64_t rowScrollCount() const { return 0; }
    // The widths of the table's columns, and setting them back: a
    // reconciliation leaves the columns as it found them.
    virtual QList<int> columnWidths() const { return {}; }
    virtual void restoreColumnWidths(const QList<int>& widths) {}
};

// The reconciliation of a register window as the user sees it: the reconcile
// dialog, the pane above the table and the congratulations after Finish. It
// runs the model's steps and shows what they leave. The window puts pane()
// above its table (hidden until a reconciliation runs), calls runDialog for
// its Reconcile command, resume when it shows a document saved during a
// reconciliation, and updateStatus after every change of the cleared amount.
class PRReconcileController : public QObject {
    Q_OBJECT
  public:
    explicit PRReconcileController(PRReconcileWindow& window, QWidget* paneParent = nullptr);
    ~PRReconcileController() override;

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
    void hidePane();
    // The row to keep at the top when the whole list comes back.
    PRTransactionRef topToShowAfter() const;
    // The whole list is back: its rows and columns as they were.
    void showWholeList(const PRTransactionRef& top);

    PRReconcileWindow& window_;
    // The top row of the whole list before Begin, and the rows' scroll
    // count once Begin has placed the short list.
    PRTransactionRef topBeforeBegin_;
    int64_t scrollsAfterBegin_ = 0;
    // The columns' widths before Begin; none for a reconciliation resumed.
    QList<int> widthsBeforeBegin_;
    PRReconciliation reconciliation_;
    // The window may own the pane once it sits in the window's layout.
    QPointer<PRReconcilePane> pane_;
};
