#include "platform/clipboard/clipboard_contents.h"

#include "tests/support/test_environment.h"
#include "tests/support/x_test_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

namespace {

using namespace std::chrono_literals;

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
        // An owner that answered, only too slowly, is told apart from one
        // that didn't answer; and a paste the user stopped says so.
        {ClipboardOutcome::TooSlow, QClipboard::Clipboard,
         "The program that holds what was copied was too slow to hand it over. Copy less of it, or paste "
         "again when that program is less busy."},
        {ClipboardOutcome::TooSlow, QClipboard::Selection,
         "The program that holds the selected text was too slow to hand it over. Select less of it, or "
         "paste again when that program is less busy."},
        {ClipboardOutcome::Stopped, QClipboard::Clipboard,
         "The paste was stopped before the program that holds what was copied had handed it all over."},
        {ClipboardOutcome::Stopped, QClipboard::Selection,
         "The paste was stopped before the program that holds the selected text had handed it all over."},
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

constexpr char kOwnerCase[] = "PR_CLIPBOARD_OWNER_CASE";

// A paste from another program under X says how that program failed it: one
// that never answered didn't answer in time; one that answered every step,
// but brought only a trickle, was too slow. Each case runs this test again
// as a child on an X server of its own.
TEST(ClipboardReading, APasteToldHowTheOtherProgramFailedIt) {
    const struct {
        QStringList owner;
        ClipboardOutcome outcome;
        const char* failure;
    } cases[] = {
        {{"silent"}, ClipboardOutcome::NoAnswer, "didn't answer in time"},
        // 64 bytes each 10 ms: far less than 64 KiB in ten steps' bounds.
        {{"answer", "--parts", "64", "--delay", "10"},
         ClipboardOutcome::TooSlow,
         "was too slow to hand it over"},
    };
    if (qEnvironmentVariableIsSet(kOwnerCase)) {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const auto& c = cases[qEnvironmentVariableIntValue(kOwnerCase)];
        clipboard_contents::setAnswerBound(300ms);
        const ClipboardReading reading = clipboard_contents::readText(QClipboard::Clipboard, 16 << 20);
        EXPECT_EQ(reading.outcome, c.outcome);
        EXPECT_TRUE(reading.failure().contains(QLatin1String(c.failure))) << reading.failure().toStdString();
        return;
    }
    if (!testing_support::XTestDisplay::serverInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testing_support::XTestDisplay display;
    QString failure;
    ASSERT_TRUE(display.start(&failure)) << failure.toStdString();
    const QString text = QDir(testing_support::TestHome()).filePath("text");
    QFile out(text);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(128 << 10, 'x'));
    out.close();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].failure);
        testing_support::SelectionOwner owner;
        ASSERT_TRUE(owner.start(display.name(), "CLIPBOARD",
                                cases[i].owner + QStringList{"UTF8_STRING=" + text}, &failure))
            << failure.toStdString();
        QByteArray output;
        EXPECT_TRUE(testing_support::PassesOnDisplay(display.name(),
                                                     "ClipboardReading.APasteToldHowTheOtherProgramFailedIt",
                                                     {{kOwnerCase, QString::number(i)}}, &output))
            << output.toStdString();
    }
}

}  // namespace
