#pragma once

#include "platform/base/kl_error.h"
#include "platform/files/finder_attributes.h"
#include "register/model/account.h"
#include "register/model/register_archive.h"
#include "register/model/transaction.h"
#include "shell/documents/document.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class KLXmlDecoder;
class KLXmlEncoder;

// The register document: the two accounts, the rows the window shows, the
// sorted description list, the view state kept in the file and the state of a
// reconciliation in progress.
class PRDocument : public KLDocument {
  public:
    PRDocument();
    ~PRDocument() override;
    PRDocument(const PRDocument&) = delete;
    PRDocument& operator=(const PRDocument&) = delete;

    // --- Accounts and the shown list

    PRAccount& checkingAccount() const { return *state_.checking; }
    PRAccount& savingAccount() const { return *state_.saving; }
    void setCheckingAccount(std::shared_ptr<PRAccount> account);
    void setSavingAccount(std::shared_ptr<PRAccount> account);
    // The account shown: checking when showChecking.
    PRAccount& currentAccount() const { return showChecking_ ? checkingAccount() : savingAccount(); }

    const PRTransactionList& displayTrans() const { return displayTrans_; }
    PRTransactionList& displayTrans() { return displayTrans_; }
    void setDisplayTrans(PRTransactionList rows) { displayTrans_ = std::move(rows); }

    // The shown list: the current account's rows (while reconciling, those not
    // reconciled before), sorted.
    void regenerateTransactions();
    // Told after each regenerateTransactions: the shown list no longer comes
    // from a find (the window's search field then says nothing).
    void setShownListRegenerated(std::function<void()> handler) {
        shownListRegenerated_ = std::move(handler);
    }
    // Takes the shown rows at these places (ascending) out of the shown list
    // and out of the current account, keeping the order of the rest.
    void removeDisplayedRows(const QList<int64_t>& rows);
    // Sorts the shown list under the document's sort column and direction.
    void sortTransactions();
    // Sorts both accounts' own arrays by date ascending, with fresh running
    // balances when asked; the user's sort is left as it was.
    void sortAllTransactions(bool balances);
    // Whether running balances may be shown: never while reconciling; the flag
    // while a find shows part of the account; otherwise when sorted by Date
    // ascending.
    bool showBalance(bool flag) const;
    // The sort the shown list follows, with the tie-break preference.
    TransactionOrder transactionOrder() const;

    // --- Description list for completion

    const QStringList& nameStrings() const { return state_.nameStrings; }
    const QStringList& memoStrings() const { return state_.memoStrings; }
    // Inserts a description at its sorted place; NO when it is there already.
    bool updateNames(const QString& name);
    // Sorts the list again (after loading, and when the match-case rule changes).
    void sortNames();

    // --- Transfers and reconciliation

    // Moves the amount from checking to savings (toSavings) or back: a row in
    // each account. Answers the row in the current account.
    PRTransactionRef transfer(Money amount, bool toSavings, DayIndex date);

    bool reconciling() const { return state_.reconciling; }
    // Starting takes the statement values and every row's clear state of the
    // current account; both ways the shown list is made again.
    void setReconciling(bool reconciling);
    void updateClearedAmount(Money change) { state_.amountCleared = AddMoney(state_.amountCleared, change); }
    // Counts a row ticked (state 1) or unticked into the cleared amount.
    void updateClearedTransaction(const PRTransaction& transaction);

    // --- Archive and export

    // Writes the rows of both accounts dated in or before the year to a new
    // register file, then removes them here. NO, with an alert and nothing
    // removed, when the file cannot be written.
    bool archiveToFile(const QString& path, int64_t year);
    // Writes "<name> Checking.txt" and "<name> Savings.txt" into the folder.
    // Failures are shown; NO then.
    bool exportToFolder(const QString& folderPath);

    // --- The file

    // The file text (NO) or the whole-document undo snapshot (YES).
    QString archive(bool snapshot) const;
    // The same as the bytes of a file.
    QByteArray archiveUtf8(bool snapshot) const;
    // The same in pieces, made by that many threads: whatever the count, the
    // pieces joined are the same bytes.
    RegisterArchive archivePieces(bool snapshot, int workers) const;
    // How many threads encoding this register is worth: one for all but
    // large registers.
    int saveWorkerCount() const;
    // Reads a register file into the document; a failure shows "Can't open
    // file." and leaves the document as it was.
    bool loadNativeFile(const QString& path) override;
    // Reads a recovery copy (a register file) the same way, without an
    // alert: the caller tells the user.
    bool readRecoveredContents(const QString& path, QString* reason) override;
    // Reads a document from the decoder. On failure answers NO with the
    // message format ("%@" for the file name, then the reason) and leaves the
    // document as it was.
    // Its slash dates are read in the order of dates, or in the locale's with
    // none; a caller that can read the text again asks dates afterwards
    // whether the text's dates rule that order out.
    bool loadFromXml(KLXmlDecoder* decoder, QString* errorFormat, RegisterFileDates* dates = nullptr);
    // Undo's reader of a document snapshot; a snapshot that cannot be read
    // changes nothing.
    void loadFromArchive(const QString& xml);
    // Builds the file text before the save makes its temporary file.
    void prepareSaveContents() override;
    // Writes the file text (the one prepared, else a new one) to the path; NO
    // with the error when that fails.
    bool saveCore(const QString& path, bool inPlace, KLError* error) override;

