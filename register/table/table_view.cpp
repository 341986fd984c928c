#include "register/table/table_view.h"

#include "foundation/strings/char_types.h"
#include "platform/keys/edit_commands.h"
#include "register/prefs/preferences.h"
#include "register/table/register_cell_delegate.h"
#include "register/table/register_table_model.h"
#include "register/table/register_table_owner.h"
#include "register/table/table_cells.h"
#include "register/table/table_grid.h"
#include "register/table/table_selection_model.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PRTableView::PRTableView(PRTableOwner& owner, QWidget* parent) : QTableView(parent), owner_(owner) {
    cellDelegate_ = new PRRegisterItemDelegate(owner, *this);
    setItemDelegate(cellDelegate_);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setPaintsOwnGrid(true);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    typeSelectTimer_.invalidate();
}

void PRTableView::setPaintsOwnGrid(bool own) {
    paintsOwnGrid_ = own;
    // Qt still leaves the grid's pixels between the cells; it draws no line.
    setGridStyle(own ? Qt::NoPen : Qt::SolidLine);
}

// The table takes no drops, so no drop indicator is drawn over the grid.
// A selection of many ranges draws its cells itself: Qt would go through every
// range for every cell.
void PRTableView::paintEvent(QPaintEvent* event) {
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    if (selection.size() <= PRTableSelectionModel::kComparedRanges) {
        QTableView::paintEvent(event);
    } else {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        QPainter painter(viewport());
        PaintTableCells(painter, *this, option, event->region(), selection);
    }
    if (showGrid() && (paintsOwnGrid_ || selection.size() > PRTableSelectionModel::kComparedRanges)) {
        QPainter painter(viewport());
        PaintTableGrid(painter, *this, event->region());
    }
}

void PRTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    QItemSelectionModel* byDefault = selectionModel();
    if (!model || qobject_cast<PRTableSelectionModel*>(byDefault)) {
        return;
    }
    setSelectionModel(new PRTableSelectionModel(model, this));
    delete byDefault;
}

// Many ranges changed: the rows shown are repainted whole, which is cheaper
// than finding each range's region. Assistive technologies are told by Qt.
void PRTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (QAccessible::isActive() ||
        selected.size() + deselected.size() <= PRTableSelectionModel::kComparedRanges) {
        QTableView::selectionChanged(selected, deselected);
        return;
    }
    viewport()->update();
}

// Qt's header asks whether each column it draws is selected, row by row, even
// when it highlights nothing; the titles show no selection, so they are
// given none to ask about.
void PRTableView::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTableView::setSelectionModel(selectionModel);
    if (!selectionModel || !selectionModel->model()) {
        return;
    }
    QItemSelectionModel* previous = headerSelection_;
    headerSelection_ = new QItemSelectionModel(selectionModel->model(), this);
    horizontalHeader()->setSelectionModel(headerSelection_);
    delete previous;
}

bool PRTableView::isBlankRow(int row) const {
    return row >= 0 && row >= owner_.displayedCount();
}

void PRTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    if (suppressScroll_.isValid() && suppressScroll_.row() == index.row()) {
        return;
    }
    QTableView::scrollTo(index, hint);
    CenterRow(this, index.row());
}

std::optional<QString> PRTableView::completionFor(RegisterColumn column, const QString& text) const {
    if (column == kColumnNumber) {
        if (text.size() != 1) {
            return std::nullopt;
        }
        const QChar letter(LowerCaseChar(text.front().unicode()));
        if (TypeOfChar(letter.unicode()) == CharType::Digit) {
            return std::nullopt;
        }
        for (TransactionType slot = 0; slot <= kTypeLastCustom; ++slot) {
            const std::optional<QString>& name = g_typeNames[size_t(slot)];
            if (name && !name->isEmpty() && name->front() == letter) {
                return name;
            }
        }
        return std::nullopt;
    }
    if (column == kColumnDescription && PRPreferences::sharedInstance().autoComplete()) {
        return owner_.descriptionCompletion(text);
    }
    return std::nullopt;
}

QWidget* PRTableView::currentEditor() const {
    return state() == EditingState ? indexWidget(currentIndex()) : nullptr;
}

bool PRTableView::isEditing(const QWidget* editor) const {
    QWidget* open = currentEditor();
    return open && (!editor || open == editor);
}

