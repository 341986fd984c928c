// The commands of the register window.

#include "foundation/formatting/format_string.h"
#include "platform/clipboard/clipboard_contents.h"
#include "register/alerts/register_alerts.h"
#include "register/file/register_bounds.h"
#include "register/file/register_pasteboard.h"
#include "register/model/account.h"
#include "register/model/find_criteria.h"
#include "register/prefs/preferences.h"
#include "register/table/register_table_model.h"
#include "register/table/table_view.h"
#include "register/window/status_view.h"
#include "register/window/window_controller.h"
#include "shell/controls/search_field.h"
#include "shell/services/alert.h"
#include "shell/services/alert_controller.h"
#include "shell/toolbar/toolbar_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

#include <algorithm>

namespace {

// Carries out the register window's commands on the shown account: adding, deleting, copying and
// pasting rows, flipping their flags, filtering and sorting the list, switching accounts, and
// passing the document on for saving, export, printing, revert and undo. A command that edits
// transactions first records its undo step and stops if that is refused, then changes the model,
// then refreshes the balances, reconcile status and status line it affects. The account's
// transaction list and the displayed list share the same transaction objects, so a new row must
// enter both. Many commands call normalize() beforehand and give up when a typed cell is refused.
QString PasteboardType() {
    return QString::fromLatin1(kTransactionsPasteboardType);
}

}  // namespace

// --- Rows

void PRWindowController::addTransaction() {
    if (!transactionTable_->commitEditing()) {
        return;
    }
    transactionTable_->setFocus(Qt::OtherFocusReason);
    // A row is still marked fresh. The mark is dropped here and the new row left to
    // addTransactionLater(); with the mark gone, a later call gets past this test instead of
    // turning back again.
    if (freshTransaction_) {
        setFreshTransaction(nullptr);
        addTransactionLater();
        return;
    }
    PRDocument* doc = document();
    // The step is recorded while the list is still unchanged. No touched rows are named, because
    // adding a row edits none of the existing ones.
    if (doc->isLocked() || !recordUndo(kUndoShownAccount, kUndoNewTransaction, {})) {
        return;
    }
    auto transaction = std::make_shared<PRTransaction>();
    const uint64_t now = CurrentTimeStamp();
    transaction->setModificationTime(now);
    transaction->setEntryTime(now);
    // A zero g_newTransactionDate counts as not set, and today is used instead.
    transaction->setDate(g_newTransactionDate != 0 ? g_newTransactionDate : DayIndexForToday());
    transaction->setType(kTypeDebit);
    // The account's list takes the row at its end wherever it will be displayed; the place worked
    // out below concerns the displayed list alone.
    doc->currentAccount().transactions().append(transaction);
    int64_t row = displayedCount();
    // The row's place has three cases: its place by date when the list is sorted by date and the
    // preference asks for it, otherwise just below the selected row, otherwise the end. With row 4
    // selected in an unsorted case, the new row becomes row 5.
    if (doc->currentColumn() == kColumnDate && PRPreferences::sharedInstance().sortDateChange()) {
        row = indexForTransaction(*transaction, doc->displayTrans());
    } else if (const int64_t selected = SelectedRow(transactionTable_); selected >= 0) {
        row = selected + 1;
    }
    insertDisplayedRows(row, {transaction});
    // The new row shows the running balance at its place from the start.
    updateBalances();
    SelectAndCenter(transactionTable_, row);
    transactionTable_->editCell(row, kColumnDate);
    setFreshTransaction(transaction);
    redrawStatus();
}

// Puts rows into the displayed list and tells the table model. It touches neither the account's
// own list nor its balance, so callers add the transactions to the account themselves.
void PRWindowController::insertDisplayedRows(int64_t first, const PRTransactionList& rows) {
    PRTransactionList& shown = document()->displayTrans();
    // A place beyond either end is pulled back to it, since inserting outside the list is not
    // allowed. With 5 rows shown, first = 2 and 3 new rows, the old rows 2 to 4 move to 5 to 7 and
    // the gap at 2 to 4 is filled.
    first = qBound(int64_t(0), first, int64_t(shown.size()));
    // The rows after the place move once, by the whole count.
    shown.insert(first, rows.size(), PRTransactionRef());
    std::copy(rows.begin(), rows.end(), shown.begin() + first);
    // The model hears of the rows only once the list holds real transactions, so it never reads
    // the null references of the gap.
    tableModel_->insertedRows(first, rows.size());
}

