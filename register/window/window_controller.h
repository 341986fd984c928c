#pragma once

#include "foundation/dates/day_index.h"
#include "platform/keys/action_dispatch.h"
#include "register/model/register_alert_text.h"
#include "register/model/register_document.h"
#include "register/table/register_table_owner.h"
#include "register/window/reconcile_controller.h"
#include "register/window/register_commands.h"
#include "shell/controls/selected_row_runs.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/undo_manager.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_segments.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class KLSearchField;
class PRAmountColumns;
class KLToolbarView;
class PRRegisterTableModel;
class PRStatusView;
class PRTableView;
class QAction;
class QKeyEvent;
class QVBoxLayout;

// The date new rows get: today at launch, afterwards the last date typed into
// a fresh row.
extern DayIndex g_newTransactionDate;

// The undo names of the register window, by descriptor.
enum RegisterUndoName : int32_t {
    kUndoNewTransaction = 0,
    kUndoBalances = 1,
    kUndoClearedFlag = 2,
    kUndoCut = 3,
    kUndoDelete = 4,
    kUndoChangeTransaction = 5,
    kUndoHighlight = 6,
    kUndoPaste = 7,
    kUndoReconcile = 8,
    kUndoTaxFlag = 9,
    kUndoTransfer = 10,
    kUndoVoidStatus = 11,
};

// The undo actions: what a step's snapshot holds.
enum RegisterUndoAction : int32_t {
    kUndoShownAccount = 0,
    kUndoWholeDocument = 1,
    kUndoShownAccountChange = 2,
};

