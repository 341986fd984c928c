#pragma once

class KLCompletionFieldEditor;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;

// The view that owns an editing session (a table, say): it takes the keys
// that leave or move through it and hears of selection changes and of the
// editor giving up the focus. The optional operations are asked only when
// their has… query answers true.
class KLFieldEditorViewDelegate {
  public:
    virtual ~KLFieldEditorViewDelegate() = default;

    // Return, keypad Enter, Tab (Shift+Tab too), Home, End, Page Up and Page
    // Down while editing; the event arrives accepted.
    virtual void keyDown(QKeyEvent& event) = 0;

    // The tab commands, when something else than those keys asks for them.
    virtual void insertTab(KLCompletionFieldEditor& editor) {}
    virtual void insertBacktab(KLCompletionFieldEditor& editor) {}
    virtual void insertTabIgnoringFieldEditor(KLCompletionFieldEditor& editor) {}

    // The editor's context menu; stays the delegate's.
    virtual bool hasMenuForEvent() const { return false; }
    virtual QMenu* menuForEvent(QContextMenuEvent& event) { return nullptr; }

    virtual bool hasTextViewDidChangeSelection() const { return false; }
    virtual void textViewDidChangeSelection(KLCompletionFieldEditor& editor) {}

    // The focus has left the editor for good (not for a pop-up or another window).
    virtual bool hasFieldEditorResigned() const { return false; }
    virtual void fieldEditorResigned(KLCompletionFieldEditor& editor) {}
};
