// The text view's event handlers: keys through the engine's key map or the
// desktop's key bindings to the document's navigation, clicks and drags to
// its mouse selection, the pointer to the cursor, the wheel to the scroll
// view. The help document is read-only: the editing keys change nothing.
#include "foundation/environment/kernel.h"
#include "platform/keys/key_codes.h"
#include "shell/controls/popover_base_vc.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_view.h"
#include "text/model/doc_record.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/draft_view.h"
#include "text/view/keyboard_navigation.h"
#include "text/view/lx_document.h"
#include "text/view/mouse_selection.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <array>
#include <cmath>

namespace {

// Qt can set further bits, such as KeypadModifier on keypad keys. Masking with these four keeps
// such a bit from spoiling the exact comparison in OnlyModifiers.
constexpr Qt::KeyboardModifiers kKeyModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The desktop's bindings of the standard text actions, as engine keys with
// forced modifier bits.
struct StandardAction {
    // Qt resolves this to the platform's own key combinations, so one row can match several of
    // them.
    QKeySequence::StandardKey sequence;
    uint32_t key;
    // Zero marks a plain move; interpretKeyEvent replaces it before the key is sent.
    uint32_t modifiers;
};

// Searched from the top, and the first match wins. The second half repeats the moves of the first
// with kModShift added, so a change to a move row usually needs the same change in its selecting
// row.
constexpr std::array<StandardAction, 28> kStandardActions = {{
    {QKeySequence::MoveToNextChar, kKeyRight, 0},
    {QKeySequence::MoveToPreviousChar, kKeyLeft, 0},
    {QKeySequence::MoveToNextWord, kKeyRight, kModCommand},
    {QKeySequence::MoveToPreviousWord, kKeyLeft, kModCommand},
    {QKeySequence::MoveToNextLine, kKeyDown, 0},
    {QKeySequence::MoveToPreviousLine, kKeyUp, 0},
    {QKeySequence::MoveToNextPage, kKeyPageDown, 0},
    {QKeySequence::MoveToPreviousPage, kKeyPageUp, 0},
    {QKeySequence::MoveToStartOfLine, kKeyLeft, kModOption},
    {QKeySequence::MoveToEndOfLine, kKeyRight, kModOption},
    {QKeySequence::MoveToStartOfBlock, kKeyUp, kModCommand},
    {QKeySequence::MoveToEndOfBlock, kKeyDown, kModCommand},
    {QKeySequence::MoveToStartOfDocument, kKeyStart, 0},
    {QKeySequence::MoveToEndOfDocument, kKeyEnd, 0},
    {QKeySequence::SelectNextChar, kKeyRight, kModShift},
    {QKeySequence::SelectPreviousChar, kKeyLeft, kModShift},
    {QKeySequence::SelectNextWord, kKeyRight, kModShift | kModCommand},
    {QKeySequence::SelectPreviousWord, kKeyLeft, kModShift | kModCommand},
    {QKeySequence::SelectNextLine, kKeyDown, kModShift},
    {QKeySequence::SelectPreviousLine, kKeyUp, kModShift},
    {QKeySequence::SelectNextPage, kKeyPageDown, kModShift},
    {QKeySequence::SelectPreviousPage, kKeyPageUp, kModShift},
    {QKeySequence::SelectStartOfLine, kKeyLeft, kModShift | kModOption},
    {QKeySequence::SelectEndOfLine, kKeyRight, kModShift | kModOption},
    {QKeySequence::SelectStartOfBlock, kKeyUp, kModShift | kModCommand},
    {QKeySequence::SelectEndOfBlock, kKeyDown, kModShift | kModCommand},
    {QKeySequence::SelectStartOfDocument, kKeyStart, kModShift},
    {QKeySequence::SelectEndOfDocument, kKeyEnd, kModShift},
}};

// Editing actions: they reach the document's editing methods, which change
// nothing in a read-only document, so the view only takes the key.
constexpr std::array<QKeySequence::StandardKey, 10> kEditingActions = {{
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
    QKeySequence::Cut,
    QKeySequence::Paste,
}};

// An exact match: Shift held with wanted Shift is true, Shift and Control held with wanted Shift
// is false, and wanted NoModifier demands that none of the four is down.
bool OnlyModifiers(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifiers wanted) {
    return (modifiers & kKeyModifiers) == wanted;
}

// Text below 0x20 is what a control combination yields, for example 0x01 for Ctrl+A. An event
// without text, such as an arrow key, is not one.
bool IsControlCharacter(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).unicode() < 0x20;
}