void PRWindowController::removeDisplayedRows(const QList<int64_t>& rows) {
    document()->removeDisplayedRows(rows);
    tableModel_->removedRows(rows);
}

// Deletes the selected rows and takes their amounts out of the account balance and, while
// reconciling, out of the cleared amount. The result lets cut() rename the undo step only when
// there is one.
bool PRWindowController::deleteSelection() {
    if (!normalize()) {
        return false;
    }
    QList<int64_t> rows;
    const PRTransactionList selected = selectedTransactions(&rows);
    // Nothing selected: nothing to take back either.
    if (selected.isEmpty() || !recordUndo(kUndoShownAccount, kUndoDelete, {})) {
        return false;
    }
    PRDocument* doc = document();
    Money balanceChange = 0;
    Money clearedChange = 0;
    for (const PRTransactionRef& transaction : selected) {
        // A voided row no longer counts in the balance, so removing it must not change the balance
        // again.
        if (transaction->voided()) {
            continue;
        }
        // The change is the negated sum: deleting rows of 30 and -12 gives -18. It is gathered
        // before the rows leave the list and applied afterwards in one go.
        balanceChange -= transaction->amount();
        if (doc->reconciling() && transaction->clearState() == kClearedNow) {
            clearedChange -= transaction->amount();
        }
    }
    removeDisplayedRows(rows);
    const int64_t remaining = displayedCount();
    if (remaining > 0) {
        // Selects the row that followed the last deleted one, or the new last row if none did.
        // Deleting rows 2, 3 and 5 of 8 gives 5 - 3 + 1 = 3, where the old row 6 now stands;
        // deleting row 7 alone gives 7, limited to 6. This relies on rows being in ascending
        // order.
        SelectAndCenter(transactionTable_,
                        qMin<int64_t>(remaining - 1, rows.back() - int64_t(rows.size()) + 1));
    }
    doc->currentAccount().updateBalance(balanceChange);
    if (doc->reconciling()) {
        doc->updateClearedAmount(clearedChange);
        updateReconcileStatus();
    }
    updateBalances();
    redrawStatus();
    return true;
}

void PRWindowController::cut() {
    if (!normalize()) {
        return;
    }
    copy();
    if (deleteSelection()) {
        // deleteSelection() recorded the step as a delete; here it gets the name of a cut. Without
        // the test, a deletion that did not happen would rename some earlier step.
        undoManager_->updateCurrentDescriptor(kUndoCut);
    }
}

