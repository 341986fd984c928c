/*
 * Drives pastes into Qt's text widgets by key, by context menu and through the edit responder, and
 * checks the text they leave and the reason told when one is refused. The fixture installs the
 * paste handling and puts a known text on the application's clipboard, which some tests replace
 * before they paste. Reasons arrive through a reporter that is set for a single paste and taken
 * away again, since it writes into a list local to the test. Most tests run a table, with a fresh
 * widget for each case so that no text, caret or selection carries over.
 */
#include "platform/clipboard/text_paste.h"

#include "platform/keys/action_dispatch.h"
#include "platform/keys/edit_commands.h"
#include "platform/keys/text_edit_responder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The widget must be one of the three kinds tried here: the result of the last cast is used
// without a check.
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
    void SetUp() override {
        // This runs before each test of the fixture, so where tests share a process the
        // installation has to bear being repeated.
        text_paste::install();
        // The text has six characters, and the length cases below count on that number.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
    }
};

// The paste keys of every editable text widget paste the clipboard's text
// where the widget's own paste would; a read-only one pastes nothing.
TEST_F(TextPasteTest, ThePasteKeysOfEveryEditableTextWidgetPaste) {
    struct Case {
        const char* name;
        // A factory rather than a widget, so that each widget is made only when its case runs.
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
        std::unique_ptr<QWidget> widget(c.make());
        widget->show();
        if (auto* line = qobject_cast<QLineEdit*>(widget.get())) {
            // Only a field has its caret moved to the end. A text view keeps it at the start,
            // where a new one has it, hence "pastedab" there and "abpasted" here.
            line->end(false);
        }
        QTest::keyClick(widget.get(), c.key, c.modifiers);
        EXPECT_EQ(TextOf(widget.get()), c.after) << c.name;
    }
}

TEST_F(TextPasteTest, APasteReplacesTheSelectionAsTheFieldsOwnDoes) {
    QLineEdit field(QStringLiteral("one two"));
    // This selects "one", so the paste takes its place and " two" stays behind it.
    field.setSelection(0, 3);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("pasted two"));
    // Undo takes the paste back as one step.
    field.undo();
    EXPECT_EQ(field.text(), QStringLiteral("one two"));
    QApplication::clipboard()->clear();
    // An empty clipboard still replaces the selection: "one two" loses its first four characters,
    // the space among them, and "two" is left.
    field.setSelection(0, 4);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("two"));
}

