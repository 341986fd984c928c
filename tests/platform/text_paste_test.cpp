/*
 * Tests pasting into Qt's text widgets by the three ways a user can ask for it: the paste keys,
 * the widget's context menu and the Edit menu's action sent through a responder. The fixture
 * installs the paste handling and puts "pasted" on the clipboard, so each test only sets up a
 * widget, asks for the paste and compares the text. Selection, undo, an empty clipboard and
 * read-only widgets are covered on the way.
 */
#include "platform/text_paste.h"

#include "platform/action_dispatch.h"
#include "platform/edit_commands.h"
#include "platform/text_edit_responder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

// The widget must be of one of the three classes tried here, as the last cast is taken for
// granted.
QString TextOf(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return line->text();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        return rich->toPlainText();
    }
    return qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
}

class TextPasteTest : public testing::Test {
  protected:
    // Runs before each test, so install() is called repeatedly in one process. The clipboard has
    // to be filled each time because a test below clears it.
    void SetUp() override {
        text_paste::install();
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
    }
};

// The paste keys of every editable text widget paste the clipboard's text
// where the widget's own paste would; a read-only one pastes nothing.
TEST_F(TextPasteTest, ThePasteKeysOfEveryEditableTextWidgetPaste) {
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString after;
    };
    const Case cases[] = {
        {"field, Ctrl+V", [] { return new QLineEdit(QStringLiteral("ab")); }, Qt::Key_V, Qt::ControlModifier,
         "abpasted"},
        {"field, Shift+Insert", [] { return new QLineEdit(QStringLiteral("ab")); }, Qt::Key_Insert,
         Qt::ShiftModifier, "abpasted"},
        {"read-only field",
         [] {
             auto* line = new QLineEdit(QStringLiteral("ab"));
             line->setReadOnly(true);
             return line;
         },
         Qt::Key_V, Qt::ControlModifier, "ab"},
        {"text view", [] { return new QTextEdit(QStringLiteral("ab")); }, Qt::Key_V, Qt::ControlModifier,
         "pastedab"},
        {"plain text view", [] { return new QPlainTextEdit(QStringLiteral("ab")); }, Qt::Key_V,
         Qt::ControlModifier, "pastedab"},
        {"read-only text view",
         [] {
             auto* text = new QPlainTextEdit(QStringLiteral("ab"));
             text->setReadOnly(true);
             return text;
         },
         Qt::Key_V, Qt::ControlModifier, "ab"},
    };
    for (const Case& c : cases) {
        // The factory hands over a new widget without a parent, so it is owned here and gone
        // before the next case.
        std::unique_ptr<QWidget> widget(c.make());
        widget->show();
        // The cursor decides the expected text. A field's is put at the end without selecting
        // anything, which turns "ab" into "abpasted"; a text view's stays at the start, which
        // gives "pastedab".
        if (auto* line = qobject_cast<QLineEdit*>(widget.get())) {
            line->end(false);
        }
        QTest::keyClick(widget.get(), c.key, c.modifiers);
        EXPECT_EQ(TextOf(widget.get()), c.after) << c.name;
    }
}

TEST_F(TextPasteTest, APasteReplacesTheSelectionAsTheFieldsOwnDoes) {
    QLineEdit field(QStringLiteral("one two"));
    // Selects "one" and leaves the space, hence "pasted two".
    field.setSelection(0, 3);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("pasted two"));
    // Undo takes the paste back as one step.
    field.undo();
    EXPECT_EQ(field.text(), QStringLiteral("one two"));
    // With nothing to paste the selection still goes: the four characters "one " are removed and
    // "two" is left.
    QApplication::clipboard()->clear();
    field.setSelection(0, 4);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("two"));
}

// The field's menu is the editing menu, whose Paste pastes the same way.
TEST_F(TextPasteTest, AFieldsMenuIsTheEditingMenu) {
    QLineEdit field(QStringLiteral("ab"));
    field.show();
    field.end(false);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
    // The call has to return while the menu is open; a menu run in its own blocking loop would
    // hold the test here.
    QApplication::sendEvent(&field, &request);
    QMenu* menu = field.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QAction* paste = nullptr;
    for (QAction* item : menu->actions()) {
        // Whatever follows a tab in an action's text is its shortcut, so only the part before it
        // is compared. Separators have no text and give the empty titles.
        titles << item->text().section(QLatin1Char('\t'), 0, 0);
        if (item->text().startsWith(QStringLiteral("&Paste"))) {
            paste = item;
        }
    }
    EXPECT_EQ(titles,
              QStringList({"&Undo", "&Redo", "", "Cu&t", "&Copy", "&Paste", "Delete", "", "Select All"}));
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(field.text(), QStringLiteral("abpasted"));
    menu->close();
}

// The Edit menu's Paste reaches a focused field through its responder.
TEST_F(TextPasteTest, TheEditMenusPasteOfAFieldPastesTheSameWay) {
    QLineEdit field(QStringLiteral("ab"));
    field.end(false);
    KLActionResponder* responder = TextEditResponderFor(&field);
    ASSERT_NE(responder, nullptr);
    const QString paste = QString::fromLatin1(edit_command::kPaste);
    EXPECT_TRUE(responder->validateAction(paste, nullptr));
    responder->performAction(paste, nullptr);
    EXPECT_EQ(field.text(), QStringLiteral("abpasted"));
    // The same responder is asked again, so it has to look at the field's state at the time of the
    // call rather than when it was obtained.
    field.setReadOnly(true);
    EXPECT_FALSE(responder->validateAction(paste, nullptr));
}

}  // namespace