bool PRTableView::endOpenEditor(QWidget* editor) {
    const QPointer<QWidget> guarded(editor);
    const bool ended = cellDelegate_->commitEditor(editor, CellEndKey::None);
    // The commit may have closed the editor itself (its row went away).
    if (!guarded || !isEditing(guarded)) {
        return true;
    }
    if (!ended) {
        if (!cellDelegate_->isCommitting()) {
            cellDelegate_->keepForCorrection(guarded);
        }
        return false;
    }
    closeEditor(guarded, QAbstractItemDelegate::NoHint);
    return true;
}

bool PRTableView::commitEditing() {
    if (QWidget* editor = currentEditor(); editor && !endOpenEditor(editor)) {
        return false;
    }
    setFocus(Qt::OtherFocusReason);
    return true;
}

// A refusal took the keyboard and the commit gave it back to the editor; an
// alert still up gives it back itself.
bool PRTableView::commitEditingBeforeGoingBehind(bool mayStay) {
    QWidget* editor = currentEditor();
    if (!editor || endOpenEditor(editor)) {
        return true;
    }
    if (!mayStay) {
        cellDelegate_->holdWhileHidden(editor);
        return true;
    }
    if (!cellDelegate_->isCommitting()) {
        window()->activateWindow();
    }
    return false;
}

void PRTableView::abortEditing() {
    if (QWidget* editor = currentEditor()) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void PRTableView::editCell(int64_t row, RegisterColumn column) {
    const QModelIndex cell = model()->index(int(row), column);
    if (!cell.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    edit(cell);
}

QModelIndex PRTableView::nextEditableCell(const QModelIndex& from, bool forward) const {
    if (!from.isValid()) {
        return {};
    }
    const int step = forward ? 1 : -1;
    int row = from.row();
    int column = from.column() + step;
    // This row's cells, then the next row's.
    for (int pass = 0; pass < 2; ++pass) {
        for (; column >= 0 && column < kColumnCount; column += step) {
            const QModelIndex cell = model()->index(row, column);
            if (!isColumnHidden(column) && (cell.flags() & Qt::ItemIsEditable)) {
                return cell;
            }
        }
        row += step;
        if (row < 0 || row >= model()->rowCount()) {
            return {};
        }
        column = forward ? 0 : kColumnCount - 1;
    }
    return {};
}

QModelIndex PRTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction == MoveNext || cursorAction == MovePrevious) {
        return nextEditableCell(currentIndex(), cursorAction == MoveNext);
    }
    const bool toAnEnd =
        (cursorAction == MoveHome || cursorAction == MoveEnd) && modifiers.testFlag(Qt::ControlModifier);
    if (toAnEnd) {
        return endCell(cursorAction == MoveHome);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

// The first or the last transaction in the cursor's column: the blank row
// below them is never selected.
QModelIndex PRTableView::endCell(bool first) const {
    const int64_t count = owner_.displayedCount();
    if (count == 0) {
        return currentIndex();
    }
    const int column = jumpColumn_ >= 0           ? jumpColumn_
                       : currentIndex().isValid() ? currentIndex().column()
                                                  : int(kColumnDate);
    return model()->index(first ? 0 : int(count - 1), column);
}

// Qt changes nothing when the cursor stands on the cell a key moves it to, so
// Ctrl+Home on the first row would keep a selection of every row and its
// anchor. The cursor is first put aside within its row, leaving the
// selection and its anchor as they are; the jump is then one Qt makes from
// there, selecting, or extending from the anchor with Shift, as from any row.
void PRTableView::jumpToAnEnd(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const QModelIndex target = endCell(event->key() == Qt::Key_Home);
    if (current.isValid() && target == current) {
        const int aside = columnBeside(current.column());
        if (aside >= 0) {
            const bool scrolls = hasAutoScroll();
            setAutoScroll(false);
            selectionModel()->setCurrentIndex(model()->index(current.row(), aside),
                                              QItemSelectionModel::NoUpdate);
            setAutoScroll(scrolls);
            jumpColumn_ = current.column();
        }
    }
    QTableView::keyPressEvent(event);
    jumpColumn_ = -1;
}

// The nearest column shown other than this one; -1 for none.
int PRTableView::columnBeside(int column) const {
    for (int distance = 1; distance < kColumnCount; ++distance) {
        for (const int candidate : {column - distance, column + distance}) {
            if (candidate >= 0 && candidate < kColumnCount && !isColumnHidden(candidate)) {
                return candidate;
            }
        }
    }
    return -1;
}

bool PRTableView::isJumpToAnEnd(const QEvent* event) {
    if (!event || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
           key->modifiers().testFlag(Qt::ControlModifier);
}

// Qt moves only the current row on Ctrl with a key: Ctrl+Home and Ctrl+End
// select the row they reach, and with Shift extend the selection to it from
// where it started.
QItemSelectionModel::SelectionFlags PRTableView::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    if (isJumpToAnEnd(event)) {
        const bool extend = static_cast<const QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        return (extend ? QItemSelectionModel::SelectCurrent : QItemSelectionModel::ClearAndSelect) |
               QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

int64_t PRTableView::topShownRow() const {
    return rowAt(0);
}

void PRTableView::showRowAtTop(int64_t row) {
    if (row < 0 || row >= model()->rowCount()) {
        return;
    }
    // The scroller's range follows a new row count only once laid out.
    doItemsLayout();
    QTableView::scrollTo(model()->index(int(row), qMax(columnAt(0), 0)), PositionAtTop);
}

// A click into an inactive window only activates it, so the click that
// brings a window forward never changes a row or ticks a box.
bool PRTableView::acceptsFirstMouse() const {
    return false;
}

bool PRTableView::swallowFirstClick(QMouseEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A press starts a click of its own, whatever became of the last.
        swallowingClick_ = !acceptsFirstMouse() && !window()->isActiveWindow();
        if (swallowingClick_) {
            window()->raise();
            window()->activateWindow();
        }
    }
    if (!swallowingClick_) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) {
        swallowingClick_ = false;
    }
    event->accept();
    return true;
}

void PRTableView::mouseMoveEvent(QMouseEvent* event) {
    if (!swallowFirstClick(event)) {
        QTableView::mouseMoveEvent(event);
    }
}

void PRTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (!swallowFirstClick(event)) {
        QTableView::mouseReleaseEvent(event);
    }
}

void PRTableView::mousePressEvent(QMouseEvent* event) {
    if (swallowFirstClick(event)) {
        return;
    }
    // A click elsewhere ends the edit first; a text the commit refuses keeps
    // its editor, and the rest of the click changes nothing.
    if (QWidget* editor = currentEditor(); editor && !endOpenEditor(editor)) {
        swallowingClick_ = true;
        event->accept();
        return;
    }
    suppressScroll_ = QPersistentModelIndex();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isBlankRow(index.row())) {
        // The blank row is never selected.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (index.isValid() && PRRegisterTableModel::isCheckBoxColumn(RegisterColumn(index.column()))) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        if (PRRegisterItemDelegate::checkBoxRect(option, this).contains(event->position().toPoint())) {
            setSuppressScrollEvent(index);
        }
    }
    QTableView::mousePressEvent(event);
}

void PRTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isBlankRow(index.row())) {
        event->accept();
        return;
    }
    // The edit a locked register refuses is told, not silently left out.
    if (index.isValid() && owner_.refuseLockedEdit(RegisterColumn(index.column()), index.row())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void PRTableView::keyPressEvent(QKeyEvent* event) {
    suppressScroll_ = QPersistentModelIndex();
    if (state() != EditingState) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                owner_.editSelectedRow();
                event->accept();
                return;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                owner_.sendActionIfEnabled(QString::fromLatin1(edit_command::kDelete));
                event->accept();
                return;
            default:
                break;
        }
        if (isJumpToAnEnd(event)) {
            jumpToAnEnd(event);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void PRTableView::keyboardSearch(const QString& search) {
    const int64_t count = owner_.displayedCount();
    if (search.isEmpty() || count == 0) {
        return;
    }
    const bool goesOn =
        typeSelectTimer_.isValid() && typeSelectTimer_.elapsed() < QApplication::keyboardInputInterval();
    typeSelectString_ = goesOn ? typeSelectString_ + search : search;
    typeSelectTimer_.start();
    const int64_t selected = SelectedRow(this);
    // A new search starts below the selection; typing on looks at it again.
    int64_t start = selected < 0 ? 0 : (goesOn ? selected : selected + 1);
    if (start >= count) {
        start = 0;
    }
    const int64_t end = start > 0 ? start - 1 : count;
    const int64_t row = owner_.nextTypeSelectMatch(start, end, typeSelectString_);
    if (row >= 0) {
        SelectAndCenter(this, row);
    }
}
