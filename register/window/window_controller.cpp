/*
 * Runs a register window: it builds the views, feeds the table from the document's shown list and
 * turns user actions into changes of order, selection and cells. Construction builds the window
 * first and then hooks up undo, notifications and document callbacks; prepareToShow places the
 * window and fills it. Views hold row numbers while the document holds transactions, so code that
 * reorders the list notes the transactions first and looks up their rows again afterwards. A cell
 * being typed in is committed before the order changes, and a refused commit stops the change.
 */
#include "register/window/window_controller.h"

#include "foundation/files/path_strings.h"
#include "foundation/graphics/geometry_helpers.h"
#include "foundation/logging/log_entry.h"
#include "foundation/process/parallel_work.h"
#include "foundation/strings/string_helpers.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/base/system_beep.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/windows/window_tabbing.h"
#include "register/alerts/register_alerts.h"
#include "register/model/register_snapshot.h"
#include "register/prefs/preferences.h"
#include "register/table/amount_columns.h"
#include "register/table/register_cell_delegate.h"
#include "register/table/register_table_model.h"
#include "register/table/table_view.h"
#include "register/window/register_commands.h"
#include "register/window/status_view.h"
#include "shell/controls/selected_row_runs.h"
#include "shell/services/alert.h"
#include "shell/toolbar/toolbar_content_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "shell/windows/window_fitting.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

DayIndex g_newTransactionDate = 0;

namespace {

// A text as a notice names it: a long one by its beginning.
QString ElidedForNotice(const QString& text) {
    constexpr qsizetype kLongest = 200;
    if (text.size() <= kLongest) {
        return text;
    }
    // Never half a character.
    const qsizetype cut = text.at(kLongest - 1).isHighSurrogate() ? kLongest - 1 : kLongest;
    // At most 201 units with the ellipsis. If the 200th unit opens a surrogate pair, the cut falls
    // at 199 and the pair is left out whole.
    return text.left(cut) + QChar(0x2026);
}

// Wide enough for the default toolbar and the columns shown at first.
constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 400;
// A screen at least this wide gets a window of three quarters of its width.
constexpr int kWideScreen = 1250;

// The 16 is room beside the text, so the result serves as a column width directly.
int TextWidth(const QFontMetrics& metrics, const QString& text) {
    return metrics.horizontalAdvance(text) + 16;
}

}  // namespace

// A null document is replaced by a new one, so a controller made here starts with a document and
// the constructor can use it without a test.
PRWindowController* PRWindowController::create(std::unique_ptr<PRDocument> document) {
    if (!document) {
        document = std::make_unique<PRDocument>();
    }
    return new PRWindowController(std::move(document));
}

PRWindowController::PRWindowController(std::unique_ptr<PRDocument> document)
    : KLDocumentWC(std::move(document)) {
    // Must come first: awakeFromNib uses the toolbar view that buildWindow makes.
    buildWindow();
    awakeFromNib();
}

PRWindowController::~PRWindowController() {
    // The observers and the document's callback capture this, so they are taken away before the
    // members they reach are destroyed.
    KLNotificationCenter::defaultCenter().removeObserver(this);
    document()->setShownListRegenerated(nullptr);
    action_dispatch::removeResponder(this);
    // The undo records refer to the document's rows; they go first.
    undoManager_.reset();
    // The reconcile controller keeps a reference to this object as its window, so it is destroyed
    // while this object is still whole.
    reconciliation_.reset();
}

PRDocument* PRWindowController::document() const {
    // The constructor accepts nothing but a PRDocument, which is what the downcast rests on; a
    // null pointer stays null.
    return static_cast<PRDocument*>(doc());
}

