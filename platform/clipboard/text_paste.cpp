/*
 * Takes over pasting in text widgets, so that the wait for another program is bounded and a text
 * goes into a field whole or not at all. An event filter on the application catches the paste key,
 * the middle button and the context menu before the widget does. pasteInto() reads the text,
 * checks that the field can take it, and then either inserts it or beeps and passes the reason to
 * the reporter. Reading runs the event loop, so the widget can go between these steps.
 */
#include "platform/clipboard/text_paste.h"

#include "platform/base/system_beep.h"
#include "platform/base/text_length.h"
#include "platform/clipboard/clipboard_contents.h"
#include "platform/clipboard/text_editing_menu.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTextEdit>
#include <QValidator>

namespace text_paste {

namespace {

// More than any field or text view of the program takes.
constexpr qsizetype kMaximumTextBytes = qsizetype(16) << 20;

// Empty until setFailureReporter() is called, which pasteInto() tests for before it calls the
// reporter.
FailureReporter& Reporter() {
    static FailureReporter* reporter = new FailureReporter;
    return *reporter;
}

// True only for the three kinds of text widget below, so it also tells pastesKey() that its cast
// to QWidget holds. An object with kPastesItselfProperty set is left to its own paste.
bool IsEditable(const QObject* object) {
    if (object->property(kPastesItselfProperty).toBool()) {
        return false;
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(object)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(object)) {
        return !text->isReadOnly();
    }
    const auto* plain = qobject_cast<const QPlainTextEdit*>(object);
    return plain && !plain->isReadOnly();
}

// The field of an editable spin box: its paste key and its menu reach the
// field through the spin box, past the application's event filters.
QLineEdit* SpinBoxField(QObject* object) {
    auto* box = qobject_cast<QAbstractSpinBox*>(object);
    if (!box || box->isReadOnly() || box->property(kPastesItselfProperty).toBool()) {
        return nullptr;
    }
    // Null when the box has no line edit as a direct child; callers then let the event go on.
    return box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// A spin box's values, as it writes them.
QString RangeOf(const QAbstractSpinBox& box) {
    QLocale locale = box.locale();
    // The range is to look as it does in the box: without group separators a maximum of 1000 is
    // written "1000", not "1,000".
    if (!box.isGroupSeparatorShown()) {
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    }
    QString least;
    QString most;
    QString prefix;
    QString suffix;
    if (const auto* whole = qobject_cast<const QSpinBox*>(&box)) {
        least = locale.toString(whole->minimum());
        most = locale.toString(whole->maximum());
        prefix = whole->prefix();
        suffix = whole->suffix();
    } else if (const auto* real = qobject_cast<const QDoubleSpinBox*>(&box)) {
        least = locale.toString(real->minimum(), 'f', real->decimals());
        most = locale.toString(real->maximum(), 'f', real->decimals());
        prefix = real->prefix();
        suffix = real->suffix();
    } else {
        return {};
    }
    // Both ends go in by one arg() call, so a percent sign in a suffix is not taken for a
    // placeholder: 0 to 100 with the suffix "%" gives "a value from 0% to 100%".
    return QStringLiteral("a value from %1 to %2").arg(prefix + least + suffix, prefix + most + suffix);
}

// What a field with a validator takes, in words.
QString WhatItTakes(const QLineEdit& line) {
    // The field's own wording comes first; without it, only a field inside a spin box can be
    // described, by the range of the box.
    const QString told = line.property(kTakesProperty).toString();
    if (!told.isEmpty()) {
        return told;
    }
    const auto* box = qobject_cast<const QAbstractSpinBox*>(line.parentWidget());
    return box ? RangeOf(*box) : QString();
}

// Why the text can't go into the widget whole: a field takes no more than
// its longest text, and would cut the rest without a word; its validator
// would drop a text it can't take, or take only a part of it.
QString RefusalReason(const QWidget* widget, const QString& text) {
    const auto* line = qobject_cast<const QLineEdit*>(widget);
    if (!line) {
        return {};
    }
    const QString selected = line->selectedText();
    // The selection will be replaced, so only the rest counts. With 8 units in the field, 3 of
    // them selected, and a longest text of 10, 5 are kept; pasting 6 would make 11 and is refused
    // as more than the 5 the field holds.
    const qsizetype kept = line->text().size() - selected.size();
    if (kept + text.size() > line->maxLength()) {
        return QStringLiteral("The text has %1, more than the %2 this field holds.")
            .arg(LengthPhrase(text), QLocale().toString(qlonglong(line->maxLength() - kept)));
    }
    const QValidator* validator = line->validator();
    if (!validator) {
        return {};
    }
    // Builds the text as it would be after the paste, for the validator to judge: "5" pasted into
    // "12" with the cursor at 1 gives "152" and position 2. Without a selection nothing is
    // replaced, as its size is 0.
    const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    QString result = line->text().replace(start, selected.size(), text);
    int position = start + int(text.size());
    // An Intermediate text passes too, since the user may still complete it.
    if (validator->validate(result, position) != QValidator::Invalid) {
        return {};
    }
    const QString takes = WhatItTakes(*line);
    return takes.isEmpty() ? QStringLiteral("This field can't take that text.")
                           : QStringLiteral("This field takes %1.").arg(takes);
}

void Insert(QWidget* widget, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // An empty clipboard still replaces the selection, as the field's own
        // paste does.
        if (!text.isEmpty() || line->hasSelectedText()) {
            line->insert(text);
        }
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        // Markup in the text goes in as written, not as formatting.
        rich->insertPlainText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->insertPlainText(text);
    }
}

// Takes the paste of every editable text widget before the widget's own.
class PasteKeys : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
                    return pastesKey(watched);
                }
                break;
            case QEvent::MouseButtonRelease:
                return pastesSelection(watched, *static_cast<QMouseEvent*>(event));
            case QEvent::ContextMenu:
                return showsMenu(watched, *static_cast<QContextMenuEvent*>(event));
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static bool pastesKey(QObject* watched) {
        if (IsEditable(watched)) {
            // True is returned even when the paste fails; otherwise the widget's own paste would
            // follow the refusal.
            pasteInto(static_cast<QWidget*>(watched));
            return true;
        }
        if (QLineEdit* field = SpinBoxField(watched)) {
            pasteInto(field);
            return true;
        }
        return false;
    }

