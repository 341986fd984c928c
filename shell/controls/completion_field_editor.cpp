/*
 * Implements a line editor that a window lends out, together with the table that finds it again by
 * window. Keys, input-method text, pastes, drops and focus changes first set or clear one flag,
 * allowCompletion_, and only then reach the base class, so code reacting to the text change sees
 * the right state. While the flag is set, proposals from the delegate are either appended to the
 * typing or shown in a pop-up whose choices replace the text. Navigation keys and selection
 * changes are passed to the view delegate, with a counter marking that a key is being handled.
 */
#include "shell/controls/completion_field_editor.h"

#include "platform/clipboard/text_editing_menu.h"
#include "platform/clipboard/text_paste.h"
#include "platform/keys/key_codes.h"
#include "shell/controls/popover_base_vc.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStringListModel>

#include <array>
#include <functional>
#include <memory>

namespace {

// The QPointer turns null by itself when the editor is destroyed along with a parent widget, so an
// entry can outlive its editor. The connection is kept so that releasing the editor early also
// removes the window's destroyed handler.
struct EditorEntry {
    QPointer<KLCompletionFieldEditor> editor;
    QMetaObject::Connection windowGone;
};

// Keyed by the window's address; the window itself is not kept alive.
QHash<const QObject*, EditorEntry>& FieldEditors() {
    // The table is never freed, so windows destroyed late in program exit can still look
    // themselves up in it.
    static auto* editors = new QHash<const QObject*, EditorEntry>;
    return *editors;
}

// Does nothing for a window without an entry, so releasing twice is harmless. Removing the entry
// also matters because a later window may get the same address and would otherwise find the old
// editor.
void ForgetWindow(const QObject* window) {
    const auto found = FieldEditors().find(window);
    if (found == FieldEditors().end()) {
        return;
    }
    QObject::disconnect(found->windowGone);
    // Deleting null has no effect, which covers an editor that has already gone with its parent.
    delete found->editor.data();
    FieldEditors().erase(found);
}

// The editing, moving and selecting commands that end a completion, as the
// desktop's key bindings name them.
constexpr std::array kStoppingCommands = {
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::SelectAll,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
};

// The switch catches these keys whatever the modifiers, even where no binding matches. The table
// then catches commands on other keys, such as Select All. Copy is in neither, so copying leaves
// completion allowed.
bool IsStoppingCommand(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            break;
    }
    return std::any_of(kStoppingCommands.begin(), kStoppingCommands.end(),
                       [&](QKeySequence::StandardKey command) { return event->matches(command); });
}

// Typing as the line editor takes it: printable text without Command or
// Control held.
bool InsertsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        return false;
    }
    // Backspace and similar keys can carry a control character as their text, which fails this
    // test. A character outside the basic plane starts with a surrogate, which isPrint() on a
    // single unit can't judge, so it is accepted separately.
    return text.at(0).isPrint() || text.at(0).isSurrogate();
}

// A code point written as a surrogate pair takes two UTF-16 units.
int64_t LengthOfLastCodePoint(const QString& text) {
    const qsizetype n = text.size();
    return n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate() ? 2 : 1;
}

}  // namespace

