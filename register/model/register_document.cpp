/*
 * Keeps the register's two accounts, the list of rows the window shows and the sorted descriptions
 * in step with each other. The shown list holds shared references to the current account's rows,
 * so an edited row changes in both places, but each list has its own order and membership. Changes
 * to an account reach the shown list through regenerateTransactions(), which filters by the
 * reconciling flag and then sorts. Sorting depends on the document's column and direction and on a
 * global document pointer that is set for the length of each sort.
 */
#include "register/model/register_document.h"

#include "foundation/formatting/format_string.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "register/model/register_settings.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/undo_manager.h"

#include <QSet>

#include <algorithm>

namespace {

// Sets the document whose sort compare() follows, for one sort.
class SortDocumentScope {
  public:
    // Remembers the pointer it replaces, so a scope inside another one gives the outer sort its
    // document back.
    explicit SortDocumentScope(const PRDocument* document) : previous_(g_sortDocument) {
        g_sortDocument = document;
    }
    ~SortDocumentScope() { g_sortDocument = previous_; }
    SortDocumentScope(const SortDocumentScope&) = delete;
    SortDocumentScope& operator=(const SortDocumentScope&) = delete;

  private:
    const PRDocument* previous_;
};

Qt::CaseSensitivity NameCaseRule() {
    return registerSettings().matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

}  // namespace

PRDocument::PRDocument() {
    // The description list is ordered by the match-case preference, so it must be sorted again
    // when that changes. The handler captures this, which is why the destructor has to remove the
    // observer.
    KLNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(notification::kCase), nullptr,
                                                      [this](const KLNotification&) { sortNames(); });
}

PRDocument::~PRDocument() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void PRDocument::setCheckingAccount(std::shared_ptr<PRAccount> account) {
    // A null account is ignored, so that checkingAccount() can dereference the pointer without a
    // check; setSavingAccount() keeps the same rule.
    if (account) {
        state_.checking = std::move(account);
    }
}

void PRDocument::setSavingAccount(std::shared_ptr<PRAccount> account) {
    if (account) {
        state_.saving = std::move(account);
    }
}

void PRDocument::regenerateTransactions() {
    const PRTransactionList& rows = currentAccount().transactions();
    if (state_.reconciling) {
        displayTrans_.clear();
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(displayTrans_),
                     [](const PRTransactionRef& row) { return row->clearState() != kReconciled; });
    } else {
        displayTrans_ = rows;
    }
    sortTransactions();
    if (shownListRegenerated_) {
        shownListRegenerated_();
    }
}

// The places must be valid and ascending; a place given twice counts once. Places 1, 1 and 3 of A
// B C D E leave A C E. The rows are noted by pointer first, because the places lose their meaning
// once rows move and the account may hold the rows in another order.
void PRDocument::removeDisplayedRows(const QList<int64_t>& rows) {
    if (rows.isEmpty()) {
        return;
    }
    QSet<const PRTransaction*> removed;
    removed.reserve(rows.size());
    for (int64_t row : rows) {
        removed.insert(displayTrans_[row].get());
    }
    // One pass from the first row that goes: the rows after it move up once,
    // not once for every row above them that goes.
    auto kept = displayTrans_.begin() + rows.front();
    qsizetype next = 0;
    for (auto row = kept; row != displayTrans_.end(); ++row) {
        const int64_t index = row - displayTrans_.begin();
        if (next < rows.size() && rows[next] == index) {
            // Steps over repeats of this place; otherwise next would stay on a place already
            // passed and no later row would be removed.
            while (next < rows.size() && rows[next] == index) {
                ++next;
            }
            continue;
        }
        *kept++ = std::move(*row);
    }
    displayTrans_.erase(kept, displayTrans_.end());
    // The account is searched by identity, so a different row with the same contents stays.
    currentAccount().transactions().removeIf(
        [&removed](const PRTransactionRef& row) { return removed.contains(row.get()); });
}

TransactionOrder PRDocument::transactionOrder() const {
    return {state_.currentColumn, state_.sortAscending, registerSettings().sortWithEntry};
}

void PRDocument::sortTransactions() {
    SortDocumentScope scope(this);
    SortTransactionList(displayTrans_, transactionOrder());
}

// The sort reads its column and direction from the document, so both are switched to date
// ascending for the moment and put back at the end. The shown list is not sorted here.
void PRDocument::sortAllTransactions(bool balances) {
    const RegisterColumn column = state_.currentColumn;
    const bool ascending = state_.sortAscending;
    state_.currentColumn = kColumnDate;
    state_.sortAscending = true;
    {
        SortDocumentScope scope(this);
        for (PRAccount* account : {&checkingAccount(), &savingAccount()}) {
            SortTransactionList(account->transactions(), transactionOrder());
            if (balances) {
                // Running balances build on the rows before them, so they are set only after the
                // account is in date order.
                account->setBalancesInTransactions(account->transactions(), nullptr);
            }
        }
    }
    state_.currentColumn = column;
    state_.sortAscending = ascending;
}

bool PRDocument::showBalance(bool flag) const {
    if (state_.reconciling) {
        return false;
    }
    // A shown list shorter than the account is taken as the result of a find, and the caller's
    // flag decides.
    if (displayTrans_.size() != currentAccount().transactions().size()) {
        return flag;
    }
    return state_.currentColumn == kColumnDate && state_.sortAscending;
}

