/*
 * Edits and paints the cells of the register table. Typing in a PRCellEditor may bring a proposed
 * ending from complete, and eventFilter turns the ending keys and a lost keyboard into endEditing.
 * That has commitEditor write the text to the model, then closes the editor or keeps it open for
 * correction. While the write runs, committing_ holds off Qt's own commits and the focus changes
 * the write causes. For painting, prepareCell settles text and colours, and paint tries the text
 * painter before the style and puts any check box on top.
 */
#include "register/table/register_cell_delegate.h"

#include "register/table/check_box_drawing.h"
#include "register/table/readable_text.h"
#include "register/table/register_table_model.h"
#include "register/table/register_table_owner.h"
#include "register/table/table_view.h"

#include "foundation/environment/kernel.h"
#include "foundation/graphics/figure_text.h"
#include "platform/look/system_colors.h"
#include "shell/services/alert.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Characters shown at most in a cell narrower than this many pixels; a wider
// cell shows one character a pixel, more than any font fits.
constexpr qsizetype kShownCharacters = 256;

// An alert or another modal window is over the editor: once it ends, the
// keyboard comes back where it was.
bool ModalWindowIsUp() {
    return KLAlert::isAlertActive() || QApplication::activeModalWidget() != nullptr;
}

}  // namespace

PRCellEditor::PRCellEditor(const QModelIndex& cell, QWidget* parent)
    : QLineEdit(parent), column_(RegisterColumn(cell.column())), cell_(cell) {
    setFrame(false);
    // The editor holds more than a cell keeps: a longer text is refused
    // aloud when it is committed, never cut as it comes in.
    const bool right = column_ == kColumnDate || column_ == kColumnPayment || column_ == kColumnDeposit;
    setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void PRCellEditor::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // The flag is up only during the base call, which emits textEdited before it returns, so the
    // slot can tell a typed character from other edits. Backspace carries an unprintable character
    // and Ctrl+V a modifier, so neither counts as typing.
    typing_ = !text.isEmpty() && text.front().isPrint() &&
              !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    QLineEdit::keyPressEvent(event);
    typing_ = false;
}

PRRegisterItemDelegate::PRRegisterItemDelegate(PRTableOwner& owner, PRTableView& table)
    : QStyledItemDelegate(&table), owner_(owner), table_(table) {}

PRRegisterItemDelegate::~PRRegisterItemDelegate() = default;

QWidget* PRRegisterItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    auto* editor = new PRCellEditor(index, parent);
    editor->setFont(option.font);
    connect(editor, &QLineEdit::textEdited, this, [this, editor] {
        // Completing after a deletion would put back the very ending the user had just removed.
        if (editor->isTyping()) {
            complete(editor);
        }
    });
    return editor;
}

void PRRegisterItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    line->setText(index.data(Qt::EditRole).toString());
    line->selectAll();
}

// Qt's own commits (a change of the current cell, say) wait for the commit
// under way, which decides.
void PRRegisterItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                          const QModelIndex& index) const {
    if (committing_) {
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    }
}

// Proposes an ending only when the cursor is at the end of the text and the proposal is longer
// than it. With "Ma" typed and "Market" proposed, the editor shows "Market" with the four letters
// from position 2 selected. setText does not emit textEdited, so this does not call itself again.
void PRRegisterItemDelegate::complete(PRCellEditor* editor) const {
    const QString typed = editor->text();
    if (editor->cursorPosition() != typed.size()) {
        return;
    }
    const std::optional<QString> proposal = table_.completionFor(editor->column(), typed);
    if (!proposal || proposal->size() <= typed.size()) {
        return;
    }
    // Typing on replaces the proposed ending.
    editor->setText(*proposal);
    editor->setSelection(int(typed.size()), int(proposal->size() - typed.size()));
}

