#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QString>

#include <chrono>

// Whether the clipboard holds a form, as far as is known without waiting for
// another program.
enum class ClipboardOffer { Yes, No, Unknown };

// What reading the clipboard came to.
enum class ClipboardOutcome {
    Read,
    NotHeld,   // nothing in that form
    NoAnswer,  // the program holding it did not answer in time
    TooSlow,   // it answered, but handed the contents over too slowly
    Stopped,   // the user stopped the wait, or the program's quit did
    TooLarge,  // more than the caller takes
};

struct ClipboardReading {
    ClipboardOutcome outcome = ClipboardOutcome::NotHeld;
    QByteArray data;  // of read()
    QString text;     // of readText()
    // What was read: the clipboard, or the X primary selection, which holds
    // what was selected rather than copied.
    QClipboard::Mode mode = QClipboard::Clipboard;
    // The most the read took, in bytes; told with TooLarge.
    qsizetype limit = 0;

    // Why nothing came, in the user's words; null after Read and NotHeld.
    QString failure() const;
};

// The clipboard (and the X primary selection) as the program reads it. What
// the program copied itself is at hand. Of what another program holds, the
// forms are asked once after each change the clipboard tells of (and after a
// change of owner found on the way), without waiting for the answer; the
// contents only when the user pastes, and for a short time: Qt's clipboard
// would wait through several timeouts of 5 s for a program that doesn't
// answer, with the whole program frozen. Where the windowing system is not
// X, Qt's clipboard answers throughout.
namespace clipboard_contents {

// The form of text, whatever the encoding the owner offers it in.
inline constexpr char kTextFormat[] = "text/plain";

// Never waits for another program: Unknown until the owner has told its forms.
ClipboardOffer offers(const QString& format);
// The contents in the form (a MIME type), waiting for another program at
// most the answer bound for each step of its answer and 30 s for the whole,
// with the event loop running and the user's input held back until then;
// Escape in a window of the program ends the wait once it shows the busy
// cursor.
ClipboardReading read(const QString& format, qsizetype maxBytes);
// The text, as read() waits for it; Selection is the X primary selection.
ClipboardReading readText(QClipboard::Mode mode, qsizetype maxBytes);
// How long another program may take over each step of its answer (1 s).
void setAnswerBound(std::chrono::milliseconds bound);

}  // namespace clipboard_contents