    // The middle button pastes the primary selection into a field.
    static bool pastesSelection(QObject* watched, const QMouseEvent& click) {
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (!line || click.button() != Qt::MiddleButton || !IsEditable(line) ||
            !QGuiApplication::clipboard()->supportsSelection()) {
            return false;
        }
        // This must come before the paste, which would replace the selection: now the text goes in
        // at the cursor, and the length check counts all of the field's text as kept.
        line->deselect();
        pasteInto(line, QClipboard::Selection);
        return true;
    }

    static bool showsMenu(QObject* watched, const QContextMenuEvent& request) {
        if (QLineEdit* field = SpinBoxField(watched)) {
            auto* box = static_cast<QAbstractSpinBox*>(watched);
            // A box with another policy deals with its menu elsewhere, so the event is left alone.
            if (box->contextMenuPolicy() != Qt::DefaultContextMenu) {
                return false;
            }
            NewSpinBoxEditingMenu(box, field)->popup(request.globalPos());
            return true;
        }
        auto* line = qobject_cast<QLineEdit*>(watched);
        // Read-only is not tested: such a field gets this menu too, with the items that change its
        // text disabled.
        if (!line || line->property(kPastesItselfProperty).toBool() ||
            line->contextMenuPolicy() != Qt::DefaultContextMenu) {
            return false;
        }
        NewTextEditingMenu(line)->popup(request.globalPos());
        return true;
    }
};

}  // namespace

void install() {
    // A second call adds nothing. A call before the application object exists does nothing either,
    // and a later one can still install the filter.
    static PasteKeys* keys = nullptr;
    if (!keys && QCoreApplication::instance()) {
        keys = new PasteKeys;
        QCoreApplication::instance()->installEventFilter(keys);
    }
}

bool pasteInto(QWidget* widget, QClipboard::Mode mode) {
    QPointer<QWidget> guarded(widget);
    // The read runs the event loop: the widget may go meanwhile.
    const ClipboardReading reading = clipboard_contents::readText(mode, kMaximumTextBytes);
    QString failure = reading.failure();
    // The text is checked only when the read told no failure. NotHeld tells none, so it goes on as
    // an empty text.
    if (failure.isNull() && guarded) {
        failure = RefusalReason(guarded, reading.text);
    }
    if (!failure.isNull()) {
        SystemBeep();
        if (Reporter()) {
            // The widget is null here if it went during the read, so a reporter has to expect
            // that.
            Reporter()(guarded, failure);
        }
        return false;
    }
    if (guarded) {
        Insert(guarded, reading.text);
    }
    // True means that no failure was told, not that text went in: the widget may have gone, or the
    // clipboard may have held no text.
    return true;
}

bool mayHoldText() {
    // Only a sure No gives false; with Unknown the paste may be tried and finds out.
    return clipboard_contents::offers(QString::fromLatin1(clipboard_contents::kTextFormat)) !=
           ClipboardOffer::No;
}

// An empty reporter leaves the beep as the only sign of a failure.
void setFailureReporter(FailureReporter reporter) {
    Reporter() = std::move(reporter);
}

}  // namespace text_paste