void PRWindowController::buildWindow() {
    QMainWindow* mainWindow = window();
    mainWindow->setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* content = new KLToolbarContentView(mainWindow);
    mainWindow->setCentralWidget(content);
    toolbarView_ = new KLToolbarView(content);
    containerView_ = new QWidget(content);
    containerLayout_ = new QVBoxLayout(containerView_);
    containerLayout_->setContentsMargins(0, 0, 0, 0);
    containerLayout_->setSpacing(0);
    tableModel_ = new PRRegisterTableModel(*this, this);
    transactionTable_ = new PRTableView(*this, containerView_);
    transactionTable_->setModel(tableModel_);
    // The table alone gets a stretch factor, so it takes the height that the pane and the status
    // line leave.
    containerLayout_->addWidget(transactionTable_, 1);
    countRowScrolls();
    statusView_ = new PRStatusView(*this, containerView_);
    containerLayout_->addWidget(statusView_);
    reconciliation_ = std::make_unique<PRReconcileController>(*this, containerView_);
    // Index 0 puts the pane above the table although it is made last.
    containerLayout_->insertWidget(0, reconciliation_->pane());
    toolbarView_->setContainerView(containerView_);
    content->setParts(toolbarView_, containerView_);
    action_dispatch::setResponder(content, this);

    QHeaderView* header = transactionTable_->horizontalHeader();
    const QFontMetrics metrics(transactionTable_->font());
    const int money = TextWidth(metrics, QStringLiteral("$000,000.00"));
    const int date = TextWidth(metrics, QStringLiteral("00/00/0000"));
    const int stamp = TextWidth(metrics, QStringLiteral("00/00/0000 00:00"));
    // Indexed by column number, so the entries must keep the columns' order. A 0 marks a column
    // without a width of its own, which the loop below sets to stretch.
    const int widths[kColumnCount] = {stamp,
                                      stamp,
                                      date,
                                      TextWidth(metrics, QStringLiteral("discover")),
                                      0,
                                      TextWidth(metrics, g_columNames[kColumnCleared]),
                                      money,
                                      money,
                                      money + 10,
                                      TextWidth(metrics, g_columNames[kColumnTax]),
                                      TextWidth(metrics, g_columNames[kColumnVoid]),
                                      0};
    // Description and Memo share what the others leave, so the columns fit
    // the window at any size.
    for (int column = 0; column < kColumnCount; ++column) {
        if (widths[column] == 0) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else {
            header->resizeSection(column, widths[column]);
        }
    }
    header->setMinimumSectionSize(24);
    amountColumns_ = new PRAmountColumns(*transactionTable_, *this);

    // Has to follow setModel, which gives the table a new selection model; a connection made to an
    // earlier one would hear nothing of this table's selection.
    connect(transactionTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // The signal comes for a click on a heading and also when code moves the indicator, which is
    // why showSortIndicator blocks the header's signals.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        sortDescriptorsDidChange(RegisterColumn(section), order == Qt::AscendingOrder);
    });
}

void PRWindowController::awakeFromNib() {
    undoManager_ = std::make_unique<KLUndoManager>();
    undoManager_->setDelegate(this);
    undoManager_->setBufferSize(sizeof(RegisterUndoData));
    undoManager_->setCapacity(50);
    observeNotifications();
    toolbarView_->awakeFromNib(this);
    // The geometry is read when the document calls the function, not now, so it gets the frame the
    // window has at that moment.
    document()->setWindowFrameSource([this] { return QRectF(window()->geometry()); });
    document()->setShownListRegenerated([this] { clearQuickSearch(); });
}

