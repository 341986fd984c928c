/*
 * Lets the edit commands act on a line edit or a rich or plain text view through one responder per
 * widget. TextEditResponderFor makes the responder on the first request and finds it again through
 * a property of the widget. respondsToAction says whether the widget takes a command,
 * validateAction whether it can run now, and performAction runs it. The state is read from the
 * widget at each question, so nothing here has to follow its changes.
 */
#include "platform/keys/text_edit_responder.h"

#include "platform/clipboard/text_paste.h"
#include "platform/keys/action_dispatch.h"
#include "platform/keys/edit_commands.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// The few operations the commands need, over the three kinds of text widget.
struct TextState {
    // These defaults stand for a widget of none of the three kinds: nothing to copy, undo or
    // change.
    bool readOnly = true;
    bool hasSelection = false;
    bool undoAvailable = false;
    bool redoAvailable = false;
};

TextState StateOf(QWidget* widget) {
    TextState state;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        state = {line->isReadOnly(), line->hasSelectedText(), line->isUndoAvailable(),
                 line->isRedoAvailable()};
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        state = {text->isReadOnly(), text->textCursor().hasSelection(), text->document()->isUndoAvailable(),
                 text->document()->isRedoAvailable()};
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        state = {plain->isReadOnly(), plain->textCursor().hasSelection(),
                 plain->document()->isUndoAvailable(), plain->document()->isRedoAvailable()};
    }
    return state;
}

bool Is(const QString& action, const char* name) {
    return action == QLatin1String(name);
}

bool IsTextWidget(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

void DeleteSelection(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // del() without a selection would delete the character to the right of the cursor;
        // validateAction offers the command only with a selection.
        line->del();
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        text->textCursor().removeSelectedText();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->textCursor().removeSelectedText();
    }
}

class TextEditResponder : public QObject, public KLActionResponder {
  public:
    explicit TextEditResponder(QWidget* widget) : QObject(widget), widget_(widget) {}
    // Runs while the widget deletes its children, when its text part is already gone, so widget_
    // must not be used here.
    ~TextEditResponder() override { action_dispatch::removeResponder(this); }

    bool respondsToAction(const QString& action) const override {
        if (Is(action, edit_command::kUndo)) {
            return StateOf(widget_).undoAvailable;
        }
        if (Is(action, edit_command::kRedo)) {
            return StateOf(widget_).redoAvailable;
        }
        // Claimed even when they can't run now: cut in a read-only field stays with this
        // responder, and validateAction turns it down.
        return Is(action, edit_command::kCut) || Is(action, edit_command::kCopy) ||
               Is(action, edit_command::kPaste) || Is(action, edit_command::kDelete) ||
               Is(action, edit_command::kSelectAll);
    }

    // A command added to respondsToAction needs a branch here unless its name is also a slot of
    // all three widgets.
    void performAction(const QString& action, QAction*) override {
        if (Is(action, edit_command::kDelete)) {
            DeleteSelection(widget_);
        } else if (Is(action, edit_command::kPaste)) {
            text_paste::pasteInto(widget_);
        } else {
            // The three widgets have these as slots of the same names.
            QMetaObject::invokeMethod(widget_, action.toLatin1().constData());
        }
    }

    bool validateAction(const QString& action, QAction*) override {
        const TextState state = StateOf(widget_);
        if (Is(action, edit_command::kCopy)) {
            return state.hasSelection;
        }
        if (Is(action, edit_command::kCut) || Is(action, edit_command::kDelete)) {
            return state.hasSelection && !state.readOnly;
        }
        if (Is(action, edit_command::kPaste)) {
            return !state.readOnly && text_paste::mayHoldText();
        }
        if (Is(action, edit_command::kUndo) || Is(action, edit_command::kRedo)) {
            // respondsToAction has already asked for an undo or redo step, so the read-only state
            // is what is left to test.
            return !state.readOnly;
        }
        return true;
    }

  private:
    QWidget* widget_;
};

}  // namespace

KLActionResponder* TextEditResponderFor(QWidget* widget) {
    if (!IsTextWidget(widget)) {
        return nullptr;
    }
    // The responder is a child of the widget and goes with it.
    constexpr char kResponderProperty[] = "kl.textEditResponder";
    // The void pointer was made from a TextEditResponder and must be cast back to that type, as
    // the KLActionResponder base may lie at another address.
    if (auto* responder =
            static_cast<TextEditResponder*>(widget->property(kResponderProperty).value<void*>())) {
        return responder;
    }
    auto* responder = new TextEditResponder(widget);
    widget->setProperty(kResponderProperty, QVariant::fromValue<void*>(responder));
    return responder;
}