bool PRDocument::updateNames(const QString& name) {
    const Qt::CaseSensitivity rule = NameCaseRule();
    QStringList& names = state_.nameStrings;
    // The binary search works only while the list is sorted under the same case rule. Without
    // match case, adding "rent" next to "Rent" finds it equal, returns false and keeps the
    // spelling already there.
    const auto place = std::lower_bound(
        names.begin(), names.end(), name,
        [rule](const QString& a, const QString& b) { return QString::compare(a, b, rule) < 0; });
    if (place != names.end() && QString::compare(*place, name, rule) == 0) {
        return false;
    }
    names.insert(place, name);
    return true;
}

void PRDocument::sortNames() {
    const Qt::CaseSensitivity rule = NameCaseRule();
    // Only reorders: spellings that become equal when match case is turned off all stay, in the
    // order they had.
    std::stable_sort(state_.nameStrings.begin(), state_.nameStrings.end(),
                     [rule](const QString& a, const QString& b) { return QString::compare(a, b, rule) < 0; });
}

// A transfer of 2500 cents to savings adds a row of -2500 to checking and one of 2500 to savings,
// and each account's balance moves by the same amount. The amount is not checked here, so the
// caller passes a positive one. The shown list is left alone; the caller has to regenerate it to
// show the new row.
PRTransactionRef PRDocument::transfer(Money amount, bool toSavings, DayIndex date) {
    PRAccount& source = toSavings ? checkingAccount() : savingAccount();
    PRAccount& destination = toSavings ? savingAccount() : checkingAccount();
    const QString sourceName = toSavings ? QStringLiteral("checking") : QStringLiteral("savings");
    const QString destinationName = toSavings ? QStringLiteral("savings") : QStringLiteral("checking");

    auto outgoing = std::make_shared<PRTransaction>();
    const uint64_t now = CurrentTimeStamp();
    outgoing->setType(kTypeTransfer);
    outgoing->setAmount(-amount);
    outgoing->setDate(date);
    outgoing->setEntryTime(now);
    outgoing->setModificationTime(now);
    outgoing->setName(FormatString(u"Transfer to %@", {destinationName}));
    updateNames(*outgoing->name());
    source.transactions().append(outgoing);
    source.updateBalance(-amount);

    // Copied after the type, date and time stamps are set, so that only the amount and the name
    // remain to be changed.
    PRTransactionRef incoming(outgoing->copy());
    incoming->setAmount(amount);
    incoming->setName(FormatString(u"Transfer from %@", {sourceName}));
    updateNames(*incoming->name());
    destination.transactions().append(incoming);
    destination.updateBalance(amount);

    return &currentAccount() == &source ? outgoing : incoming;
}

// Starting must come before the new statement is written to the account, since the values saved
// here are what a cancel restores. Each row's clear state is recorded for the same reason. Ending
// leaves the saved values in place.
void PRDocument::setReconciling(bool reconciling) {
    state_.reconciling = reconciling;
    if (reconciling) {
        PRAccount& account = currentAccount();
        state_.savedStatementDate = account.lastStatementDate();
        state_.savedStatementBalance = account.lastStatementBalance();
        state_.amountCleared = 0;
        for (const PRTransactionRef& row : account.transactions()) {
            row->setOriginalClearState(row->clearState());
        }
    }
    // Runs after the flag is set, because the flag decides whether rows already reconciled are
    // left out.
    regenerateTransactions();
}

// Call it once, after the row's clear state has changed. Ticking a payment of -4000 lowers the
// cleared amount by 4000 and unticking it adds the 4000 back; a second call for the same change
// would count it twice. Voided rows are left out, as in TickedAmount().
void PRDocument::updateClearedTransaction(const PRTransaction& transaction) {
    if (transaction.voided()) {
        return;
    }
    updateClearedAmount(transaction.clearState() == kClearedNow ? transaction.amount()
                                                                : -transaction.amount());
}

void PRDocument::addToSelectionForUndo(const PRTransactionRef& transaction) {
    state_.selectionForUndo.append(transaction);
}

std::optional<QString> PRDocument::nameStringAt(int64_t index) {
    return rowTarget().stringAt(state_.nameStrings, index);
}

std::optional<QString> PRDocument::memoStringAt(int64_t index) {
    return rowTarget().stringAt(state_.memoStrings, index);
}

void PRDocument::prepareToSave(bool inPlace) {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kNormalize), this);
}

void PRDocument::attachToSavedFile() {
    // A document without a window or an undo manager has no steps to drop.
    if (KLDocumentWC* controller = windowController()) {
        if (KLUndoManager* undo = controller->undoManager()) {
            undo->clearUndo();
            undo->newUndoID();
        }
    }
}

bool PRDocument::makeBackups() {
    return registerSettings().makeBackup;
}

bool PRDocument::modifyFinderAttributes(FinderAttributes* attributes) {
    // True is returned only when the attributes were changed; an extension already hidden, or the
    // preference being off, leaves them as they are.
    if (attributes->extensionHidden || !registerSettings().hideExtension) {
        return false;
    }
    attributes->extensionHidden = 1;
    return true;
}