bool PRWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Another tab is to take the window's place: the cell is committed while
    // the window is still in front, so that a refusal shows over it; the
    // window stays there for the correction where the change allows.
    if (watched == window() && event->type() == window_tabbing::goingBehindEventType() && !isClosed()) {
        // If the event is not of the expected class the cast gives null, and the commit is told
        // that the window may not stay.
        const auto* goingBehind = dynamic_cast<const window_tabbing::GoingBehindEvent*>(event);
        if (!transactionTable_->commitEditingBeforeGoingBehind(goingBehind && goingBehind->mayStay())) {
            // Marks the refusal on the event. The filter returns true either way, so the event
            // goes no further.
            event->ignore();
        }
        return true;
    }
    // A key nothing in the window took: the shortcut of a menu item the lock
    // keeps disabled is refused aloud, as a refused edit is.
    if (watched == window() && event->type() == QEvent::KeyPress && !isClosed() &&
        refusesLockedShortcut(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return KLDocumentWC::eventFilter(watched, event);
}

void PRWindowController::observeNotifications() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(notification::kNormalize), nullptr,
                       [this](const KLNotification& note) {
                           // A note without an object concerns every register window; one with an
                           // object is heeded just by the window whose document has that address.
                           if (!note.object || note.object == static_cast<const void*>(document())) {
                               normalize();
                           }
                       });
    // The status line shows the balance in the table's colours.
    const auto redraw = [this](const KLNotification&) {
        refreshTable();
        redrawStatus();
    };
    center.addObserver(this, QString::fromLatin1(kRedrawRegisterWindows), nullptr, redraw);
    center.addObserver(this, QString::fromLatin1(notification::kDarkMode), nullptr, redraw);
}

// --- Showing

void PRWindowController::prepareToShow() {
    placeWindow();
    showDocument();
    // Typing goes to the register, not to the toolbar's search field.
    transactionTable_->setFocus(Qt::OtherFocusReason);
    // Runs once control is back in the event loop. With this as its context, the call is dropped
    // if the controller is gone by then.
    QTimer::singleShot(0, this, [this] { selectAndShowLastTrans(); });
}

void PRWindowController::showDocument() {
    PRDocument* doc = document();
    transactionTable_->setColumnHidden(kColumnEntryDate, !doc->showEntryDate());
    transactionTable_->setColumnHidden(kColumnChangeDate, !doc->showChangeDate());
    // The shown list has to be made first: updateBalances works on that list, and the reload after
    // it then shows rows and balances that belong together.
    doc->regenerateTransactions();
    updateBalances();
    tableModel_->reloadData();
    showSortIndicator();
    showAccountTab();
    reconciliation_->resume();
    toolbarItemsChanged(toolbarView_);
    redrawStatus();
}

void PRWindowController::placeWindow() {
    QMainWindow* mainWindow = window();
    const QRect stored = document()->windowFrame().toAlignedRect();
    // A frame kept by another computer may lie beyond every screen here, or
    // come from a bigger one: it is fitted, keeping its size where it fits.
    if (!stored.isEmpty()) {
        // The centre of the stored frame picks the screen. If it lies on none, the frame is given
        // up and the window is placed as if none had been stored.
        if (QScreen* screen = QGuiApplication::screenAt(stored.center())) {
            mainWindow->setGeometry(FitContentInto(mainWindow, stored, screen->availableGeometry()));
            return;
        }
    }
    QScreen* screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect visible = screen->availableGeometry();
    // On a screen 1600 wide the window gets 1200 at the left edge and the full height; on one 1200
    // wide it is maximized.
    if (visible.width() >= kWideScreen) {
        // The title bar too lies on the screen.
        const QRect placed(visible.x(), visible.y(), int(std::floor(visible.width() * 0.75)),
                           visible.height());
        // The fitted rectangle includes the title bar and borders while setGeometry takes the area
        // inside them, so the margins come off last.
        mainWindow->setGeometry(FitRectInto(placed, visible).marginsRemoved(WindowFrameMargins(mainWindow)));
    } else {
        mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMaximized);
    }
}

KLToolbarSegments* PRWindowController::accountSwitch() const {
    // Null when the toolbar gives no view for the item or one of another class, so callers test
    // the result.
    return qobject_cast<KLToolbarSegments*>(
        toolbarView_->viewForGuid(QString::fromLatin1(register_toolbar::kAccountSwitchItem)));
}

void PRWindowController::showAccountTab() {
    if (KLToolbarSegments* segments = accountSwitch()) {
        segments->selectTab(document()->showChecking() ? 0 : 1);
    }
}

QString PRWindowController::defaultFileName() const {
    return stringByAppendingPathExtension(nameForSave(), QString::fromLatin1(kRegisterExtension));
}