bool ShowsSelectionOnEnter() {
    return g_lumovexConfig.bytes[11] != 0;
}

// Keys and drags that scroll go through the view's scroll view, as its
// scrollers do.
void InstallAutoScrollHook() {
    // The hook is global but looks up the scroll view from the view it is handed, so it holds no
    // pointer that could go stale and serves several views. A view outside a scroll view does not
    // scroll.
    g_autoScrollHook = [](LXDraftView* view, int32_t direction, bool vertical) {
        if (LXDraftScrollView* scroll = view->draftScrollView()) {
            scroll->autoScroll(direction, vertical);
        }
    };
}

}  // namespace

// Floors instead of truncating, so points left of or above the view stay outside: at scale 1.5, x
// 100 gives 66, and x -1 gives -0.67 and then -1, where truncation would give 0 and put the point
// inside. Drags past the edge depend on this.
QPointF LXDraftView::boundsPoint(const QPointF& widgetPosition) const {
    const double scale = boundsScale() > 0 ? boundsScale() : 1.0;
    const QRectF b = bounds();
    return QPointF(std::floor(b.x() + widgetPosition.x() / scale),
                   std::floor(b.y() + widgetPosition.y() / scale));
}

// With forcedModifiers 0 the document takes the modifiers being held; other values replace them.
// The hook is installed first because the key may scroll. Without a document or pane the key is
// dropped, yet callers still report it as taken.
void LXDraftView::performSelectionKey(uint32_t key, uint32_t forcedModifiers) {
    if (document_ && pane()) {
        InstallAutoScrollHook();
        document_->performSelectionKey(key, forcedModifiers, this);
    }
}

// True means the view takes the key, even when nothing happens. Moves and selections are tried
// first, then Select All, then the editing actions, and at last whatever would type a character.
// False is left for keys without text that match no binding, and lets the parent have them.
bool LXDraftView::interpretKeyEvent(QKeyEvent* event) {
    for (const StandardAction& action : kStandardActions) {
        if (event->matches(action.sequence)) {
            // Exactly the modifiers the binding stands for: forced bits of 0
            // would take the keys held, so a plain move forces Caps Lock,
            // which moves ignore.
            performSelectionKey(action.key, action.modifiers ? action.modifiers : kModCapsLock);
            return true;
        }
    }
    // The service does the selecting; without one the key is swallowed.
    if (event->matches(QKeySequence::SelectAll)) {
        if (viewService_) {
            viewService_->selectAll(this);
        }
        return true;
    }
    for (const QKeySequence::StandardKey editing : kEditingActions) {
        if (event->matches(editing)) {
            return true;
        }
    }
    const uint16_t code = KeyCodeOfEvent(*event);
    // Tabs and typed characters would be inserted: nothing to do in a
    // read-only document, but the key is the view's.
    return code == key_code::kTab || code == key_code::kReturn || !event->text().isEmpty();
}

