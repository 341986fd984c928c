// The register window's dialogs and the work they hand back to it.

#include "foundation/files/path_strings.h"
#include "foundation/formatting/format_string.h"
#include "foundation/strings/text_cleanup.h"
#include "register/alerts/register_alerts.h"
#include "register/dialogs/archive_year_view.h"
#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/rename_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/account.h"
#include "register/model/rename_transactions.h"
#include "register/print/print_view.h"
#include "register/table/amount_columns.h"
#include "register/table/register_table_model.h"
#include "register/table/table_view.h"
#include "register/window/reconcile_controller.h"
#include "register/window/window_controller.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace {

// The same file, also through another spelling of its path.
bool SamePath(const QString& a, const QString& b) {
    // A document that has no path yet gives an empty string, and two empty paths must not count as
    // one file.
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    const QFileInfo first(a);
    const QFileInfo second(b);
    // canonicalFilePath() resolves symbolic links but returns an empty string for a missing file,
    // so both files must exist before the results are compared. Otherwise two different missing
    // files would look equal.
    if (first.exists() && second.exists()) {
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    // With a file missing, only the spelling can be compared: "/a/x/../b" and "/a/b" both clean to
    // "/a/b" and match, but a symbolic link is not followed here.
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

}  // namespace

// --- The dialogs

void PRWindowController::find() {
    if (!normalize()) {
        return;
    }
    // The search runs only after the dialog was confirmed, and the quick search is cleared only
    // when that search succeeds. A cancelled dialog or a failed search leaves it as it was.
    if (PRFindDialog::getFindCriteria(window()) && findTransactions(false)) {
        clearQuickSearch();
    }
}

// The sheet gets setBalances() as a callback and hands any refusal back to the dialog, so the
// limits on a balance are checked here and not in the callback's caller.
void PRWindowController::editBalances() {
    if (!normalize()) {
        return;
    }
    // The callback can run after this controller is gone. The QPointer is null by then, and the
    // callback answers nullopt, the same as for accepted balances.
    QPointer<PRWindowController> self(this);
    PRBalanceDialog::runSheetForWindow(
        window(), *document(),
        [self](Money checkingBalance, Money savingBalance) -> std::optional<ValueRefusal> {
            return self ? self->setBalances(checkingBalance, savingBalance) : std::nullopt;
        });
}

void PRWindowController::transfer() {
    if (!normalize()) {
        return;
    }
    QPointer<PRWindowController> self(this);
    PRTransferDialog::runSheetForWindow(
        window(), [self](Money amount, bool toSavings, DayIndex date) -> std::optional<ValueRefusal> {
            // This picks the three-argument transfer(), which checks the amount, records the undo
            // step and changes the document.
            return self ? self->transfer(amount, toSavings, date) : std::nullopt;
        });
}

void PRWindowController::renameSelected() {
    if (!normalize()) {
        return;
    }
    QPointer<PRWindowController> self(this);
    PRRenameDialog::runSheetForWindow(window(), [self](const QString& name) {
        // The rename sheet gets no answer back, so an unusable name is signalled by
        // renameTransactions() itself with a beep.
        if (self) {
            self->renameTransactions(name);
        }
    });
}

void PRWindowController::reconcile() {
    if (!normalize()) {
        return;
    }
    reconciliation_->runDialog(window());
}

// --- What they change

std::optional<ValueRefusal> PRWindowController::transfer(Money amount, bool toSavings, DayIndex date) {
    PRDocument* doc = document();
    // The direction is settled once here. With toSavings true and an amount of 500, checking is
    // tested with -500 and saving with +500.
    const PRAccount& source = toSavings ? doc->checkingAccount() : doc->savingAccount();
    const PRAccount& destination = toSavings ? doc->savingAccount() : doc->checkingAccount();
    // Each balance is widened to WideMoney before the amount is applied, so the sum can't overflow
    // Money before fitsWith() has judged it. Both accounts must accept their half, because a
    // transfer changes both.
    if (!source.fitsWith(-amount, WideMoney(source.balance()) - amount) ||
        !destination.fitsWith(amount, WideMoney(destination.balance()) + amount)) {
        return ValueRefusal{InvalidAmountAlert(FormatMoney(amount), BalancesPastLargestReason()), 0};
    }
    // The undo step is recorded after the checks and before the change: a refused amount leaves no
    // step, and the snapshot still holds the old state. The empty list says that no existing row
    // is edited.
    if (!recordUndo(kUndoWholeDocument, kUndoTransfer, {})) {
        return std::nullopt;
    }
    const PRTransactionRef shown = doc->transfer(amount, toSavings, date);
    // The shown rows are rebuilt before sorting, so that the new transaction is among them when it
    // is passed as the selection to keep.
    doc->regenerateTransactions();
    sortTablePreservingSelection({shown});
    redrawStatus();
    return std::nullopt;
}

// Both values are checked before either is stored, so a refusal leaves both accounts and the undo
// list untouched. The number in the refusal tells the dialog which value failed: 0 for checking, 1
// for saving.
std::optional<ValueRefusal> PRWindowController::setBalances(Money checkingBalance, Money savingBalance) {
    const std::array<Money, 2> balances{checkingBalance, savingBalance};
    const std::array<const PRAccount*, 2> accounts{&document()->checkingAccount(),
                                                   &document()->savingAccount()};
    for (int value = 0; value < 2; ++value) {
        // The first argument is the change in transactions, which is 0 here because only the
        // balance itself is replaced.
        if (!accounts[value]->fitsWith(0, balances[value])) {
            return ValueRefusal{InvalidAmountAlert(FormatMoney(balances[value]), BalancesPastLargestReason()),
                                value};
        }
    }
    if (!recordUndo(kUndoWholeDocument, kUndoBalances, {})) {
        return std::nullopt;
    }
    document()->checkingAccount().setBalance(checkingBalance);
    document()->savingAccount().setBalance(savingBalance);
    showAll();
    return std::nullopt;
}

// Tidies the name first, then records the undo step, then renames. A name that is rejected or an
// empty selection therefore ends the work before any transaction is renamed.
void PRWindowController::renameTransactions(const QString& name) {
    const std::optional<QString> tidied = cleanUp(name, false, false);
    // An empty name renames nothing, and records nothing.
    if (!tidied) {
        QApplication::beep();
        return;
    }
    QList<int64_t> rows;
    // One call both records the step and reports what it covers: the transactions to rename and,
    // through the pointer, their row numbers for the redraw below.
    const PRTransactionList selected = recordSelectionChange(kUndoChangeTransaction, &rows);
    if (selected.isEmpty()) {
        return;
    }
    RenameTransactions(*document(), selected, *tidied);
    // When the table is sorted by description, new names can move rows, so it is sorted again.
    // Under another sort column the rows stay in place and repainting their description cells is
    // enough.
    if (document()->currentColumn() == kColumnDescription) {
        sortTablePreservingSelection(selected);
    } else {
        redrawRows(rows, kColumnDescription);
    }
}

// --- Archive of old years

void PRWindowController::archiveTransactions() {
    if (!normalize()) {
        return;
    }
    PRDocument* doc = document();
    YearRange years;
    // Both accounts update the same range before its length is tested, so the years offered come
    // from checking and saving together.
    doc->checkingAccount().updateTransactionRange(&years);
    doc->savingAccount().updateTransactionRange(&years);
    if (years.length < 2) {
        GiveRegisterAlert(
            QStringLiteral("Can't archive transactions."),
            QStringLiteral("The document does not contain transactions for more than one year."));
        return;
    }
    auto* panel =
        new QFileDialog(window(), QStringLiteral("Select a location and a name for the archive document"));
    // The panel is opened without blocking and outlives this method, so it has to delete itself
    // when it closes.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    const QString extension = QString::fromLatin1(kRegisterExtension);
    // Both spellings of the extension are listed for file systems that tell case apart: "ABC"
    // would give "ABC (*.ABC *.abc)".
    panel->setNameFilter(QStringLiteral("%1 (*.%1 *.%2)").arg(extension, extension.toLower()));
    panel->setDefaultSuffix(extension);
    if (!doc->filePath().isEmpty()) {
        panel->setDirectory(QFileInfo(doc->filePath()).absolutePath());
    }
    // The proposed name joins the document's name and the start of the year range: for "Home" and
    // a range starting at 2019 it begins "Home 2019.", followed by the extension.
    panel->selectFile(
        FormatString(u"%@ %d.%@", {fileNameMinusExtension(nameForSave()), years.location, extension}));
    auto* chooser = new PRArchiveYearVC(panel);
    chooser->setYearRange(years);
    chooser->attachToSavePanel(*panel);
    panel->setWindowModality(Qt::WindowModal);
    QPointer<PRWindowController> self(this);
    // The year is read when a file is chosen, not when the panel opens, so it is the one the user
    // finally picked. Cancelling emits no fileSelected, and nothing is archived.
    connect(panel, &QFileDialog::fileSelected, this, [self, chooser](const QString& path) {
        if (self && !path.isEmpty()) {
            self->archiveToFile(path, int64_t(chooser->year()));
        }
    });
    panel->open();
}

bool PRWindowController::openDocumentAtPath(const QString& path) const {
    for (const KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        if (SamePath(controller->filePath(), path)) {
            return true;
        }
    }
    return false;
}

// Refuses a file that is open, records the undo step, then archives. False means that no archive
// was made.
bool PRWindowController::archiveToFile(const QString& path, int64_t year) {
    // Writing over an open register would lose it the next time it is saved.
    if (openDocumentAtPath(path)) {
        GiveRegisterAlert(
            QStringLiteral("Can't archive transactions."),
            FormatString(u"The document \"%@\" is open. Please choose another name for the archive.",
                         {lastPathComponent(path)}));
        return false;
    }
    // Archiving is recorded with every row, because no list of touched rows is known beforehand.
    if (!recordUndoOfEveryRow(kUndoWholeDocument, kUndoTransfer)) {
        return false;
    }
    if (!document()->archiveToFile(path, year)) {
        // The step was recorded for a change that didn't happen. Popping it also brings back the
        // dirty flag, through didPopUndoAction().
        undoManager_->popUndo();
        return false;
    }
    showAll();
    return true;
}

// --- Reconciliation

PRDocument& PRWindowController::reconcileDocument() {
    return *document();
}

// The pointer is lent: undoManager_ keeps ownership, so the caller must not delete it.
KLUndoManager* PRWindowController::reconcileUndoManager() {
    return undoManager_.get();
}

void PRWindowController::markDocumentChanged() {
    document()->setDirty(true);
    // Undo puts the dirty flag back but doesn't call setEverEdited(), so the two flags can differ
    // after an undo.
    document()->setEverEdited(true);
    window()->setWindowModified(true);
}

PRTransactionRef PRWindowController::topShownTransaction() const {
    return selectedTransactionForRow(transactionTable_->topShownRow());
}

// A range that shrank past the scroll value pulls the value in with it: the
// table lost room or rows, nobody scrolled. Every other move is a scroll.
void PRWindowController::countRowScrolls() {
    QScrollBar* scroller = transactionTable_->verticalScrollBar();
    connect(scroller, &QScrollBar::valueChanged, this,
            [this, scroller, before = scroller->value()](int value) mutable {
                // The scroller has its new range by the time the signal arrives. If the value was
                // 40 and the range shrinks to 0 to 25, 40 lies outside and the move to 25 isn't
                // counted; a later move from 25 to 10 is.
                if (before >= scroller->minimum() && before <= scroller->maximum()) {
                    ++rowScrolls_;
                }
                before = value;
            });
}

void PRWindowController::showAtTop(const PRTransactionRef& transaction) {
    const PRTransactionList& shown = document()->displayTrans();
    const auto found = std::find(shown.begin(), shown.end(), transaction);
    // A null reference, or a transaction that the shown account doesn't list, leaves the scroll
    // position to the table.
    if (transaction && found != shown.end()) {
        transactionTable_->showRowAtTop(found - shown.begin());
    } else {
        // The scroller's range follows the new row count now, so the row
        // the list keeps at its top is the one a look at it finds.
        transactionTable_->doItemsLayout();
    }
}

// Gives one entry for each column, in column order. A hidden or stretched column gets -1, which
// restoreColumnWidths() skips, because its current size isn't a width that was set for it.
QList<int> PRWindowController::columnWidths() const {
    const QHeaderView* header = transactionTable_->horizontalHeader();
    QList<int> widths;
    for (int column = 0; column < kColumnCount; ++column) {
        const bool fixed =
            !header->isSectionHidden(column) && header->sectionResizeMode(column) != QHeaderView::Stretch;
        widths.append(fixed ? header->sectionSize(column) : -1);
    }
    return widths;
}

void PRWindowController::restoreColumnWidths(const QList<int>& widths) {
    QHeaderView* header = transactionTable_->horizontalHeader();
    // The list may be shorter than the number of columns; the columns past its end keep their
    // present width.
    for (int column = 0; column < kColumnCount && column < widths.size(); ++column) {
        if (widths[column] > 0 && !header->isSectionHidden(column)) {
            header->resizeSection(column, widths[column]);
        }
    }
    // What the amounts needed before is forgotten with the widths it gave.
    amountColumns_->fitAfresh();
}

void PRWindowController::reloadRows() {
    // The selection goes before the rows are reloaded, so it can't point at rows that no longer
    // mean the same transactions.
    transactionTable_->clearSelection();
    tableModel_->reloadData();
    updateBalances();
    redrawStatus();
    toolbarItemsChanged(toolbarView_);
}

void PRWindowController::setAccountSwitchEnabled(bool enabled) {
    // The switch may not exist, in which case there is nothing to enable.
    if (KLToolbarSegments* segments = accountSwitch()) {
        segments->setEnabled(enabled);
    }
}

void PRWindowController::focusRows() {
    transactionTable_->setFocus(Qt::OtherFocusReason);
}

void PRWindowController::updateReconcileStatus() {
    reconciliation_->updateStatus();
}

// --- Printing

std::unique_ptr<KLPrintView> PRWindowController::printView() {
    return std::make_unique<PRPrintView>(document());
}