void PRWindowController::refreshTable() {
    tableModel_->reloadData();
}

void PRWindowController::redrawStatus() {
    statusView_->update();
}

void PRWindowController::setFreshTransaction(PRTransactionRef transaction) {
    freshTransaction_ = std::move(transaction);
}

// --- Data source and delegate

int64_t PRWindowController::displayedCount() const {
    // Leaves out the blank row that follows the transactions, so a test against this count turns
    // that row away too.
    const PRDocument* doc = document();
    return doc ? doc->displayTrans().size() : 0;
}

bool PRWindowController::shouldSelectRow(int64_t row) const {
    return row >= 0 && row < displayedCount();
}

namespace {

bool IsTypedColumn(RegisterColumn column) {
    // Looked up by column number, so the entries must keep the columns' order; the range test
    // turns away a column such as -1 before the lookup.
    static constexpr bool kEditable[kColumnCount] = {false, false, true,  true,  true,  false,
                                                     true,  true,  false, false, false, true};
    return column >= 0 && column < kColumnCount && kEditable[column];
}

}  // namespace

bool PRWindowController::shouldEditTableColumn(RegisterColumn column, int64_t row) const {
    const PRDocument* doc = document();
    return doc && !doc->isLocked() && row >= 0 && row < displayedCount() && IsTypedColumn(column);
}

// The counterpart of shouldEditTableColumn: true just where the lock alone stands in the way. The
// blank row, or a column that takes no typing, gives false, so the caller can answer that case
// differently.
bool PRWindowController::refuseLockedEdit(RegisterColumn column, int64_t row) {
    const PRDocument* doc = document();
    if (!doc || !doc->isLocked() || row < 0 || row >= displayedCount() || !IsTypedColumn(column)) {
        return false;
    }
    refuseWhileLocked();
    return true;
}

// The beep tells that the edit was refused; the redrawn status line carries the note that says
// why.
void PRWindowController::refuseWhileLocked() {
    SystemBeep();
    redrawStatus();
}

bool PRWindowController::refusesLockedShortcut(const QKeyEvent& key) {
    if (!document()->isLocked()) {
        return false;
    }
    const QAction* item = menu_bar_factory::itemForKey(window(), key);
    // A key that belongs to no menu item, or to an enabled one, is not refused here and goes on
    // through the event filter.
    if (!item || item->isEnabled()) {
        return false;
    }
    refuseWhileLocked();
    return true;
}

void PRWindowController::tableViewSelectionDidChange() {
    redrawStatus();
    // Moving to other rows forgets the fresh transaction, unless keepFreshOnSelection_ is set
    // while the selection changes.
    if (!keepFreshOnSelection_) {
        setFreshTransaction(nullptr);
    }
    updateHighlightTool();
}

void PRWindowController::updateHighlightTool() {
    toolbarView_->setEnabledForToolWithAction(!document()->isLocked() && SelectedRow(transactionTable_) >= 0,
                                              QString::fromLatin1(register_command::kHighlight));
}

void PRWindowController::sortDescriptorsDidChange(RegisterColumn column, bool ascending) {
    PRDocument* doc = document();
    // Running balances follow the date order; the column is not sorted.
    if (column == kColumnBalance || column < 0 || column >= kColumnCount) {
        // The header has already moved its indicator when the signal arrives, so it is put back to
        // the order the document still has.
        showSortIndicator();
        return;
    }
    if (column == doc->currentColumn() && ascending == doc->sortAscending()) {
        return;
    }
    // A refused cell keeps the order the text was typed in.
    if (!normalize()) {
        showSortIndicator();
        return;
    }
    const RegisterColumn previous = doc->currentColumn();
    const bool amountSwap = (previous == kColumnPayment && column == kColumnDeposit) ||
                            (previous == kColumnDeposit && column == kColumnPayment);
    // Noted as transactions before the sort, since row numbers mean other rows afterwards. Going
    // between Payment and Deposit keeps nothing, and the empty list makes
    // sortTablePreservingSelection go to the first row.
    const PRTransactionList kept = amountSwap ? PRTransactionList() : selectedTransactions();
    doc->setCurrentColumn(column);
    doc->setSortAscending(ascending);
    sortTablePreservingSelection(kept);
    redrawStatus();
}