// Navigation keys pass forced modifiers of 0, so the held ones shape the move: Shift+Page Down
// extends the selection through the same call as Page Down. They are handled before the Control
// test, so Control with an arrow still navigates, whereas Control with a letter leaves the view.
bool LXDraftView::performLumovexKeyCode(uint16_t code, Qt::KeyboardModifiers modifiers, QKeyEvent* event) {
    switch (code) {
        case key_code::kReturn:
        case key_code::kDelete:
        case key_code::kForwardDelete:
            return true;  // inserting and deleting change nothing here
        case key_code::kTab:
            return interpretKeyEvent(event);
        case key_code::kKeypadEnter:
            // The key is taken whether or not the selection is shown, unlike in
            // performSystemKeyCode, which passes it on to the bindings.
            if (ShowsSelectionOnEnter() && document_) {
                document_->showSelection();
            }
            return true;
        case key_code::kHome:
            performSelectionKey(kKeyStart, 0);
            return true;
        case key_code::kEnd:
            performSelectionKey(kKeyEnd, 0);
            return true;
        case key_code::kPageUp:
            performSelectionKey(kKeyPageUp, 0);
            return true;
        case key_code::kPageDown:
            performSelectionKey(kKeyPageDown, 0);
            return true;
        case key_code::kLeftArrow:
        case key_code::kRightArrow:
            // A bare left or right arrow goes through the desktop's bindings, which force
            // kModCapsLock. With Shift, Control, Alt or Meta down the engine key is sent directly,
            // so that the held modifiers count.
            if (OnlyModifiers(modifiers, Qt::NoModifier)) {
                return interpretKeyEvent(event);
            }
            performSelectionKey(code == key_code::kLeftArrow ? kKeyLeft : kKeyRight, 0);
            return true;
        case key_code::kDownArrow:
            performSelectionKey(kKeyDown, 0);
            return true;
        case key_code::kUpArrow:
            performSelectionKey(kKeyUp, 0);
            return true;
        default:
            break;
    }
    // Ctrl+A ends here with false and does not reach the Select All test in interpretKeyEvent.
    if (modifiers & Qt::ControlModifier) {
        return false;  // the next responder's: menus and the window
    }
    if (IsControlCharacter(event)) {
        return true;
    }
    return interpretKeyEvent(event);
}

// Nearly every key is left to the desktop's bindings, so Home does what the platform says, where
// the engine's map goes to the start of the document.
bool LXDraftView::performSystemKeyCode(uint16_t code, Qt::KeyboardModifiers modifiers, QKeyEvent* event) {
    switch (code) {
        case key_code::kDownArrow:
        case key_code::kUpArrow:
            // Shift+Alt with an up or down arrow is sent with the same key and bits as the
            // SelectStartOfBlock and SelectEndOfBlock rows, whatever the platform binds to it.
            if (OnlyModifiers(modifiers, Qt::ShiftModifier | Qt::AltModifier)) {
                performSelectionKey(code == key_code::kDownArrow ? kKeyDown : kKeyUp,
                                    kModShift | kModCommand);
                return true;
            }
            return interpretKeyEvent(event);
        case key_code::kKeypadEnter:
            if (ShowsSelectionOnEnter() && document_) {
                document_->showSelection();
                return true;
            }
            return interpretKeyEvent(event);
        // These are listed before the Control test so that combinations such as Ctrl+Home still
        // reach the bindings; moved below it, they would go to the parent.
        case key_code::kReturn:
        case key_code::kTab:
        case key_code::kDelete:
        case key_code::kHome:
        case key_code::kPageUp:
        case key_code::kForwardDelete:
        case key_code::kEnd:
        case key_code::kPageDown:
        case key_code::kLeftArrow:
        case key_code::kRightArrow:
            return interpretKeyEvent(event);
        default:
            break;
    }
    // A key with Command goes to the next responder only: handing it to the
    // key bindings as well would make one key act twice.
    if (modifiers & Qt::ControlModifier) {
        return false;
    }
    if (IsControlCharacter(event)) {
        return true;
    }
    return interpretKeyEvent(event);
}

bool LXDraftView::event(QEvent* event) {
    // Tab and Shift-Tab belong to the text, not to the focus chain.
    if (event->type() == QEvent::KeyPress) {
        // QWidget::event would move the focus on Tab before keyPressEvent saw the key. Returning
        // the accepted state lets a refused Tab travel on to the parent.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return key->isAccepted();
        }
    }
    return QWidget::event(event);
}

