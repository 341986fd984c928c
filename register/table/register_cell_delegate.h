#pragma once

#include "register/model/register_types.h"
#include "register/table/cell_text_painter.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class PRTableView;
class PRTableOwner;
class QFocusEvent;
enum class CellEndKey;

// The editor of a register cell. It tells whether the text it just changed
// came from a typed key, so that completion follows typing only: deleting,
// pasting and moving never complete.
class PRCellEditor : public QLineEdit {
    Q_OBJECT
  public:
    PRCellEditor(const QModelIndex& cell, QWidget* parent);

    RegisterColumn column() const { return column_; }
    // The cell it edits, wherever its row has moved; invalid once the row is
    // gone.
    const QPersistentModelIndex& cell() const { return cell_; }
    // True while a typed character is being inserted.
    bool isTyping() const { return typing_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    RegisterColumn column_;
    QPersistentModelIndex cell_;
    bool typing_ = false;
};

// Paints and edits the register's cells: check boxes centred in their cells
// and answered by a click, text cells edited in a PRCellEditor. The key that
// ends an edit (Return, keypad Enter, Tab, Shift+Tab) is recorded for the
// commit before the cell is committed, at once: the commit needs to know it,
// and Qt's own handling of Return would commit on a later turn of the loop.
// The keyboard leaving the editor commits it too, except for a modal window
// over it (an alert), which gives the keyboard back, and a click into the
// table, which the table commits itself before the click moves anything. A
// text the commit refuses stays in the open editor with the keyboard in it,
// however the edit was ended. Esc closes the editor without committing.
class PRRegisterItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    PRRegisterItemDelegate(PRTableOwner& owner, PRTableView& table);
    ~PRRegisterItemDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where a cell's check box is drawn and clicked: centred in the cell.
    static QRect checkBoxRect(const QStyleOptionViewItem& option, const QWidget* widget);
    // Commits the editor's text, with the key that ended the edit: YES when
    // the editor may close, NO when it stays open, its text refused (the
    // user was told why) or its commit still under way (an alert of it is
    // up: whatever asks meanwhile, the commit that runs decides).
    bool commitEditor(QWidget* editor, CellEndKey key);
    bool isCommitting() const { return committing_; }
    // A refused text stays in its editor with the keyboard, to mend; in a
    // hidden window the editor waits for it to come back.
    void keepForCorrection(QWidget* editor);
    // Keeps the editor open with its text while its window is hidden: losing
    // the keyboard as the window goes behind commits nothing. Once its window
    // is shown again, the editor ends as any other.
    void holdWhileHidden(QWidget* editor);
    // The part of a cell's text worth handing to Qt's eliding and shaping,
    // whose cost grows with the whole text: a prefix the cell's width cannot
    // outgrow, marked as cut.
    static QString shownPrefix(const QString& text, int cellWidth);
    const PRCellTextPainter& textPainter() const { return textPainter_; }
    // The text a cell paints in the cell of the option: an amount whole, or
    // "###" where it does not fit.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    // The cell's text and selected text colours made readable on the row's
    // background and on the selection, whatever the theme, the highlight
    // colour and the row's marks give.
    static void keepTextReadable(QStyleOptionViewItem* option);
    void prepareCell(QStyleOptionViewItem* cell, const QModelIndex& index) const;
    void endEditing(QWidget* editor, CellEndKey key, EndEditHint hint);
    void keyboardLeft(QWidget* editor, const QFocusEvent& event);
    void complete(PRCellEditor* editor) const;

    PRTableOwner& owner_;
    PRTableView& table_;
    // Set while a commit runs: an alert it shows takes the focus from the
    // editor, which must neither commit a second time nor close meanwhile.
    bool committing_ = false;
    QPointer<QWidget> heldEditor_;
    // Painting is const to Qt; the kept layouts change nothing shown.
    mutable PRCellTextPainter textPainter_;
};