// Qt's own commit would put its event filter back on an editor that went
// while an alert of the commit was up: the commit runs here, guarded.
bool PRRegisterItemDelegate::commitEditor(QWidget* editor, CellEndKey key) {
    // A commit asked for during another reports that editing has not ended. endEditing then finds
    // committing_ still set and leaves the editor to the outer call.
    if (committing_) {
        return false;
    }
    auto* cellEditor = qobject_cast<PRCellEditor*>(editor);
    // With no valid cell there is nothing to write, and true lets endEditing close the editor.
    if (!cellEditor || !cellEditor->cell().isValid()) {
        return true;
    }
    // The editor can be deleted while setData runs. The pointer then turns null, and the filter is
    // put back only on an editor that still exists.
    const QPointer<PRCellEditor> guarded(cellEditor);
    committing_ = true;
    // setData has no parameter for the key that ended the edit, so the owner holds it for the
    // length of the call and it is reset right after.
    owner_.setCellEndKey(key);
    // The editor hears nothing of what its commit does to the keyboard.
    cellEditor->removeEventFilter(this);
    table_.model()->setData(cellEditor->cell(), cellEditor->text(), Qt::EditRole);
    if (guarded) {
        guarded->installEventFilter(this);
    }
    owner_.setCellEndKey(CellEndKey::None);
    committing_ = false;
    return !owner_.lastCommitRefused();
}

void PRRegisterItemDelegate::keepForCorrection(QWidget* editor) {
    // A hidden editor cannot take the keyboard, so it is held until it is shown again; eventFilter
    // ignores its focus and hide events until then.
    if (!editor->isVisible()) {
        holdWhileHidden(editor);
        return;
    }
    editor->setFocus(Qt::OtherFocusReason);
}

void PRRegisterItemDelegate::holdWhileHidden(QWidget* editor) {
    heldEditor_ = editor;
}

void PRRegisterItemDelegate::endEditing(QWidget* editor, CellEndKey key, EndEditHint hint) {
    const QPointer<QWidget> guarded(editor);
    const bool ended = commitEditor(editor, key);
    // The commit may have closed the editor itself (its row went away).
    if (!guarded || !table_.isEditing(guarded)) {
        return;
    }
    // The hint tells the view what to do next: Tab and Backtab go on to edit the next or previous
    // cell. A refused text stays in the open editor, unless an outer commit is still running and
    // will decide.
    if (ended) {
        Q_EMIT closeEditor(guarded, hint);
    } else if (!committing_) {
        keepForCorrection(guarded);
    }
}

// Where the keyboard went decides: back into the editor once a modal window
// ends, to the table for its own click, elsewhere for good.
void PRRegisterItemDelegate::keyboardLeft(QWidget* editor, const QFocusEvent& event) {
    // A popup such as the editor's context menu borrows the keyboard only for a while, so it must
    // not end the edit.
    if (event.reason() == Qt::PopupFocusReason || ModalWindowIsUp() || owner_.isClosing()) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == editor || editor->isAncestorOf(focus))) {
        return;
    }
    if (focus == &table_ && event.reason() == Qt::MouseFocusReason) {
        return;
    }
    // This is also reached when no widget has the keyboard, so the text is committed then too.
    endEditing(editor, CellEndKey::None, NoHint);
}

bool PRRegisterItemDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        // These keys are consumed here so that neither the line edit nor Qt's filter acts on them
        // and commits a second time. Other keys, Escape among them, go on to Qt's filter, which
        // closes the editor on Escape without a commit.
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
                endEditing(editor, CellEndKey::Return, NoHint);
                return true;
            case Qt::Key_Enter:
                endEditing(editor, CellEndKey::KeypadEnter, NoHint);
                return true;
            case Qt::Key_Tab:
                endEditing(editor, CellEndKey::Tab, EditNextItem);
                return true;
            case Qt::Key_Backtab:
                endEditing(editor, CellEndKey::Backtab, EditPreviousItem);
                return true;
            default:
                break;
        }
    }
    const bool leaves = event->type() == QEvent::FocusOut || event->type() == QEvent::Hide;
    // The held editor's leaving events are kept from both keyboardLeft and Qt's filter, either of
    // which could end the edit. The first Show releases it, and later events count as usual.
    if (editor && editor == heldEditor_) {
        if (event->type() == QEvent::Show) {
            heldEditor_ = nullptr;
        } else if (leaves) {
            return false;
        }
    }
    // An alert raised by the commit takes the keyboard from the editor, and that must not start
    // another commit.
    if (committing_ && leaves) {
        return false;
    }
    // Focus loss is settled by keyboardLeft alone; Qt's filter would commit and close the editor
    // by its own rules.
    if (editor && event->type() == QEvent::FocusOut) {
        keyboardLeft(editor, *static_cast<QFocusEvent*>(event));
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QString PRRegisterItemDelegate::shownPrefix(const QString& text, int cellWidth) {
    qsizetype length = std::max<qsizetype>(kShownCharacters, cellWidth);
    if (text.size() <= length) {
        return text;
    }
    // A character outside the basic plane takes two units. If the last unit kept is the first half
    // of such a pair, it is dropped as well, so the text is never cut inside a character.
    if (text[length - 1].isHighSurrogate()) {
        --length;
    }
    return text.left(length) + QChar(0x2026);
}

void PRRegisterItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base call must come first: it fills in the text, brush and palette that the next two
    // steps correct.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = shownPrefix(option->text, option->rect.width());
    keepTextReadable(option);
}