// A chain of filters whose order matters: what must not reach the key maps is settled first, then
// one of the two maps decides. An ignored event goes on to the parent widget, an accepted one
// stops here. Popovers close on any key press that arrives, even one ignored later.
void LXDraftView::keyPressEvent(QKeyEvent* event) {
    const uint16_t code = KeyCodeOfEvent(*event);
    KLPopoverBaseVC::closePopovers();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (selectionInProgress()) {
        event->accept();  // only Escape acts during a drag, and it cancels nothing here
        return;
    }
    if (!document_ || !hasFocus()) {
        event->ignore();
        return;
    }
    if (code == key_code::kEscape) {
        event->accept();  // cancelOperation: nothing to cancel
        return;
    }
    // Tested before the key maps, since both give up a key with Control and plain() would not be
    // called.
    if (code == key_code::kSpace && OnlyModifiers(modifiers, Qt::ControlModifier)) {
        if (viewService_) {
            viewService_->plain(this);
        }
        event->accept();
        return;
    }
    if (code == key_code::kKeypadClear) {
        event->accept();
        return;
    }
    if (FunctionKeyNumber(code) > 0) {
        event->ignore();  // function keys have no document action here: F1 is the window's
        return;
    }
    if (code == key_code::kTab && OnlyModifiers(modifiers, Qt::ShiftModifier | Qt::AltModifier)) {
        event->accept();
        return;
    }
    // Without a service the engine's own key map is used.
    const bool standard = viewService_ && viewService_->useStandardKeys();
    const bool taken = standard ? performSystemKeyCode(code, modifiers, event)
                                : performLumovexKeyCode(code, modifiers, event);
    event->setAccepted(taken);
}

// Qt reports a second press as a double-click event but a third as an ordinary press, so the third
// is recognized by time and distance from the double click. With an interval of 400 ms and a
// double click at 1000, a nearby press at 1300 counts 3 and one at 1500 counts 1.
int LXDraftView::clickCountOf(QMouseEvent* event, bool doubleClick) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (doubleClick) {
        lastDoubleClickTime_ = now;
        lastDoubleClickPoint_ = event->position();
        return 2;
    }
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const QPointF d = event->position() - lastDoubleClickPoint_;
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const bool near = std::abs(d.x()) <= distance && std::abs(d.y()) <= distance;
    if (lastDoubleClickTime_ >= 0 && now - lastDoubleClickTime_ <= interval && near) {
        // Back to -1, meaning no double click is pending, so the next ordinary press cannot count
        // as a third one too.
        lastDoubleClickTime_ = -1;
        return 3;
    }
    lastDoubleClickTime_ = -1;
    return 1;
}

