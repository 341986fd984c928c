#pragma once

#include "shell/controls/completion_delegate.h"
#include "shell/controls/field_editor_view_delegate.h"

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCompleter;
class QStringListModel;

// How a completion was chosen, numbered as the platform's text movements.
enum class KLTextMovement : int {
    Other = 0,
    Return = 16,
    Tab = 17,
    Backtab = 18,
    Left = 19,
    Right = 20,
    Up = 21,
    Down = 22,
    Cancel = 23,
};

// A line editor with type-ahead completion, lent by a window to whichever
// field or table cell is being edited (it also serves as a plain item editor).
// After typing, the owner calls typeAhead() to append and select the rest of a
// proposal, so that further typing replaces it; any other editing, moving or
// selecting command stops completion until the next typing. Return, keypad
// Enter, Tab, Home, End, Page Up and Page Down go to the view delegate when
// there is one.
class KLCompletionFieldEditor : public QLineEdit {
  public:
    explicit KLCompletionFieldEditor(QWidget* parent = nullptr);
    ~KLCompletionFieldEditor() override;

    // One editor per window, made on first request and owned by the table;
    // it goes when the window does or when released.
    static KLCompletionFieldEditor* completionFieldEditorForWindow(QWidget* window);
    static void releaseCompletionFieldEditorForWindow(QWidget* window);

    // Neither delegate is owned.
    KLFieldEditorViewDelegate* viewDelegate() const { return viewDelegate_; }
    void setViewDelegate(KLFieldEditorViewDelegate* viewDelegate) { viewDelegate_ = viewDelegate; }
    KLCompletionDelegate* delegate() const { return delegate_; }
    void setDelegate(KLCompletionDelegate* delegate) { delegate_ = delegate; }

    bool allowCompletion() const { return allowCompletion_; }
    uint64_t handleKeyCount() const { return handleKeyCount_; }

    void stopCompletion();
    // Typed text: allows completion, then inserts.
    void insertText(const QString& text);
    // With the insertion point at the end after typing, appends and selects
    // the rest of the delegate's proposal for the last typed character.
    void typeAhead();
    // Offers the delegate's completions of the whole text in a pop-up.
    void complete();
    // The pop-up's list, once complete() has shown it.
    QCompleter* completionList() const { return completer_; }
    KLTextRange rangeForUserCompletion() const;
    void insertCompletion(const QString& completion, KLTextRange partialWordRange, KLTextMovement movement,
                          bool isFinal);

    // The tab commands go to the view delegate when there is one; without,
    // Tab and Shift+Tab move the focus and the third inserts a tab character.
    void insertTab();
    void insertBacktab();
    void insertTabIgnoringFieldEditor();
    // Only place the insertion point, at the start or after the end.
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();

    // The view delegate's menu when it offers one, else the editor's own
    // editing menu (deleted when closed).
    QMenu* menuForEvent(QContextMenuEvent& event);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    struct CompletionRound {
        int64_t start = 0;
        int64_t shownLength = 0;  // of what stands at start now
    };

    // Stops completion; the view delegate's command, else the editor's own.
    void tabCommand(void (KLFieldEditorViewDelegate::*command)(KLCompletionFieldEditor&),
                    const std::function<void()>& ownHandling);
    void handToViewDelegate(QKeyEvent* event);
    void interpretNavigationKey(QKeyEvent* event);
    void selectionDidChange();
    QMenu* editingMenu();
    QCompleter& completionPopup();

    KLFieldEditorViewDelegate* viewDelegate_ = nullptr;
    KLCompletionDelegate* delegate_ = nullptr;
    bool allowCompletion_ = false;
    uint64_t handleKeyCount_ = 0;
    // The Tab press that is moving the focus here, while it does.
    const QKeyEvent* tabFocusEvent_ = nullptr;
    KLTextRange lastSelection_;
    std::optional<CompletionRound> round_;
    std::optional<KLTextRange> poppedUpRange_;
    QCompleter* completer_ = nullptr;
    QStringListModel* completions_ = nullptr;
};