void PRRegisterItemDelegate::keepTextReadable(QStyleOptionViewItem* option) {
    QPalette& palette = option->palette;
    const bool ownBackground = option->backgroundBrush.style() != Qt::NoBrush;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // ReadableTextColor needs an opaque background, so the layers are flattened from the
        // bottom up: the base over black, then the row's own brush over the base. All three groups
        // are corrected because the cell's state picks one only when it is drawn.
        const QColor base = ColorOver(palette.color(group, QPalette::Base), Qt::black);
        const QColor row = ownBackground ? ColorOver(option->backgroundBrush.color(), base) : base;
        palette.setColor(group, QPalette::Text, ReadableTextColor(palette.color(group, QPalette::Text), row));
        // Selected text is drawn on the highlight, so it is measured against that colour and not
        // against the row's.
        const QColor selection = ColorOver(palette.color(group, QPalette::Highlight), base);
        palette.setColor(group, QPalette::HighlightedText,
                         ReadableTextColor(palette.color(group, QPalette::HighlightedText), selection));
    }
}

// Painting and the click test both take the box from here, so a click counts exactly where the box
// is drawn.
QRect PRRegisterItemDelegate::checkBoxRect(const QStyleOptionViewItem& option, const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    QRect box(0, 0, width, height);
    box.moveCenter(option.rect.center());
    return box;
}

// Both paint and shownText prepare the cell here, so the text reported is the text painted.
void PRRegisterItemDelegate::prepareCell(QStyleOptionViewItem* cell, const QModelIndex& index) const {
    initStyleOption(cell, index);
    if (!PRRegisterTableModel::isAmountColumn(RegisterColumn(index.column())) || cell->text.isEmpty()) {
        return;
    }
    // A cut amount would read as another number.
    const QStyle* style = cell->widget ? cell->widget->style() : QApplication::style();
    // The width passed is that of the text box, without the margins, because the painter sets the
    // text in that same box.
    cell->text = FiguresOrMarker(cell->text, QFontMetricsF(cell->font),
                                 PRCellTextPainter::textBox(*cell, style, cell->widget).width());
}

QString PRRegisterItemDelegate::shownText(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    prepareCell(&cell, index);
    return cell.text;
}

void PRRegisterItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const auto column = RegisterColumn(index.column());
    QStyleOptionViewItem cell(option);
    prepareCell(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!PRRegisterTableModel::isCheckBoxColumn(column)) {
        if (!textPainter_.paint(painter, cell, style, widget)) {
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        }
        return;
    }
    // Without the indicator and the text, only the cell's background and focus frame are drawn
    // here. Removing the indicator also lets the text painter accept the cell, which it otherwise
    // leaves to the style.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    if (!textPainter_.paint(painter, cell, style, widget)) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }
    const QVariant state = index.data(Qt::CheckStateRole);
    // A cell without a check state gets no box, and editorEvent likewise treats it as an ordinary
    // cell.
    if (!state.isValid()) {
        return;
    }
    DrawCheckBox(painter, checkBoxRect(option, widget), state.value<Qt::CheckState>(), g_darkMode != 0);
}

bool PRRegisterItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto column = RegisterColumn(index.column());
    const bool mouse = event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseButtonDblClick;
    if (!mouse || !PRRegisterTableModel::isCheckBoxColumn(column) ||
        !index.data(Qt::CheckStateRole).isValid()) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* click = static_cast<QMouseEvent*>(event);
    // A click beside the box is reported as unhandled, which leaves it to the view.
    if (click->button() != Qt::LeftButton ||
        !checkBoxRect(option, option.widget).contains(click->position().toPoint())) {
        return false;
    }
    // The press and the double click are taken without effect and the release reports the change,
    // so a single click counts once.
    if (event->type() == QEvent::MouseButtonRelease) {
        owner_.checkboxChanged(index.row(), column);
    }
    return true;
}
