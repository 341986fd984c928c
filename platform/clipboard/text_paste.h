#pragma once

#include <QClipboard>
#include <QString>

#include <functional>

class QWidget;

// Pasting text into the program's fields and text views without waiting long
// for the program that holds the clipboard (clipboard_contents): Qt's own
// paste waits through its timeouts for an owner that doesn't answer, and so
// does its fields' menu as it opens. Once installed, the paste keys of every
// editable text widget and spin box, the menu of a field or spin box and the
// middle button's paste of the X primary selection into a field go this way.
namespace text_paste {

// A widget that takes the paste key and offers its own menu (pasting with
// pasteInto) carries this property, true.
inline constexpr char kPastesItselfProperty[] = "kl.pastesItself";
// A field whose validator refuses some texts says what it takes in this
// property, for the refusal of a paste: "a check number of up to 19 digits".
// A spin box's field needs none: its range says it.
inline constexpr char kTakesProperty[] = "kl.takes";

// Once for the application.
void install();
// Pastes the text where the widget's own paste would; NO when nothing came in
// time or whole, or the field would cut it to its longest text or can't take
// it (its validator would drop or cut it), which is told with a beep and the
// reporter.
bool pasteInto(QWidget* widget, QClipboard::Mode mode = QClipboard::Clipboard);
// Whether the clipboard may hold text, for a menu's Paste; never waits.
bool mayHoldText();

// How a paste that got nothing is told besides the beep (an alert).
using FailureReporter = std::function<void(QWidget* widget, const QString& reason)>;
void setFailureReporter(FailureReporter reporter);

}  // namespace text_paste
