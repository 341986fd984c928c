#pragma once

#include "register/model/register_types.h"
#include "shell/controls/table_centering.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <optional>

class PRRegisterItemDelegate;
class PRTableOwner;

// The register's table: centres every row it scrolls to (except during a
// check box click), completes transaction types and known descriptions while
// a cell is typed, moves with Tab through the editable cells of a row, throws
// the edit away on Esc, selects by typing in the sort column, and reaches the
// first or last transaction with Ctrl+Home and Ctrl+End (with Shift extending
// the selection there).
class PRTableView : public QTableView, public KLCentersWhenScrolling {
    Q_OBJECT
  public:
    PRTableView(PRTableOwner& owner, QWidget* parent = nullptr);

    PRRegisterItemDelegate* cellDelegate() const { return cellDelegate_; }

    bool shouldNotCenterTwice() const override { return true; }
    // NO: a click into an inactive register window only activates it.
    bool acceptsFirstMouse() const;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The rows get a selection that replaces many ranges without comparing them.
    void setModel(QAbstractItemModel* model) override;
    // The column titles get a selection of their own that stays empty.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    void keyboardSearch(const QString& search) override;

    // Scrolling to this cell is left out while its click is handled.
    const QPersistentModelIndex& suppressScrollEvent() const { return suppressScroll_; }
    void setSuppressScrollEvent(const QModelIndex& index) { suppressScroll_ = index; }

    // The proposal for the text typed so far into a cell of the column.
    std::optional<QString> completionFor(RegisterColumn column, const QString& text) const;

    // The editor is the open editor of the current cell.
    bool isEditing(const QWidget* editor = nullptr) const;
    QWidget* currentEditor() const;
    // Commits the cell being edited; YES when none is left open. A text the
    // commit refused, telling the user why, stays in the open editor with the
    // keyboard in it, and so does one whose commit is still under way (an
    // alert of it is up): NO, and what was to follow is called off.
    bool commitEditing();
    // Commits the cell being edited as its window goes behind another tab: a
    // text the commit refused, telling the user why, stays in the open
    // editor. Where the window may stay in front (mayStay) it does: NO, and
    // the keyboard is in the cell to correct it; otherwise the editor waits
    // for the window to come back.
    bool commitEditingBeforeGoingBehind(bool mayStay);
    // Closes the cell being edited without committing (Esc).
    void abortEditing();
    // Starts editing the cell with its text selected.
    void editCell(int64_t row, RegisterColumn column);
    // Off, Qt's table strokes the grid itself; the pixels are the same.
    void setPaintsOwnGrid(bool own);
    // The row at the top of the view, -1 for none.
    int64_t topShownRow() const;
    // Scrolls the row to the top of the view, as far as the rows below allow.
    void showRowAtTop(int64_t row);

  protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QModelIndex nextEditableCell(const QModelIndex& from, bool forward) const;
    // Commits the open editor and closes it; NO when it stays open, its text
    // refused or its commit under way.
    bool endOpenEditor(QWidget* editor);
    // Ctrl+Home and Ctrl+End, with Shift or without.
    static bool isJumpToAnEnd(const QEvent* event);
    void jumpToAnEnd(QKeyEvent* event);
    QModelIndex endCell(bool first) const;
    int columnBeside(int column) const;
    bool isBlankRow(int row) const;
    // Takes the events of a click that only activated the window.
    bool swallowFirstClick(QMouseEvent* event);

    PRTableOwner& owner_;
    PRRegisterItemDelegate* cellDelegate_ = nullptr;
    QItemSelectionModel* headerSelection_ = nullptr;
    QPersistentModelIndex suppressScroll_;
    QString typeSelectString_;
    QElapsedTimer typeSelectTimer_;
    bool swallowingClick_ = false;
    // The column a jump to an end keeps while the cursor is put aside; -1
    // when no jump runs.
    int jumpColumn_ = -1;
    bool paintsOwnGrid_ = false;
};