// The controller of a register window: one window per register document,
// showing one of its two accounts as a table of transactions under the
// toolbar and above the status line. It commits typed cells into the model,
// keeps running balances and the status line current, keeps the snapshot
// undo of the register and answers the window's commands.
class PRWindowController : public KLDocumentWC,
                           public KLUndoDelegate,
                           public KLToolbarDelegate,
                           public KLToolbarSegmentsDelegate,
                           public KLActionResponder,
                           public PRReconcileWindow,
                           public PRTableOwner {
    Q_OBJECT
  public:
    static constexpr char kRegisterExtension[] = "HMpennyroll";

    // The register window over a new document, or over the one given. The
    // controller owns itself once its window closes.
    static PRWindowController* create(std::unique_ptr<PRDocument> document = nullptr);
    ~PRWindowController() override;

    PRDocument* document() const override;
    PRTableView* transactionTable() const { return transactionTable_; }
    PRRegisterTableModel* tableModel() const { return tableModel_; }
    PRStatusView* statusView() const { return statusView_; }
    KLToolbarView* toolbarView() const { return toolbarView_; }
    // Holds the table and the status line; the reconcile pane joins it on top.
    QWidget* containerView() const { return containerView_; }
    QVBoxLayout* containerLayout() const { return containerLayout_; }
    KLToolbarSegments* accountSwitch() const;

    KLUndoManager* undoManager() const override { return undoManager_.get(); }
    bool endEditing() override;
    void commitEditingWithoutAsking() override;
    const PRTransactionRef& freshTransaction() const { return freshTransaction_; }
    void setFreshTransaction(PRTransactionRef transaction);

    // Called once after the document is loaded and before the window shows.
    void prepareToShow();
    QString defaultFileName() const override;
    std::unique_ptr<KLPrintView> printView() override;
    void refreshTable();
    void redrawStatus();

    // --- The table's data source and delegate

    // The number of displayed transactions (the table shows one row more).
    int64_t displayedCount() const override;
    // Commits a typed cell; the key that ended the edit is the one recorded
    // by the cell editor (none when the edit ended otherwise).
    void setObjectValue(const QString& value, RegisterColumn column, int64_t row) override;
    void setCellEndKey(CellEndKey key) override { cellEndKey_ = key; }
    bool lastCommitRefused() const override { return lastCommitRefused_; }
    bool isClosing() const override { return isClosed(); }
    bool shouldSelectRow(int64_t row) const override;
    bool shouldEditTableColumn(RegisterColumn column, int64_t row) const override;
    bool refuseLockedEdit(RegisterColumn column, int64_t row) override;
    void tableViewSelectionDidChange();
    void sortDescriptorsDidChange(RegisterColumn column, bool ascending);
    int64_t nextTypeSelectMatch(int64_t start, int64_t end, const QString& string) const override;
    std::optional<QString> descriptionCompletion(const QString& text) const override;
    // Return on the table: edits the selected row, or starts a new one.
    void editSelectedRow() override;

    // --- Helpers every command uses

    PRTransactionRef selectedTransactionForRow(int64_t row) const override;
    // The selected rows in row order; their indexes into rows when asked.
    PRTransactionList selectedTransactions(QList<int64_t>* rows = nullptr) const;
    // The selected shown rows as runs, read from the selection's ranges.
    KLRowRuns selectedRowRuns() const;
    int64_t selectedRowCount() const;
    int64_t indexForTransaction(const PRTransaction& transaction, const PRTransactionList& list) const;
    void sortTablePreservingSelection(const PRTransactionList& transactions);
    void updateBalances();
    // The shown balances, set already, drawn again.
    void redrawBalances();
    // Column kColumnCount: every column.
    void redrawRows(const QList<int64_t>& rows, RegisterColumn column);
    // Commits the cell being edited; NO when its text was refused and stays
    // in the cell (the user was told why), or its commit is still under way:
    // the command that asked does nothing.
    bool normalize();
    void forceDateColumn() override;
    void selectAndShowLastTrans();

    // --- Commands

    void addTransaction();
    void cut();
    void copy();
    void paste();
    // YES when rows were deleted (and an undo step recorded).
    bool deleteSelection();
    void changeCleared();
    void checkboxChanged(int64_t row, RegisterColumn column) override;
    void highlight();
    void toggleTax();
    void toggleVoid();
    void find();
    void quickFind(const QString& text);
    void showAll();
    void sortNow();
    void switchAccount(bool checking);
    void showChangeDate();
    void showEntryDate();
    void scrollSelectionToVisible();
    void editBalances();
    void transfer();
    void renameSelected();
    void reconcile();
    void archiveTransactions();
    void exportDocument();
    void printDocument();
    void saveDocument();
    void saveDocumentAs(bool forceOriginalFolder);
    void saveDocumentCopy();
    void revertDocument();
    // The reverted document's rows are shown again.
    void documentDidRevert();
    void undoEdit();
    void redoEdit();

    // The dialogs' work. A value refused comes back to the dialog, which
    // tells it and stays open; nothing has changed then.
    std::optional<ValueRefusal> transfer(Money amount, bool toSavings, DayIndex date);
    void renameTransactions(const QString& name);
    std::optional<ValueRefusal> setBalances(Money checkingBalance, Money savingBalance);
    // Archives the rows dated in or before the year to the path.
    bool archiveToFile(const QString& path, int64_t year);
    // Filters the shown list by the shared find criteria; NO (with a beep)
    // when nothing matches.
    bool findTransactions(bool textOnly);

    // --- PRReconcileWindow

    PRDocument& reconcileDocument() override;
    KLUndoManager* reconcileUndoManager() override;
    void markDocumentChanged() override;
    void reloadRows() override;
    void setAccountSwitchEnabled(bool enabled) override;
    void focusRows() override;
    PRTransactionRef topShownTransaction() const override;
    void showAtTop(const PRTransactionRef& transaction) override;
    int64_t rowScrollCount() const override { return rowScrolls_; }
    // -1 for a column hidden or sharing the width the others leave.
    QList<int> columnWidths() const override;
    void restoreColumnWidths(const QList<int>& widths) override;
    PRReconcileController* reconciliation() const { return reconciliation_.get(); }

    // --- KLActionResponder

    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    bool validateAction(const QString& action, QAction* item) override;
    // Performs the action when it is enabled now; NO otherwise.
    bool sendActionIfEnabled(const QString& action) override;

    // --- KLUndoDelegate

    bool setUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) override;
    bool undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) override;
    QString undoActionName(int32_t descriptor, const void* data) override;
    void freeUndoAction(int32_t action, int32_t descriptor, void* data, bool freeAll) override;
    void didPopUndoAction(int32_t action, int32_t descriptor, void* data) override;
    // Records a step; touched names the rows the change edits in place (none
    // for changes of the row list alone). NO: change nothing.
    bool recordUndo(int32_t action, int32_t descriptor, const PRTransactionList& touched);
    // The same for a change that may edit any row.
    bool recordUndoOfEveryRow(int32_t action, int32_t descriptor);
    // The selected rows, once a step for changing them is recorded; none when
    // nothing is selected (no step then) or the step was refused.
    PRTransactionList recordSelectionChange(int32_t descriptor, QList<int64_t>* rows = nullptr);

    // --- KLToolbarDelegate

    QStringList defaultToolbarItems() override;
    uint64_t numberOfToolbarItems() override;
    QString toolbarGuid() override { return QString::fromLatin1(register_toolbar::kToolbar); }
    const ToolbarItemRecord* toolbarItems() override;
    void setupCompleteForToolbar(KLToolbarView* toolbar) override { toolbarItemsChanged(toolbar); }
    void toolbarBecameVisible(KLToolbarView* toolbar) override { toolbarItemsChanged(toolbar); }
    void toolbarItemsChanged(KLToolbarView* toolbar) override;
    void toolbarAction(const QString& actionName, QObject* sender) override;

    // --- KLToolbarSegmentsDelegate

    std::vector<KLSegmentTab> tabsForSegments(KLToolbarSegments* segments) override;
    void tabWasSelected(uint64_t tab, KLToolbarSegments* segments) override;

  protected:
    explicit PRWindowController(std::unique_ptr<PRDocument> document);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // How a committed cell changed the row.
    enum class CellChange { None, Row, Balance };
    struct CellCommit;

    void buildWindow();
    void awakeFromNib();
    void placeWindow();
    void showDocument();
    void showAccountTab();
    // The column titles mark the document's sort.
    void showSortIndicator();
    void observeNotifications();

    CellChange commitColumn(CellCommit& commit);
    CellChange commitDate(CellCommit& commit);
    CellChange commitNumber(CellCommit& commit);
    CellChange commitDescription(CellCommit& commit);
    CellChange commitAmount(CellCommit& commit, bool payment);
    // The typed amount into the row of the shown account; 0 when nothing
    // changed or the amount was refused. balancesSet tells whether the shown
    // running balances were set for the new amount.
    Money typeAmount(PRTransaction& transaction, const QString& text, bool payment, bool* balancesSet);
    CellChange commitMemo(CellCommit& commit);
    // A ticked row's amount change counts in the running reconciliation.
    void countInReconciliation(const PRTransaction& transaction, Money change);
    void finishCommit(CellCommit& commit, CellChange change);
    bool addTransferMirror(const PRTransactionRef& transaction);
    void addTransactionLater();

    void insertDisplayedRows(int64_t first, const PRTransactionList& rows);
    void removeDisplayedRows(const QList<int64_t>& rows);
    void voidTransaction(PRTransaction& transaction);
    // Whether voiding and restoring the rows keeps every balance of the shown
    // account within the largest amount; told to the user when it does not.
    bool voidingFits(const PRTransactionList& rows) const;
    void selectRows(const QList<int64_t>& rows);
    // The toolbar's search field; null when the toolbar has none.
    KLSearchField* searchField() const;
    // The shown list no longer comes from the search field: it says nothing.
    void clearQuickSearch();
    void updateReconcileStatus();
    void updateHighlightTool();
    // The refusal of an edit of the locked register: a beep, the status line
    // telling why.
    void refuseWhileLocked();
    // A key of a menu item that the lock keeps disabled, refused aloud.
    bool refusesLockedShortcut(const QKeyEvent& key);
    bool openDocumentAtPath(const QString& path) const;
    // Counts the scrolls of the rows in rowScrolls_.
    void countRowScrolls();

    PRTableView* transactionTable_ = nullptr;
    PRRegisterTableModel* tableModel_ = nullptr;
    PRAmountColumns* amountColumns_ = nullptr;
    PRStatusView* statusView_ = nullptr;
    KLToolbarView* toolbarView_ = nullptr;
    QWidget* containerView_ = nullptr;
    QVBoxLayout* containerLayout_ = nullptr;
    std::unique_ptr<KLUndoManager> undoManager_;
    std::unique_ptr<PRReconcileController> reconciliation_;
    PRTransactionRef freshTransaction_;
    // The fresh row whose transfer mirror was added; it gets no second one.
    std::weak_ptr<PRTransaction> mirroredTransaction_;
    CellEndKey cellEndKey_ = CellEndKey::None;
    bool lastCommitRefused_ = false;
    // A step recorded now leaves the changed mark to its caller.
    bool holdChangeMark_ = false;
    // Set while the controller selects the fresh row again at a new place.
    bool keepFreshOnSelection_ = false;
    int64_t rowScrolls_ = 0;
};