// A field would cut a paste to its longest text without a word: the paste is
// refused whole with the reason, a selection it would replace counting as
// room.
TEST_F(TextPasteTest, APasteLongerThanTheFieldTakesIsRefusedNotCut) {
    const struct {
        const char* before;
        // The number of characters selected from the start, which the paste replaces. With one of
        // "abcde" selected, 4 stay, and 4 + 6 just reach the limit of 10.
        int selected;
        bool pasted;
        const char* reason;
    } cases[] = {
        {"abcd", 0, true, nullptr},  // 4 + 6 fill the 10
        {"abcde", 0, false, "The text has 6 characters, more than the 5 this field holds."},
        {"abcde", 1, true, nullptr},  // the selection makes room
        {"abcdefghij", 0, false, "The text has 6 characters, more than the 0 this field holds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        QStringList told;
        text_paste::setFailureReporter([&told](QWidget*, const QString& reason) { told << reason; });
        QLineEdit field(QString::fromUtf8(c.before));
        field.setMaxLength(10);
        field.setSelection(0, c.selected);
        // The caret goes to the end only when nothing is selected, because end(false) would drop
        // the selection that is meant to make room.
        if (c.selected == 0) {
            field.end(false);
        }
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        text_paste::setFailureReporter({});
        if (c.pasted) {
            EXPECT_TRUE(field.text().contains(QStringLiteral("pasted")));
            EXPECT_TRUE(told.isEmpty());
        } else {
            EXPECT_EQ(field.text(), QString::fromUtf8(c.before)) << "nothing of it goes in";
            // The whole list is compared, so a reason told twice would fail here as well.
            EXPECT_EQ(told, QStringList{QString::fromUtf8(c.reason)});
        }
    }
}

// A field with a validator would drop a paste it can't take, or keep only a
// part of it: such a paste is refused whole, with what the field takes; a
// paste it takes goes in. A spin box's range says what it takes.
TEST_F(TextPasteTest, APasteTheFieldCantTakeIsRefusedWithWhatItTakes) {
    const auto checkNumber = [] {
        auto* field = new QLineEdit;
        // The validator is a child of the field and is deleted with it. Its pattern has room for
        // no digits at all, so the empty field is valid before the paste.
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,19}")), field));
        // These words are what the reason puts after "This field takes".
        field->setProperty(text_paste::kTakesProperty, QStringLiteral("a check number of up to 19 digits"));
        return field;
    };
    const auto margin = [] {
        auto* box = new QDoubleSpinBox;
        // The single decimal and the suffix both show in the reason, which gives the range as "0.0
        // mm to 210.0 mm".
        box->setDecimals(1);
        box->setRange(0, 210);
        box->setSuffix(QStringLiteral(" mm"));
        box->setValue(25.4);
        return box;
    };
    const auto year = [] {
        auto* box = new QSpinBox;
        // The upper end is chosen to expose a cut paste: the first four digits of 20260 make 2026,
        // which is in range, so only a box still at 2024 shows that nothing went in.
        box->setRange(1990, 2026);
        box->setValue(2024);
        return box;
    };
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        QString pasted;
        QString after;       // the field's text
        const char* reason;  // null: taken
    } cases[] = {
        {"30 digits as a check number", checkNumber, QString(30, u'4'), QString(),
         "This field takes a check number of up to 19 digits."},
        {"19 digits as a check number", checkNumber, QString(19, u'4'), QString(19, u'4'), nullptr},
        {"letters as a check number", checkNumber, QStringLiteral("12a"), QString(),
         "This field takes a check number of up to 19 digits."},
        {"300 as a margin", margin, QStringLiteral("300"), QStringLiteral("25.4 mm"),
         "This field takes a value from 0.0 mm to 210.0 mm."},
        {"30 as a margin", margin, QStringLiteral("30"), QStringLiteral("30 mm"), nullptr},
        {"a year too late", year, QStringLiteral("20260"), QStringLiteral("2024"),
         "This field takes a value from 1990 to 2026."},
        {"a field that says nothing",
         [] {
             auto* field = new QLineEdit;
             // The validator takes 0 to 9, so "12" is refused. The field has no kTakesProperty, so
             // the reason can't say what it takes and falls back to the general sentence.
             field->setValidator(new QIntValidator(0, 9, field));
             return field;
         },
         QStringLiteral("12"), QString(), "This field can't take that text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(c.pasted);
        QStringList told;
        text_paste::setFailureReporter([&told](QWidget*, const QString& reason) { told << reason; });
        std::unique_ptr<QWidget> widget(c.make());
        widget->show();
        auto* box = qobject_cast<QAbstractSpinBox*>(widget.get());
        // A spin box keeps its text in a QLineEdit of its own, so that child is the one to read.
        // The key below still goes to the outer widget, as it would for a user.
        QLineEdit* field = box ? widget->findChild<QLineEdit*>() : qobject_cast<QLineEdit*>(widget.get());
        ASSERT_NE(field, nullptr);
        // The number is selected, as a spin box selects it when it takes the keyboard.
        if (box) {
            // The suffix stays out of this selection, so 30 pasted over 25.4 gives "30 mm".
            box->selectAll();
        }
        QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
        text_paste::setFailureReporter({});
        EXPECT_EQ(field->text(), c.after);
        // A paste that was taken must tell nothing, so a null reason is compared as an empty list.
        EXPECT_EQ(told, c.reason ? QStringList{QString::fromUtf8(c.reason)} : QStringList());
    }
}

// The length of a paste longer than a field holds is told in the
// characters the user sees, and in what they count as where that differs.
TEST_F(TextPasteTest, ALongPasteIsToldInTheCharactersTheUserSees) {
    // Each of these emoji takes two UTF-16 units, so the three count as 6, one more than the
    // field's limit of 5.
    QApplication::clipboard()->setText(QString::fromUtf8("\U0001F600\U0001F600\U0001F600"));
    QStringList told;
    text_paste::setFailureReporter([&told](QWidget*, const QString& reason) { told << reason; });
    QLineEdit field;
    field.setMaxLength(5);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    text_paste::setFailureReporter({});
    // Two of the emoji, 4 units, would have fitted, yet none goes in.
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(told,
              QStringList{QStringLiteral("The text has 3 characters, which count as 6 (emoji and some other "
                                         "characters count as two or more), more than the 5 this field "
                                         "holds.")});
}