// Finds the first row from start up to, but not including, end whose text in the sorted column
// fuzzily begins with the string, or gives -1. An end before start wraps around: with 10 rows,
// start 5 and end 3, it looks at rows 5 to 9 and then 0 to 2. An equal start and end search
// nothing.
int64_t PRWindowController::nextTypeSelectMatch(int64_t start, int64_t end, const QString& string) const {
    const PRDocument* doc = document();
    const RegisterColumn column = doc->currentColumn();
    if (column != kColumnNumber && column != kColumnDescription && column != kColumnDeposit &&
        column != kColumnMemo) {
        return -1;
    }
    const PRTransactionList& rows = doc->displayTrans();
    const int64_t count = rows.size();
    const auto matches = [&](int64_t row) {
        return hasFuzzyPrefix(rows[row]->displayTextForColumn(column), string);
    };
    // On a wrap the first pass runs to the end of the list; otherwise an end beyond the list is
    // cut to its size.
    const int64_t last = (end < start || end > count) ? count : end;
    for (int64_t row = qMax<int64_t>(start, 0); row < last; ++row) {
        if (matches(row)) {
            return row;
        }
    }
    if (end < start && end >= 1) {
        for (int64_t row = 0; row < qMin(end, count); ++row) {
            if (matches(row)) {
                return row;
            }
        }
    }
    return -1;
}