    // Document hooks.
    // Asks the window to commit the cell being edited.
    void prepareToSave(bool inPlace) override;
    // A saved document cannot be undone past its save.
    void attachToSavedFile() override;
    bool makeBackups() override;
    bool modifyFinderAttributes(FinderAttributes* attributes) override;

    // --- Properties

    const PRTransactionList& selectionForUndo() const { return state_.selectionForUndo; }
    void clearSelectionForUndo() { state_.selectionForUndo.clear(); }
    void addToSelectionForUndo(const PRTransactionRef& transaction);

    bool everEdited() const { return everEdited_; }
    void setEverEdited(bool edited) { everEdited_ = edited; }
    bool showChecking() const { return showChecking_; }
    void setShowChecking(bool checking) { showChecking_ = checking; }
    bool sortAscending() const { return state_.sortAscending; }
    void setSortAscending(bool ascending) { state_.sortAscending = ascending; }
    RegisterColumn currentColumn() const { return state_.currentColumn; }
    void setCurrentColumn(RegisterColumn column) { state_.currentColumn = column; }
    bool showEntryDate() const { return state_.showEntryDate; }
    void setShowEntryDate(bool show) { state_.showEntryDate = show; }
    bool showChangeDate() const { return state_.showChangeDate; }
    void setShowChangeDate(bool show) { state_.showChangeDate = show; }
    // The window's content rectangle as the file stores it.
    const QRectF& windowFrame() const { return state_.windowFrame; }
    void setWindowFrame(const QRectF& frame) { state_.windowFrame = frame; }
    // Where the file writer takes the frame of a shown window from; without a
    // source it writes windowFrame.
    void setWindowFrameSource(std::function<QRectF()> source) { windowFrameSource_ = std::move(source); }

    DayIndex savedStatementDate() const { return state_.savedStatementDate; }
    void setSavedStatementDate(DayIndex date) { state_.savedStatementDate = date; }
    Money savedStatementBalance() const { return state_.savedStatementBalance; }
    void setSavedStatementBalance(Money balance) { state_.savedStatementBalance = balance; }
    Money amountCleared() const { return state_.amountCleared; }
    void setAmountCleared(Money amount) { state_.amountCleared = amount; }
    Money difference() const { return state_.difference; }
    void setDifference(Money difference) { state_.difference = difference; }

    // Reading support for rows: the string tables read so far and the damage
    // found in them.
    std::optional<QString> nameStringAt(int64_t index);
    std::optional<QString> memoStringAt(int64_t index);
    // The tables, the selection for undo and the damage flag as rows read them.
    PRRowTarget rowTarget() {
        return {&state_.nameStrings, &state_.memoStrings, &state_.selectionForUndo, &damagedReference_,
                fileDates_};
    }

  private:
    // Everything a file or a snapshot replaces, kept together so that a read
    // that fails can put the document back as it was.
    struct FileState {
        QStringList nameStrings;
        QStringList memoStrings;
        std::shared_ptr<PRAccount> checking = std::make_shared<PRAccount>();
        std::shared_ptr<PRAccount> saving = std::make_shared<PRAccount>();
        PRTransactionList selectionForUndo;
        bool sortAscending = true;
        QRectF windowFrame;
        bool showEntryDate = false;
        bool showChangeDate = false;
        RegisterColumn currentColumn = kColumnDate;
        bool reconciling = false;
        DayIndex savedStatementDate = 0;
        Money savedStatementBalance = 0;
        Money amountCleared = 0;
        Money difference = 0;
    };

    void writeAttributes(KLXmlEncoder& encoder, bool snapshot) const;
    // Everything before the accounts, and the end after them.
    void writeHead(KLXmlEncoder& encoder, bool snapshot, const RegisterSaveInfo& saveInfo) const;
    static void writeFoot(KLXmlEncoder& encoder);
    RegisterArchive archiveInOnePass(bool snapshot) const;
    RegisterArchive archiveInParts(bool snapshot, int workers) const;
    // A register file read into the document, in the order its dates allow;
    // NO with the message format and the reason, and the document as it was.
    bool readRegisterFile(const QString& path, QString* format, QString* why);
    bool readDocument(KLXmlDecoder& decoder, QString* errorFormat);
    void readAccounts(KLXmlDecoder& decoder);
    void readAttributes(KLXmlDecoder& decoder, int64_t subVersion);
    bool writeExport(const QString& path, const PRAccount& account, KLError* error) const;

    FileState state_;
    PRTransactionList displayTrans_;
    bool everEdited_ = false;
    bool showChecking_ = true;
    // Set while reading when a row refers to a string its file does not hold.
    bool damagedReference_ = false;
    // The order of the dates of the text being read; only while one is read.
    RegisterFileDates* fileDates_ = nullptr;
    // Read from the file: a reconciliation of savings was in progress.
    bool fileReconcilesSavings_ = false;
    RegisterArchive preparedArchive_;
    std::function<QRectF()> windowFrameSource_;
    std::function<void()> shownListRegenerated_;
};
