#include "platform/clipboard/clipboard_contents.h"

#include <gtest/gtest.h>

namespace {

// A paste that got nothing says why in the words of what was read: the
// middle button's paste reads what was selected, not what was copied; a
// paste too large names the most that can be pasted.
TEST(ClipboardReading, AFailureNamesWhatWasReadFrom) {
    const struct {
        ClipboardOutcome outcome;
        QClipboard::Mode mode;
        QString failure;
        qsizetype limit = 0;
    } cases[] = {
        {ClipboardOutcome::NoAnswer, QClipboard::Clipboard,
         "The program that holds what was copied didn't answer in time. Copy it again, or close that "
         "program."},
        {ClipboardOutcome::NoAnswer, QClipboard::Selection,
         "The program that holds the selected text didn't answer in time. Select it again, or close that "
         "program."},
        {ClipboardOutcome::TooLarge, QClipboard::Clipboard, "The clipboard holds more than can be pasted."},
        {ClipboardOutcome::TooLarge, QClipboard::Selection, "The selected text is more than can be pasted."},
        {ClipboardOutcome::TooLarge, QClipboard::Clipboard,
         "The clipboard holds more than the 16 MB that can be pasted.", qsizetype(16) << 20},
        {ClipboardOutcome::TooLarge, QClipboard::Selection,
         "The selected text is more than the 1 GB that can be pasted.", qsizetype(1) << 30},
        {ClipboardOutcome::TooLarge, QClipboard::Clipboard,
         "The clipboard holds more than the 1.5 kB that can be pasted.", 1536},
        {ClipboardOutcome::NoAnswer, QClipboard::Clipboard,
         "The program that holds what was copied didn't answer in time. Copy it again, or close that "
         "program.",
         1024},
        {ClipboardOutcome::Read, QClipboard::Selection, QString()},
        {ClipboardOutcome::NotHeld, QClipboard::Clipboard, QString()},
    };
    for (const auto& c : cases) {
        ClipboardReading reading;
        reading.outcome = c.outcome;
        reading.mode = c.mode;
        reading.limit = c.limit;
        EXPECT_EQ(reading.failure().toStdString(), c.failure.toStdString())
            << int(c.outcome) << " " << int(c.mode);
    }
}

// What a text paste read from is told with what it read.
TEST(ClipboardReading, ATextReadingTellsWhatItWasReadFrom) {
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        EXPECT_EQ(clipboard_contents::readText(mode, 1024).mode, mode) << int(mode);
    }
}

}  // namespace