// The field's menu is the editing menu, whose Paste pastes the same way.
TEST_F(TextPasteTest, AFieldsMenuIsTheEditingMenu) {
    QLineEdit field(QStringLiteral("ab"));
    field.show();
    field.end(false);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&field, &request);
    // The menu has to be open still when sendEvent returns, and a child of the field, or it
    // couldn't be found here.
    QMenu* menu = field.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QAction* paste = nullptr;
    for (QAction* item : menu->actions()) {
        // An item's text can carry its shortcut after a tab, so only the part before it is
        // compared. Separators have no text and show up as empty titles.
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

// A spin box takes its paste key and offers its menu itself, reaching its
// field past the application's filters; both paste the same way, and the
// menu keeps the spin box's steps.
TEST_F(TextPasteTest, ASpinBoxPastesAndOffersItsStepsTheSameWay) {
    QApplication::clipboard()->setText(QStringLiteral("7"));
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool readOnly;
        int after;
    } keys[] = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, false, 17},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, false, 17},
        {"read-only", Qt::Key_V, Qt::ControlModifier, true, 1},
    };
    for (const auto& c : keys) {
        QSpinBox box;
        box.setRange(0, 99);
        box.setValue(1);
        box.setReadOnly(c.readOnly);
        box.show();
        box.setFocus();
        // End puts the caret behind the 1, so the pasted 7 makes 17. Without it the result would
        // depend on where the caret or a selection happened to be.
        QTest::keyClick(&box, Qt::Key_End);
        QTest::keyClick(&box, c.key, c.modifiers);
        EXPECT_EQ(box.value(), c.after) << c.name;
    }
    const struct {
        int value;
        // A step is on offer only while it stays in range: not up from 99, and not down from 0.
        bool stepsUp;
        bool stepsDown;
    } menus[] = {{1, true, true}, {99, false, true}, {0, true, false}};
    for (const auto& c : menus) {
        QSpinBox box;
        box.setRange(0, 99);
        box.setValue(c.value);
        box.show();
        // The toolkit's own menu would wait in a loop of its own: closed at
        // once, it leaves no menu to look at.
        QTimer::singleShot(0, &box, [] {
            // The timer fires only in a running event loop. A menu that waits in one is closed
            // here, so that the test fails rather than hangs.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&box, &request);
        QMenu* menu = box.findChild<QMenu*>();
        ASSERT_NE(menu, nullptr) << c.value;
        QStringList titles;
        QAction* paste = nullptr;
        QAction* up = nullptr;
        QAction* down = nullptr;
        for (QAction* item : menu->actions()) {
            const QString title = item->text().section(QLatin1Char('\t'), 0, 0);
            titles << title;
            // Each pointer keeps what it found earlier when the title doesn't match, and stays
            // null if no item does. The titles are compared with their mnemonic marks.
            paste = title == QLatin1String("&Paste") ? item : paste;
            up = title == QLatin1String("&Step up") ? item : up;
            down = title == QLatin1String("Step &down") ? item : down;
        }
        EXPECT_EQ(titles, QStringList({"&Undo", "&Redo", "", "Cu&t", "&Copy", "&Paste", "Delete", "",
                                       "Select All", "", "&Step up", "Step &down"}));
        ASSERT_TRUE(paste && up && down);
        EXPECT_EQ(up->isEnabled(), c.stepsUp) << c.value;
        EXPECT_EQ(down->isEnabled(), c.stepsDown) << c.value;
        // Only the case with room both ways goes on to use the items, since its steps are both
        // enabled.
        if (c.value == 1) {
            up->trigger();
            EXPECT_EQ(box.value(), 2);
            // The step has made the value 2. End drops any selection and puts the caret behind it,
            // so that the 7 is added to make 27 instead of replacing the 2.
            QTest::keyClick(&box, Qt::Key_End);
            paste->trigger();
            EXPECT_EQ(box.value(), 27);
        }
        menu->close();
    }
}

// The Edit menu's Paste reaches a focused field through its responder.
TEST_F(TextPasteTest, TheEditMenusPasteOfAFieldPastesTheSameWay) {
    QLineEdit field(QStringLiteral("ab"));
    field.end(false);
    // This way in needs no key event and no open menu, and the field isn't even shown: the
    // responder is asked whether the command is allowed and then told to carry it out.
    KLActionResponder* responder = TextEditResponderFor(&field);
    ASSERT_NE(responder, nullptr);
    const QString paste = QString::fromLatin1(edit_command::kPaste);
    EXPECT_TRUE(responder->validateAction(paste, nullptr));
    responder->performAction(paste, nullptr);
    EXPECT_EQ(field.text(), QStringLiteral("abpasted"));
    // The responder obtained before the change is asked again, so its answer has to follow the
    // field's present state, not the state it had when the responder was fetched.
    field.setReadOnly(true);
    EXPECT_FALSE(responder->validateAction(paste, nullptr));
}

}  // namespace