// Completes typed text to the first name that begins with it, by binary search. The names must be
// sorted under the same case rule as the comparison here, or the search can pass over a match.
std::optional<QString> PRWindowController::descriptionCompletion(const QString& text) const {
    const QStringList& names = document()->nameStrings();
    if (text.isEmpty() || names.isEmpty()) {
        return std::nullopt;
    }
    const Qt::CaseSensitivity rule =
        PRPreferences::sharedInstance().matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto beginsWithText = [&](const QString& name) {
        return name.size() >= text.size() && QStringView(name).left(text.size()).compare(text, rule) == 0;
    };
    int64_t low = 0;
    int64_t high = names.size();
    int64_t found = -1;
    while (low < high) {
        const int64_t middle = (low + high) / 2;
        const QString& name = names[middle];
        const int order = QString::compare(text, name, rule);
        // A longer name that begins with the text sorts after it, so order is negative there; only
        // a name equal to the text gives 0.
        if (order == 0 || (order < 0 && name.size() > text.size() && beginsWithText(name))) {
            found = middle;
            break;
        }
        if (order > 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (found < 0) {
        return std::nullopt;
    }
    // The search can land on any of several matches, and walking back reaches the first. For Ba
    // among Bakery, Bank and Bar it hits Bank at 1, then steps back to Bakery at 0.
    while (found > 0 && beginsWithText(names[found - 1])) {
        --found;
    }
    return names[found];
}

void PRWindowController::editSelectedRow() {
    const int64_t row = SelectedRow(transactionTable_);
    if (row < 0 || row >= displayedCount()) {
        // With no row selected, or the blank row after the list, editing means starting a new
        // transaction, provided that command is enabled.
        sendActionIfEnabled(QString::fromLatin1(register_command::kAddTransaction));
        return;
    }
    const QModelIndex current = transactionTable_->currentIndex();
    // The current cell is opened if it lies in the selected row and takes typing; otherwise the
    // date is. In a locked document no column passes, so the choice falls on the date, and
    // refuseLockedEdit below then announces the lock.
    const RegisterColumn column = current.isValid() && current.row() == row &&
                                          shouldEditTableColumn(RegisterColumn(current.column()), row)
                                      ? RegisterColumn(current.column())
                                      : kColumnDate;
    if (shouldEditTableColumn(column, row)) {
        transactionTable_->editCell(row, column);
    } else if (!refuseLockedEdit(column, row)) {
        QApplication::beep();
    }
}

// --- Helpers

PRTransactionRef PRWindowController::selectedTransactionForRow(int64_t row) const {
    // A null reference stands for any row outside the shown list, the blank row among them.
    const PRDocument* doc = document();
    if (!doc || row < 0 || row >= doc->displayTrans().size()) {
        return nullptr;
    }
    return doc->displayTrans()[row];
}

KLRowRuns PRWindowController::selectedRowRuns() const {
    const QItemSelectionModel* selection = transactionTable_->selectionModel();
    // Every shown row may be selected, the blank row after them never.
    return selection ? RowRunsBelow(RowRunsInSelection(*selection), displayedCount()) : KLRowRuns();
}

int64_t PRWindowController::selectedRowCount() const {
    return RowCountOfRuns(selectedRowRuns());
}

// Both results come in row order and match one to one. A given rows list is replaced, not added
// to, and is left empty when nothing is selected.
PRTransactionList PRWindowController::selectedTransactions(QList<int64_t>* rows) const {
    const KLRowRuns runs = selectedRowRuns();
    PRTransactionList transactions;
    QList<int64_t> selected;
    if (!runs.empty()) {
        const PRTransactionList& shown = document()->displayTrans();
        transactions.reserve(RowCountOfRuns(runs));
        for (const KLRowRun& run : runs) {
            for (int64_t row = run.first; row <= run.last; ++row) {
                transactions.append(shown[row]);
                if (rows) {
                    selected.append(row);
                }
            }
        }
    }
    if (rows) {
        *rows = std::move(selected);
    }
    return transactions;
}

// Gives the index at which to insert the transaction in a list already sorted by the document's
// present order. One that sorts before all gives 0, one after all gives the size, and one equal to
// the entry at 4 gives 5. Among several equal entries it goes behind the one the search hits, not
// necessarily the last.
int64_t PRWindowController::indexForTransaction(const PRTransaction& transaction,
                                                const PRTransactionList& list) const {
    const TransactionOrder order = document()->transactionOrder();
    int64_t low = 0;
    int64_t high = list.size();
    while (low < high) {
        const int64_t middle = (low + high) / 2;
        const KLOrdering ordering = transaction.compare(*list[middle], order);
        if (ordering == KLOrdering::Ascending) {
            high = middle;
        } else if (ordering == KLOrdering::Same) {
            return middle + 1;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

void PRWindowController::selectRows(const QList<int64_t>& rows) {
    // The ranges are whole rows already: asked to make them so, Qt would
    // compare every range with every other.
    const QItemSelection selection = SelectionOfRowRuns(*tableModel_, RowRunsOfRows(rows));
    QItemSelectionModel* model = transactionTable_->selectionModel();
    if (!rows.isEmpty()) {
        // Makes the first row current without touching the selection, so that the selection itself
        // is changed just once, by the select call below.
        model->setCurrentIndex(tableModel_->index(int(rows.front()), kColumnDate),
                               QItemSelectionModel::NoUpdate);
    }
    // ClearAndSelect replaces what was selected; with no rows given it leaves nothing selected.
    model->select(selection, QItemSelectionModel::ClearAndSelect);
}

namespace {

// Holds a widget's drawing for a scope, then draws it whole: what a sort
// shows is drawn anew, so scrolling to the selection need not first move the
// old rows' pixels.
// Lists this long are searched in pieces on several threads.
constexpr int64_t kRowsPerSearchPiece = 16384;

// The places of the transactions in the shown list, in order. Addresses are
// sorted: the shown list is long, the selection mostly short.
QList<int64_t> PlacesOf(const PRTransactionList& shown, const PRTransactionList& transactions) {
    // Borrowed pointers, used for comparing addresses; the caller's list keeps the transactions
    // alive meanwhile.
    std::vector<const PRTransaction*> wanted;
    for (const PRTransactionRef& transaction : transactions) {
        wanted.push_back(transaction.get());
    }
    std::sort(wanted.begin(), wanted.end());
    // Duplicates must go, because the search below compares the places it found with the number
    // wanted; a transaction counted twice would keep it from stopping early.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const int pieces = ParallelWorkerCount(shown.size(), kRowsPerSearchPiece);
    // Each piece writes to a list of its own, so the threads need no lock. Joining the lists in
    // piece order afterwards keeps the rows ascending.
    std::vector<QList<int64_t>> found(static_cast<size_t>(pieces));
    RunOnPieces(pieces, shown.size(), [&](int piece, int64_t begin, int64_t end) {
        QList<int64_t>& places = found[size_t(piece)];
        // A piece stops once it has found as many rows as are wanted: with a single transaction,
        // found at row 40, it does not look at row 41.
        for (int64_t row = begin; row < end && size_t(places.size()) < wanted.size(); ++row) {
            if (std::binary_search(wanted.begin(), wanted.end(), shown[row].get())) {
                places.append(row);
            }
        }
    });
    QList<int64_t> rows;
    for (const QList<int64_t>& places : found) {
        rows.append(places);
    }
    return rows;
}

// Restores the state it found instead of simply switching drawing on, so a hold inside another
// leaves the outer one in force. It cannot be copied, since the copy's end would let drawing go
// too early.
class DrawingHeld {
  public:
    explicit DrawingHeld(QWidget* widget) : widget_(widget), enabled_(widget->updatesEnabled()) {
        widget_->setUpdatesEnabled(false);
    }
    ~DrawingHeld() { widget_->setUpdatesEnabled(enabled_); }
    DrawingHeld(const DrawingHeld&) = delete;
    DrawingHeld& operator=(const DrawingHeld&) = delete;

  private:
    QWidget* widget_;
    bool enabled_;
};

}  // namespace

void PRWindowController::sortTablePreservingSelection(const PRTransactionList& transactions) {
    PRDocument* doc = document();
    // Lives to the end of the method, so the early return for an empty list lets drawing go as
    // well.
    const DrawingHeld held(transactionTable_->viewport());
    doc->sortTransactions();
    updateBalances();
    // The selection consists of row numbers, which stand for other transactions after the sort, so
    // it is cleared before the new rows are looked up.
    transactionTable_->clearSelection();
    tableModel_->reloadData();
    if (transactions.isEmpty()) {
        SelectAndCenter(transactionTable_, 0);
        return;
    }
    // Transactions that are no longer shown are simply absent from the result. If none is found,
    // nothing is selected and the table is not scrolled.
    const QList<int64_t> rows = PlacesOf(doc->displayTrans(), transactions);
    if (rows.size() == 1) {
        SelectAndCenter(transactionTable_, rows.front());
    } else if (!rows.isEmpty()) {
        selectRows(rows);
        CenterSelection(transactionTable_);
    }
}

void PRWindowController::updateBalances() {
    PRDocument* doc = document();
    // Without running balances there is nothing to compute or redraw, and the walk over the shown
    // list is spared.
    if (!doc->showBalance(false)) {
        return;
    }
    // Every row's balance is reread: only the visible ones are drawn.
    doc->currentAccount().setBalancesInTransactions(doc->displayTrans(), nullptr);
    redrawBalances();
}

void PRWindowController::redrawBalances() {
    tableModel_->reloadRowRange(0, displayedCount() - 1, kColumnBalance);
}

void PRWindowController::redrawRows(const QList<int64_t>& rows, RegisterColumn column) {
    tableModel_->reloadRows(rows, column);
}

bool PRWindowController::normalize() {
    // False means the cell's text was refused. A caller about to change the order must then stop,
    // as sortDescriptorsDidChange does.
    return transactionTable_->commitEditing();
}

// A hidden tab whose cell is still being typed comes forward first, so that
// a refusal shows over it and leaves the keyboard in the cell; a commit still
// under way keeps its window where it is.
bool PRWindowController::endEditing() {
    if (transactionTable_->isEditing() && !window()->isVisible() &&
        !transactionTable_->cellDelegate()->isCommitting()) {
        window_tabbing::makeKeyAndOrderFront(window());
    }
    return normalize();
}

// Commits the cell being typed in without asking anyone. The result is empty when nothing is lost;
// otherwise it names the text left out, such as "12x" in the Payment column, for a notice.
QString PRWindowController::commitEditingWithoutAsking() {
    if (!transactionTable_->isEditing()) {
        return {};
    }
    // Editor, column and text are read before the commit, which may close the editor.
    const auto* editor = qobject_cast<const QLineEdit*>(transactionTable_->currentEditor());
    const int columnIndex = transactionTable_->currentIndex().column();
    const QString typed =
        QStringLiteral("\"%1\" in the %2 column")
            .arg(editor ? ElidedForNotice(editor->text()) : QString(),
                 columnIndex >= 0 && columnIndex < kColumnCount ? g_columNames[size_t(columnIndex)]
                                                                : QString());
    // An alert up may be a commit's own, which must not commit again: the
    // text stays out, and is named where it is not what the cell holds.
    if (KLAlert::isAlertActive()) {
        const QModelIndex cell = transactionTable_->currentIndex();
        // A cell whose text equals what the model holds loses nothing, so it is not reported.
        const bool changed = editor && editor->text() != cell.data(Qt::EditRole).toString();
        return changed ? typed : QString();
    }
    // No one can answer now: a question's answer is no and a refusal is only
    // logged and told at the next launch, so the cell's text goes in only
    // where it needs neither.
    QString leftOut;
    // Stands in for the register's alerts during this one commit, and turns whatever the commit
    // would have shown into a log entry and the result.
    RegisterAlertHandler previous = SetRegisterAlertHandler(
        [&](const QString& message, const QString& moreInfo, const QStringList& buttons) -> int64_t {
            LogString(QStringLiteral("Left out of the changes kept: %1 %2").arg(message, moreInfo));
            QString why = message;
            if (why.endsWith(QLatin1Char('.'))) {
                // The message goes into brackets after the cell's name, so its closing full stop
                // would be out of place.
                why.chop(1);
            }
            leftOut = QStringLiteral("%1 (%2)").arg(typed, why);
            // The last button counts as the no: of two buttons the answer is 1. A message without
            // buttons gets 0.
            return buttons.isEmpty() ? 0 : buttons.size() - 1;
        });
    transactionTable_->commitEditing();
    // The handler refers to typed and leftOut, which end with this call, so the previous one must
    // be back before the return.
    SetRegisterAlertHandler(std::move(previous));
    return leftOut;
}

void PRWindowController::forceDateColumn() {
    PRDocument* doc = document();
    if (doc->currentColumn() == kColumnDate) {
        return;
    }
    // Changes the sort column and then the indicator; the rows are not sorted here, and the
    // direction stays as it was.
    doc->setCurrentColumn(kColumnDate);
    showSortIndicator();
}

void PRWindowController::showSortIndicator() {
    const PRDocument* doc = document();
    // Moving the indicator emits sortIndicatorChanged, which leads to sortDescriptorsDidChange.
    // That method calls this one to undo a refused sort, so without the blocker the correction
    // would come back as a new sort request.
    const QSignalBlocker blocker(transactionTable_->horizontalHeader());
    transactionTable_->horizontalHeader()->setSortIndicator(
        doc->currentColumn(), doc->sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void PRWindowController::selectAndShowLastTrans() {
    const PRDocument* doc = document();
    // The last row holds the latest date only when the list is sorted by date ascending. In any
    // other order, or with an empty list, selection and scroll position stay as they are.
    if (doc->currentColumn() == kColumnDate && doc->sortAscending() && displayedCount() > 0) {
        SelectAndCenter(transactionTable_, displayedCount() - 1);
        // A window just shown lays out its menu bar and toolbar after this.
        KeepSelectionInViewUntilScrolled(transactionTable_);
    }
}