void PRWindowController::copy() {
    if (!normalize()) {
        return;
    }
    const PRTransactionList selected = selectedTransactions();
    // With nothing selected the clipboard keeps what it had.
    if (selected.isEmpty()) {
        return;
    }
    auto* data = new QMimeData;
    data->setData(PasteboardType(), TransactionsPasteboardXml(selected).toUtf8());
    data->setText(TransactionsPasteboardText(selected));
    // The clipboard takes ownership of the data object, so it is not freed here. It carries both
    // the register's own XML form and plain text for other programs.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Reads transactions from the clipboard, checks them against the account and adds them below the
// selected row, or at the end. The checks all come before the undo step, so a refused paste
// changes no rows and leaves no step.
void PRWindowController::paste() {
    // Another program holding the clipboard gets a short time to answer,
    // during which the window may go.
    QPointer<QObject> alive(this);
    const ClipboardReading reading = clipboard_contents::read(PasteboardType(), kMaximumPasteboardBytes);
    if (!alive || isClosed()) {
        return;
    }
    if (!reading.failure().isNull()) {
        GiveRegisterAlert(QStringLiteral("Can't paste."),
                          FormatString(u"I can't paste the transactions. %@", {reading.failure()}));
        return;
    }
    const QString xml = QString::fromUtf8(reading.data);
    if (!normalize()) {
        return;
    }
    PRDocument* doc = document();
    // Empty clipboard data yields an empty result rather than a refusal, and ends in the beep
    // further down instead of an alert.
    PastedTransactions read = xml.isEmpty() ? PastedTransactions() : ReadPastedTransactions(xml, doc);
    // The account's own check runs only on data that was read successfully, so a reading error
    // keeps its own reason.
    if (read.refusal.isNull()) {
        read.refusal = PasteRefusal(doc->currentAccount(), read);
    }
    if (!read.refusal.isNull()) {
        doc->clearSelectionForUndo();
        GiveRegisterAlert(QStringLiteral("Can't paste."),
                          FormatString(u"I can't paste the transactions. %@", {read.refusal}));
        return;
    }
    const PRTransactionList& pasted = read.transactions;
    const Money sum = read.sum;
    // Marks read from the pasteboard are not the window's selection.
    doc->clearSelectionForUndo();
    for (const PRTransactionRef& transaction : pasted) {
        transaction->setSelected(false);
    }
    if (pasted.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (!recordUndo(kUndoShownAccount, kUndoPaste, {})) {
        return;
    }
    doc->currentAccount().transactions().append(pasted);
    doc->currentAccount().updateBalance(sum);
    const int64_t selected = SelectedRow(transactionTable_);
    // With row 4 selected, three pasted rows land at 5, 6 and 7, and exactly these are selected
    // afterwards.
    const int64_t first = selected >= 0 ? selected + 1 : displayedCount();
    insertDisplayedRows(first, pasted);
    QList<int64_t> rows;
    for (qsizetype i = 0; i < pasted.size(); ++i) {
        rows.append(first + i);
    }
    selectRows(rows);
    CenterSelection(transactionTable_);
    updateBalances();
    if (doc->reconciling()) {
        updateReconcileStatus();
    }
    redrawStatus();
}

// --- Flags

PRTransactionList PRWindowController::recordSelectionChange(int32_t descriptor, QList<int64_t>* rows) {
    PRTransactionList selected = selectedTransactions(rows);
    // Nothing selected: no change, and no step either.
    if (selected.isEmpty() || !recordUndo(kUndoShownAccountChange, descriptor, selected)) {
        return {};
    }
    return selected;
}

void PRWindowController::changeCleared() {
    QList<int64_t> rows;
    const PRTransactionList selected = recordSelectionChange(kUndoClearedFlag, &rows);
    if (selected.isEmpty()) {
        return;
    }
    PRDocument* doc = document();
    const bool reconciling = doc->reconciling();
    for (const PRTransactionRef& transaction : selected) {
        // The flag shifts first, because updateClearedTransaction() is then given the row in its
        // new state.
        transaction->shiftClearState(reconciling);
        if (reconciling) {
            doc->updateClearedTransaction(*transaction);
        }
    }
    redrawRows(rows, kColumnCleared);
    if (reconciling) {
        updateReconcileStatus();
    }
}

// Flips one row between voided and counted, and moves the account balance by its amount. Voiding a
// payment of -25 raises the balance by 25; restoring it lowers it by 25. Callers must check
// voidingFits() and record the undo step beforehand, and recompute the running balances and redraw
// afterwards.
void PRWindowController::voidTransaction(PRTransaction& transaction) {
    PRDocument* doc = document();
    const bool wasVoided = transaction.voided();
    const Money amount = transaction.amount();
    // The old state is tested before the flag flips: only a row that counted until now and was
    // ticked in this reconciliation is taken out of the cleared amount.
    if (doc->reconciling() && !wasVoided && transaction.clearState() == kClearedNow) {
        doc->updateClearedAmount(-amount);
    }
    transaction.setVoided(!wasVoided);
    doc->currentAccount().updateBalance(wasVoided ? amount : -amount);
}

// Works out the totals as they would be after every given row is flipped, without changing any
// row. A mixed selection is judged as a whole: restoring a deposit of 50 while voiding another of
// 50 leaves both the deposits and the balance where they were.
bool PRWindowController::voidingFits(const PRTransactionList& rows) const {
    const PRAccount& account = document()->currentAccount();
    AmountSpread spread;
    spread.add(account.transactions());
    // The sums use the wider type, and an amount is widened before it is negated, so a total
    // beyond the range of Money can be tested instead of overflowing.
    WideMoney balance = account.balance();
    for (const PRTransactionRef& row : rows) {
        // A voided row starts to count, a counted one stops.
        const WideMoney change = row->voided() ? row->amount() : -WideMoney(row->amount());
        (row->amount() < 0 ? spread.payments : spread.deposits) += change;
        balance += change;
    }
    if (spread.fits(balance)) {
        return true;
    }
    GiveRegisterAlert(QStringLiteral("Can't restore the transaction."),
                      FormatString(u"I can't restore the voided transaction. %@",
                                   {register_bounds::BalancesTooLargeReason()}));
    return false;
}

// Handles a click in a row's void, tax or cleared box. It acts on the clicked row alone, whatever
// else is selected.
void PRWindowController::checkboxChanged(int64_t row, RegisterColumn column) {
    PRDocument* doc = document();
    const PRTransactionRef transaction = selectedTransactionForRow(row);
    // A click beside the boxes records nothing; a locked register takes no
    // clicks, and says so.
    if (!transaction || !PRRegisterTableModel::isCheckBoxColumn(column)) {
        return;
    }
    if (doc->isLocked()) {
        refuseWhileLocked();
        return;
    }
    const PRTransactionList touched{transaction};
    // This test comes before recordUndo(), so a refused click leaves no empty step to undo.
    if (column == kColumnVoid && !voidingFits(touched)) {
        return;
    }
    if (!recordUndo(kUndoShownAccountChange, kUndoChangeTransaction, touched)) {
        return;
    }
    transactionTable_->setSuppressScrollEvent(tableModel_->index(int(row), column));
    if (column == kColumnVoid) {
        voidTransaction(*transaction);
        updateBalances();
        redrawStatus();
        refreshTable();
    } else if (column == kColumnTax) {
        transaction->setTax(!transaction->tax());
        transaction->updateModificationTime();
        redrawRows({row}, kColumnTax);
    } else {
        transaction->shiftClearState(doc->reconciling());
        if (doc->reconciling()) {
            doc->updateClearedTransaction(*transaction);
        }
        redrawRows({row}, kColumnCleared);
    }
    if (doc->reconciling()) {
        updateReconcileStatus();
    }
}

// Drawn again whole, the row would put its old value back into a cell
// being typed: the text goes in first.
void PRWindowController::toggleVoid() {
    // The whole selection is checked before any row is flipped, so the command never stops with
    // only some rows changed.
    if (!normalize() || !voidingFits(selectedTransactions())) {
        return;
    }
    QList<int64_t> rows;
    const PRTransactionList selected = recordSelectionChange(kUndoVoidStatus, &rows);
    if (selected.isEmpty()) {
        return;
    }
    for (const PRTransactionRef& transaction : selected) {
        voidTransaction(*transaction);
    }
    redrawRows(rows, kColumnCount);
    updateBalances();
    redrawStatus();
    if (document()->reconciling()) {
        updateReconcileStatus();
    }
}

void PRWindowController::toggleTax() {
    QList<int64_t> rows;
    const PRTransactionList selected = recordSelectionChange(kUndoTaxFlag, &rows);
    if (selected.isEmpty()) {
        return;
    }
    // One time stamp serves the whole selection, so rows changed together carry the same
    // modification time.
    const uint64_t now = CurrentTimeStamp();
    for (const PRTransactionRef& transaction : selected) {
        transaction->setTax(!transaction->tax());
        transaction->setModificationTime(now);
    }
    redrawRows(rows, kColumnTax);
}

void PRWindowController::highlight() {
    if (!normalize()) {
        return;
    }
    const PRTransactionList selected = recordSelectionChange(kUndoHighlight);
    if (selected.isEmpty()) {
        return;
    }
    for (const PRTransactionRef& transaction : selected) {
        // Each row flips by itself: a mixed selection stays mixed, with the states swapped.
        transaction->setHighlighted(!transaction->isHighlighted());
    }
    // Without the selection the highlight colour shows.
    transactionTable_->clearSelection();
    refreshTable();
}

// --- Finding and showing

bool PRWindowController::findTransactions(bool textOnly) {
    PRDocument* doc = document();
    const PRFindCriteria& criteria = PRFindCriteria::sharedInstance();
    const PRTransactionList& source =
        criteria.searchCurrentOnly() ? doc->displayTrans() : doc->currentAccount().transactions();
    // The matches go into a list of their own, since the source may be the very displayed list
    // that is replaced below.
    PRTransactionList found = criteria.matchingTransactions(source, doc, textOnly);
    if (found.isEmpty()) {
        QApplication::beep();
        return false;
    }
    doc->setDisplayTrans(std::move(found));
    doc->sortTransactions();
    // The selection belongs to row positions of the old list, so it is dropped before the model
    // reloads.
    transactionTable_->clearSelection();
    tableModel_->reloadData();
    redrawStatus();
    return true;
}

void PRWindowController::quickFind(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    PRFindCriteria& criteria = PRFindCriteria::sharedInstance();
    criteria.setDescription(text);
    criteria.setMemo(text);
    // Searching only the shown rows makes searches narrow one another: if the first leaves 12 of
    // 200 rows, the next looks through those 12. These values stay in the shared criteria
    // afterwards.
    criteria.setSearchCurrentOnly(true);
    findTransactions(true);
}

KLSearchField* PRWindowController::searchField() const {
    // The cast gives null both for a missing view and for one of another type, so callers must
    // test the result.
    return qobject_cast<KLSearchField*>(
        toolbarView_->viewForGuid(QString::fromLatin1(register_toolbar::kSearchItem)));
}

void PRWindowController::clearQuickSearch() {
    if (KLSearchField* field = searchField()) {
        field->clear();
    }
}

// A cell being typed goes in first: the rows read again would put the row's
// own value back into its editor.
void PRWindowController::showAll() {
    if (!normalize()) {
        return;
    }
    document()->regenerateTransactions();
    // The empty list means there is no selection to restore after the sort.
    sortTablePreservingSelection({});
    redrawStatus();
}

void PRWindowController::sortNow() {
    if (!normalize()) {
        return;
    }
    // The selection is passed as transactions, not row numbers, because sorting moves the rows.
    sortTablePreservingSelection(selectedTransactions());
}

void PRWindowController::switchAccount(bool checking) {
    if (!normalize()) {
        // The account has not changed, so the tab is set to match the account still shown.
        showAccountTab();
        return;
    }
    if (KLToolbarSegments* segments = accountSwitch()) {
        segments->selectTab(checking ? 0 : 1);
    }
    // The typed cell had to be committed before this point, while its own account was still the
    // current one; showAll() then rebuilds the rows for the new account.
    document()->setShowChecking(checking);
    showAll();
    selectAndShowLastTrans();
    redrawStatus();
}

void PRWindowController::showChangeDate() {
    PRDocument* doc = document();
    doc->setShowChangeDate(!doc->showChangeDate());
    transactionTable_->setColumnHidden(kColumnChangeDate, !doc->showChangeDate());
}

void PRWindowController::showEntryDate() {
    PRDocument* doc = document();
    doc->setShowEntryDate(!doc->showEntryDate());
    transactionTable_->setColumnHidden(kColumnEntryDate, !doc->showEntryDate());
}

void PRWindowController::scrollSelectionToVisible() {
    CenterSelection(transactionTable_);
}

// --- The file

// The cell being typed goes in before a folder is asked for: its refusal
// calls the export off.
void PRWindowController::exportDocument() {
    if (!normalize()) {
        return;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(window(), QStringLiteral("Select a folder to export to"));
    // An empty path means the folder dialog was cancelled.
    if (!folder.isEmpty()) {
        document()->exportToFolder(folder);
    }
}

void PRWindowController::printDocument() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(PRPreferences::sharedInstance().printInfo());
    if (!normalize()) {
        return;
    }
    document()->prepareToSave(true);
    printWithInfo(std::move(printer), true);
}

void PRWindowController::saveDocument() {
    if (!normalize()) {
        return;
    }
    PRDocument* doc = document();
    // A document without a path has never been given a file, so the save panel asks for one.
    if (doc->filePath().isEmpty()) {
        showSavePanel(kSaveOrSaveAs, false);
        return;
    }
    doc->prepareToSave(true);
    doc->save();
}

void PRWindowController::saveDocumentAs(bool forceOriginalFolder) {
    if (!normalize()) {
        return;
    }
    showSavePanel(kSaveOrSaveAs, forceOriginalFolder);
}

void PRWindowController::saveDocumentCopy() {
    if (!normalize()) {
        return;
    }
    showSavePanel(kSaveCopy, false);
}

void PRWindowController::revertDocument() {
    if (!normalize()) {
        return;
    }
    KLAlert::sharedInstance().startAlertMessage(
        QStringLiteral("Revert changes to \"%1\"?").arg(miniwindowTitle()),
        QStringLiteral(
            "The document will be reset to the most recently saved version. Your current changes will "
            "be lost."),
        {QStringLiteral("Revert"), QStringLiteral("Cancel")}, false, window(),
        [this](KLAlertController&, int64_t button, uint64_t) {
            // Button 0 is Revert, the first in the list above. The rows are shown afresh only when
            // the document reports that it did revert.
            if (button == 0 && document()->revert()) {
                documentDidRevert();
            }
        },
        0);
}

void PRWindowController::documentDidRevert() {
    // The fresh row belonged to the state just discarded, so its mark is dropped before the
    // document is shown again.
    setFreshTransaction(nullptr);
    transactionTable_->clearSelection();
    showDocument();
}

void PRWindowController::undoEdit() {
    if (!normalize()) {
        return;
    }
    // The typed cell is committed first, so undo starts from a finished state; a refused cell
    // calls the undo off.
    undoManager_->undo();
}

void PRWindowController::redoEdit() {
    if (!normalize()) {
        return;
    }
    undoManager_->redo();
}