KLCompletionFieldEditor::KLCompletionFieldEditor(QWidget* parent) : QLineEdit(parent) {
    // Its paste ends a completion first.
    setProperty(text_paste::kPastesItselfProperty, true);
    // Both signals are needed: moving a bare insertion point changes no selection, and one action
    // may raise both. selectionDidChange() drops the repeats.
    connect(this, &QLineEdit::selectionChanged, this, [this] { selectionDidChange(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { selectionDidChange(); });
}

KLCompletionFieldEditor::~KLCompletionFieldEditor() = default;

KLCompletionFieldEditor* KLCompletionFieldEditor::completionFieldEditorForWindow(QWidget* window) {
    if (!window) {
        return nullptr;
    }
    const auto found = FieldEditors().constFind(window);
    if (found != FieldEditors().constEnd() && found->editor) {
        return found->editor;
    }
    ForgetWindow(window);  // its editor went with the view it was lent to
    auto* editor = new KLCompletionFieldEditor;
    editor->setFrame(false);
    // The handler runs while the window is being destroyed, so it uses the pointer only as a key.
    // The new editor has no parent yet; until the caller gives it one, the table entry alone keeps
    // track of it.
    EditorEntry entry{editor,
                      QObject::connect(window, &QObject::destroyed, [window] { ForgetWindow(window); })};
    FieldEditors().insert(window, entry);
    return editor;
}

void KLCompletionFieldEditor::releaseCompletionFieldEditorForWindow(QWidget* window) {
    ForgetWindow(window);
}

// Completion

void KLCompletionFieldEditor::stopCompletion() {
    allowCompletion_ = false;
}

void KLCompletionFieldEditor::insertText(const QString& text) {
    // Set before insert(), whose text signals may lead the owner straight to typeAhead().
    allowCompletion_ = true;
    insert(text);
}

void KLCompletionFieldEditor::typeAhead() {
    if (!delegate_ || !allowCompletion_) {
        return;
    }
    const QString typed = text();
    const int64_t length = typed.size();
    // With the insertion point inside the text or a selection present, an appended rest would not
    // continue what was typed.
    if (length == 0 || hasSelectedText() || cursorPosition() != length) {
        return;
    }
    const int64_t lastLength = LengthOfLastCodePoint(typed);
    int64_t chosen = 0;
    // Only the last character is offered for completion. For "1, b" the range is {3, 1}; if the
    // proposal is "bold", "old" is inserted at 4 and positions 4 to 6 are selected.
    const QStringList proposals =
        delegate_->completions(*this, {}, {length - lastLength, lastLength}, &chosen);
    if (proposals.isEmpty()) {
        return;
    }
    // An index outside the list falls back to the first proposal, which exists because the list is
    // not empty.
    if (chosen < 0 || chosen >= proposals.size()) {
        chosen = 0;
    }
    // Only a proposal that goes on from the typed character is appended.
    const QString& proposal = proposals[chosen];
    // The comparison ignores case and the typed character stays as it is, so "B" with the proposal
    // "bold" becomes "Bold". A proposal no longer than the typed character has nothing to add.
    if (proposal.size() <= lastLength || !proposal.startsWith(typed.right(lastLength), Qt::CaseInsensitive)) {
        return;
    }
    const QString rest = proposal.mid(lastLength);
    insert(rest);
    setSelection(static_cast<int>(length), static_cast<int>(rest.size()));
}

KLTextRange KLCompletionFieldEditor::rangeForUserCompletion() const {
    return {0, text().size()};
}

QCompleter& KLCompletionFieldEditor::completionPopup() {
    if (!completer_) {
        completions_ = new QStringListModel(this);
        completer_ = new QCompleter(completions_, this);
        // The delegate has already picked the proposals, so the completer must not filter them
        // again by prefix. It is attached with setWidget() rather than the line edit's
        // setCompleter(), which would start completing on its own during typing.
        completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer_->setWidget(this);
        connect(completer_, qOverload<const QString&>(&QCompleter::highlighted), this,
                [this](const QString& text) {
                    if (poppedUpRange_) {
                        // Highlighting only previews: the text changes, but the round stays open
                        // for the next highlighted entry.
                        insertCompletion(text, *poppedUpRange_, KLTextMovement::Other, false);
                    }
                });
        connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
                [this](const QString& text) {
                    if (poppedUpRange_) {
                        insertCompletion(text, *poppedUpRange_, KLTextMovement::Return, true);
                    }
                });
    }
    return *completer_;
}

void KLCompletionFieldEditor::complete() {
    if (!allowCompletion_ || !delegate_) {
        return;
    }
    const KLTextRange range = rangeForUserCompletion();
    int64_t chosen = 0;
    const QStringList proposals = delegate_->completions(*this, {}, range, &chosen);
    if (proposals.isEmpty()) {
        return;
    }
    // Set before the pop-up is shown, because both signal handlers ignore a choice without a
    // range. Clearing round_ makes the first preview replace the original text, not the length
    // left by an earlier pop-up.
    poppedUpRange_ = range;
    round_.reset();
    QCompleter& popup = completionPopup();
    completions_->setStringList(proposals);
    popup.complete();
    if (chosen >= 0 && chosen < proposals.size()) {
        popup.popup()->setCurrentIndex(completions_->index(static_cast<int>(chosen)));
    }
}

// Puts a proposal in place of the partial word or of the previous preview. With "ab" and range {0,
// 2}, previewing "abcd" replaces 2 characters, records length 4 and selects "cd". Previewing "abx"
// next replaces all 4 and selects "x". Making "abx" final leaves the insertion point at 3 with
// nothing selected. A Right movement leaves the text untouched.
void KLCompletionFieldEditor::insertCompletion(const QString& completion, KLTextRange partialWordRange,
                                               KLTextMovement movement, bool isFinal) {
    if (movement == KLTextMovement::Right) {
        return;
    }
    const bool final = isFinal || movement == KLTextMovement::Return || movement == KLTextMovement::Tab ||
                       movement == KLTextMovement::Backtab;
    const int64_t start = partialWordRange.location;
    // A proposal shown earlier in this round stands where the partial word was.
    const int64_t replaced = round_ && round_->start == start ? round_->shownLength : partialWordRange.length;
    // insert() replaces whatever is selected, so the old text is selected first; with nothing to
    // replace, placing the insertion point is enough.
    if (replaced > 0) {
        setSelection(static_cast<int>(start), static_cast<int>(replaced));
    } else {
        setCursorPosition(static_cast<int>(start));
    }
    insert(completion);
    if (final) {
        // Ends the round and forgets the range, so further signals from the pop-up change nothing
        // until complete() runs again.
        round_.reset();
        poppedUpRange_.reset();
        setCursorPosition(static_cast<int>(start + completion.size()));
        return;
    }
    round_ = CompletionRound{start, completion.size()};
    // The selection covers only what goes beyond the partial word; a proposal of the same length
    // or shorter is left unselected.
    if (completion.size() > partialWordRange.length) {
        setSelection(static_cast<int>(start + partialWordRange.length),
                     static_cast<int>(completion.size() - partialWordRange.length));
    }
}

// Commands

void KLCompletionFieldEditor::tabCommand(void (KLFieldEditorViewDelegate::*command)(KLCompletionFieldEditor&),
                                         const std::function<void()>& ownHandling) {
    // Stopped before either path, since both may move the focus or change the text.
    stopCompletion();
    if (viewDelegate_) {
        (viewDelegate_->*command)(*this);
    } else {
        ownHandling();
    }
}

void KLCompletionFieldEditor::insertTab() {
    tabCommand(&KLFieldEditorViewDelegate::insertTab, [this] { focusNextChild(); });
}

void KLCompletionFieldEditor::insertBacktab() {
    tabCommand(&KLFieldEditorViewDelegate::insertBacktab, [this] { focusPreviousChild(); });
}

void KLCompletionFieldEditor::insertTabIgnoringFieldEditor() {
    tabCommand(&KLFieldEditorViewDelegate::insertTabIgnoringFieldEditor,
               [this] { insert(QStringLiteral("\t")); });
}

void KLCompletionFieldEditor::scrollToBeginningOfDocument() {
    stopCompletion();
    setCursorPosition(0);
}

void KLCompletionFieldEditor::scrollToEndOfDocument() {
    stopCompletion();
    setCursorPosition(static_cast<int>(text().size()));
}

// Keys

// Tab and Shift+Tab would otherwise move the focus before keyPressEvent.
bool KLCompletionFieldEditor::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void KLCompletionFieldEditor::keyPressEvent(QKeyEvent* event) {
    // Popovers close on any key press that arrives here, even one that is then ignored.
    KLPopoverBaseVC::closePopovers();
    if (!window() || window()->focusWidget() != this) {
        event->ignore();  // on to the parent, untouched
        return;
    }
    switch (KeyCodeOfEvent(*event)) {
        case key_code::kReturn:
        case key_code::kTab:
        case key_code::kKeypadEnter:
        case key_code::kHome:
        case key_code::kPageUp:
        case key_code::kEnd:
        case key_code::kPageDown:
            handToViewDelegate(event);
            return;
        case key_code::kEscape:
        case key_code::kKeypadClear:
            // Cancelling and clearing belong to the view or dialog around.
            event->ignore();
            return;
        default:
            break;
    }
    // Handled before the base class, which would otherwise paste by itself. In a read-only editor
    // the shortcut falls through to the base class, with completion stopped on the way.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        stopCompletion();
        text_paste::pasteInto(this);
        return;
    }
    if (InsertsText(event)) {
        allowCompletion_ = true;
    } else if (IsStoppingCommand(event)) {
        stopCompletion();
    }
    QLineEdit::keyPressEvent(event);
}