// Turns a press into one selection type and starts the selection with it. The event is accepted in
// any case, so presses of other buttons stop here as well. Focus is taken before mayRespond is
// asked, so a refused click still focuses the view.
void LXDraftView::mouseDown(QMouseEvent* event, int clickCount) {
    event->accept();
    if (!document_ || !pane() || event->button() != Qt::LeftButton) {
        return;
    }
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    if (viewService_ && !viewService_->mayRespond()) {
        return;
    }
    const QPointF point = boundsPoint(event->position());
    tableHoverTimer_.stop();
    // The flag is true just while a service is set, so the pointer needs no test here.
    if (canBlockBlink_) {
        viewService_->setBlockBlink(true);
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The first matching test decides, so the order is the priority: Control with a double click
    // stays a double click, Control with a triple click selects a sentence, and Shift with a
    // triple click acts as the triple click.
    int32_t type = kPlainClick;
    if (clickCount == 2) {
        type = kDoubleClick;
    } else if (modifiers & Qt::ControlModifier) {
        type = kSentenceClick;
    } else if (clickCount >= 3) {
        type = g_lumovexConfig.bytes[10] ? kLineClick : kSentenceClick;
    } else if (modifiers & Qt::ShiftModifier) {
        type = kExtendClick;
    } else if (initialClick_) {
        type = kActivatingClick;
    } else if (tableHover_) {
        type = kColumnClick;
    } else if (!document_->isLocked()) {
        // Reached by a single unmodified click in an unlocked document. The locator is tied to
        // this view's pane before the point is located, and both kNoIndex and uint32_t(-2) as the
        // column leave the click plain.
        CpLocator locator = MakeLocator(lumovexDoc_, kNoCp);
        locator.pane = pane();
        LocatePointInDoc(&locator, kLocateForMouse, point.x(), point.y());
        if (locator.resizeColumn != kNoIndex && locator.resizeColumn != uint32_t(-2)) {
            type = kColumnResize;
        }
    }
    // Set before startSelection, so code called from there already finds selectionInProgress()
    // true.
    selectionType_ = type;
    mouseIsDown_ = true;
    InstallAutoScrollHook();
    document_->startSelection(point, this, type, modifiers);
    tableHover_ = false;
    initialClick_ = false;
    // Checked after the call: if the document has gone or twoFlags[1] is clear, no drag follows,
    // and the type and the blink block are undone at once. mouseIsDown_ stays set, so the release
    // still reaches mouseUp, which then finds type 0.
    if (!lumovexDoc_ || !lumovexDoc_->twoFlags[1]) {
        selectionType_ = 0;
        if (canBlockBlink_ && viewService_) {
            viewService_->setBlockBlink(false);
        }
    }
}

void LXDraftView::mousePressEvent(QMouseEvent* event) {
    mouseDown(event, clickCountOf(event, false));
}

// Qt sends this in place of the second press, so the press handler does not run for it as well.
void LXDraftView::mouseDoubleClickEvent(QMouseEvent* event) {
    mouseDown(event, clickCountOf(event, true));
}

void LXDraftView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!document_) {
        return;
    }
    // While the left button is down the cursor is left alone, and a type of 0 means that the press
    // started no drag.
    if (event->buttons() & Qt::LeftButton) {
        // Qt sends no leave event while the button holds the mouse: a point
        // outside the view is located (and scrolled toward) as it is.
        if (selectionType_ != 0) {
            document_->continueSelection(boundsPoint(event->position()));
        }
        return;
    }
    mouseMoved(event->position());
}

void LXDraftView::mouseMoved(const QPointF& position) {
    tableHoverTimer_.stop();
    tableHover_ = false;
    if (!lumovexDoc_ || KLToolbarEditView::isCustomizingOver(this)) {
        return;
    }
    // An empty answer keeps the present cursor. document_ needs no test, because lumovexDoc_ is
    // set just when there is a document.
    if (const std::optional<Qt::CursorShape> shape =
            document_->setCursor(boundsPoint(position), this, nullptr)) {
        setCursor(*shape);
    }
}

void LXDraftView::mouseUp() {
    if (!document_) {
        selectionType_ = 0;
        return;
    }
    // Done ahead of the type test, so it also happens after a click that started no drag.
    if (document_->changeLockCount() != 0) {
        document_->documentDidChange();
    }
    if (selectionType_ == 0) {
        return;
    }
    if (canBlockBlink_ && viewService_) {
        viewService_->setBlockBlink(false);
    }
    if (doesStatusMessage_ && viewService_) {
        viewService_->setStatusMessage(QString(), false, true);
    }
    // Cleared before endSelection, so that selectionInProgress() is false for code called from it.
    selectionType_ = 0;
    document_->endSelection();
}

void LXDraftView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release without a press of ours (the press went elsewhere) is ignored.
    if (event->button() != Qt::LeftButton || !mouseIsDown_) {
        return;
    }
    mouseIsDown_ = false;
    mouseUp();
}

void LXDraftView::leaveEvent(QEvent* event) {
    tableHoverTimer_.stop();
    tableHover_ = false;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void LXDraftView::wheelEvent(QWheelEvent* event) {
    if (LXDraftScrollView* scroll = draftScrollView()) {
        scroll->scrollWheel(event);
        // Accepting keeps Qt from handing the same event to the parent, whose own wheelEvent would
        // receive it a second time.
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

// QWidget's handler ignores the event, so the request for a menu passes to the parent.
void LXDraftView::contextMenuEvent(QContextMenuEvent* event) {
    QWidget::contextMenuEvent(event);
}

// QWidget's focus handlers request a repaint, here and in focusOutEvent; without these calls a
// focus change would not redraw the view.
void LXDraftView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
}

void LXDraftView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
}