// The count is above zero while the key is being handled, which keeps selectionDidChange() from
// sending a Tab of its own for focus moves made meanwhile. A counter rather than a flag lets calls
// nest.
void KLCompletionFieldEditor::handToViewDelegate(QKeyEvent* event) {
    ++handleKeyCount_;
    if (viewDelegate_) {
        // Accepted before the call, so that whatever the delegate then sets on the event stands.
        event->accept();
        viewDelegate_->keyDown(*event);
    } else {
        interpretNavigationKey(event);
    }
    --handleKeyCount_;
}

// The navigation keys as the editor itself takes them.
void KLCompletionFieldEditor::interpretNavigationKey(QKeyEvent* event) {
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Backtab:
            insertBacktab();
            return;
        case Qt::Key_Tab:
            event->modifiers() & Qt::AltModifier ? insertTabIgnoringFieldEditor() : insertTab();
            return;
        case Qt::Key_Home:
        case Qt::Key_PageUp:
        case Qt::Key_End:
        case Qt::Key_PageDown: {
            const bool towardsStart = event->key() == Qt::Key_Home || event->key() == Qt::Key_PageUp;
            // With Shift, all four keys extend the selection to the start or end of the line,
            // paging keys included; without it, only Home and End act here.
            if (extend) {
                stopCompletion();
                towardsStart ? home(true) : end(true);
            } else if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
                event->ignore();  // paging is the enclosing view's
            } else {
                towardsStart ? scrollToBeginningOfDocument() : scrollToEndOfDocument();
            }
            return;
        }
        default:
            QLineEdit::keyPressEvent(event);  // Return and Enter end the editing
    }
}

void KLCompletionFieldEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text counts as typing; an unfinished composition leaves the flag as it was.
    if (!event->commitString().isEmpty()) {
        allowCompletion_ = true;
    }
    QLineEdit::inputMethodEvent(event);
}

// Focus

void KLCompletionFieldEditor::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Returning from a pop-up or another window continues the same editing, so completion is not
    // stopped and no Tab is reported.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusInEvent(event);  // still the window's editor
        return;
    }
    stopCompletion();
    const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    const QKeyEvent tab(QEvent::KeyPress, reason == Qt::BacktabFocusReason ? Qt::Key_Backtab : Qt::Key_Tab,
                        reason == Qt::BacktabFocusReason ? Qt::ShiftModifier : Qt::NoModifier);
    // The base class selects the text on a Tab focus, which calls selectionDidChange() while this
    // pointer is set. It points at a local event, so it must be cleared before returning.
    tabFocusEvent_ = tabbed ? &tab : nullptr;
    QLineEdit::focusInEvent(event);
    tabFocusEvent_ = nullptr;
}

void KLCompletionFieldEditor::focusOutEvent(QFocusEvent* event) {
    // When a pop-up opens or the window loses activation, the window still names this editor as
    // its focus widget, so that does not count as resigning.
    const bool resigned = !window() || window()->focusWidget() != this;
    if (resigned) {
        stopCompletion();
    }
    QLineEdit::focusOutEvent(event);
    if (resigned && viewDelegate_ && viewDelegate_->hasFieldEditorResigned()) {
        // Told last, after the base class has finished, and nothing here touches the editor
        // afterwards.
        viewDelegate_->fieldEditorResigned(*this);
    }
}

void KLCompletionFieldEditor::selectionDidChange() {
    const KLTextRange selection = hasSelectedText() ? KLTextRange{selectionStart(), selectionLength()}
                                                    : KLTextRange{cursorPosition(), 0};
    if (selection == lastSelection_) {
        return;
    }
    lastSelection_ = selection;
    if (!viewDelegate_) {
        return;
    }
    if (viewDelegate_->hasTextViewDidChangeSelection()) {
        viewDelegate_->textViewDidChangeSelection(*this);
    }
    // Tabbing into the editor selects its text: the view hears that Tab once.
    if (handleKeyCount_ == 0 && tabFocusEvent_) {
        // Raised around the call so that a selection change made by the delegate does not send the
        // Tab again. The stored event is const, so the delegate gets a modifiable clone.
        ++handleKeyCount_;
        const std::unique_ptr<QKeyEvent> tab(tabFocusEvent_->clone());
        viewDelegate_->keyDown(*tab);
        --handleKeyCount_;
    }
}

// Menus, drops and the selection paste

QMenu* KLCompletionFieldEditor::menuForEvent(QContextMenuEvent& event) {
    KLPopoverBaseVC::closePopovers();
    if (viewDelegate_ && viewDelegate_->hasMenuForEvent()) {
        return viewDelegate_->menuForEvent(event);
    }
    return editingMenu();
}

void KLCompletionFieldEditor::contextMenuEvent(QContextMenuEvent* event) {
    // A delegate that offers menus may still return null, and then no menu appears.
    if (QMenu* menu = menuForEvent(*event)) {
        menu->popup(event->globalPos());
    }
}

// The usual editing commands; those that change the text or the selection
// end a completion.
QMenu* KLCompletionFieldEditor::editingMenu() {
    return NewTextEditingMenu(this, [this] { stopCompletion(); });
}

void KLCompletionFieldEditor::dropEvent(QDropEvent* event) {
    stopCompletion();
    QLineEdit::dropEvent(event);
}

void KLCompletionFieldEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        stopCompletion();
        // Clears the selection so that the paste has no selected text to replace.
        deselect();
        text_paste::pasteInto(this, QClipboard::Selection);  // the primary selection
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
