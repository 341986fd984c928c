/*
 * Checks that edit commands sent through a window reach the text widget that has the focus, and
 * that they are enabled according to that widget's state. The fixture shows a window with a line
 * field, a text view and a button; each test moves the focus among them and then asks
 * action_dispatch to validate, find a target or send. The commands act on real widgets and the
 * application's clipboard, so their effects are read back from there.
 */
#include "platform/keys/text_edit_responder.h"

#include "platform/keys/action_dispatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

class TextEditResponderTest : public testing::Test {
  protected:
    void SetUp() override {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        line_ = new QLineEdit("alpha beta");
        plain_ = new QPlainTextEdit("gamma");
        button_ = new QPushButton("button");
        layout->addWidget(line_);
        layout->addWidget(plain_);
        layout->addWidget(button_);
        // The window takes ownership of the central widget and, through it, of the three children,
        // so the raw pointers need no deletion and stay valid as long as the window does.
        window_.setCentralWidget(central);
        window_.show();
    }

    bool enabled(const char* action) { return action_dispatch::validateAction(action, &window_, nullptr); }

    QMainWindow window_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QPushButton* button_ = nullptr;
};

TEST_F(TextEditResponderTest, FocusedFieldAnswersTheEditCommandsByItsState) {
    line_->setFocus();
    line_->deselect();
    // Paste is expected to be enabled below, so the clipboard needs text whatever earlier tests
    // left in it.
    QGuiApplication::clipboard()->setText("pasted ");
    EXPECT_FALSE(enabled("copy"));
    EXPECT_FALSE(enabled("cut"));
    EXPECT_TRUE(enabled("paste"));
    EXPECT_TRUE(enabled("selectAll"));
    // Without a step of its own the field leaves undo to the others.
    EXPECT_EQ(action_dispatch::targetForAction("undo", &window_), nullptr);

    // Five characters from position 0 select "alpha"; the cut leaves " beta" and gives the field a
    // step to undo.
    line_->setSelection(0, 5);
    EXPECT_TRUE(enabled("cut"));
    ASSERT_TRUE(action_dispatch::sendAction("cut", &window_, nullptr));
    EXPECT_EQ(line_->text(), " beta");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha");
    ASSERT_NE(action_dispatch::targetForAction("undo", &window_), nullptr);
    action_dispatch::sendAction("undo", &window_, nullptr);
    EXPECT_EQ(line_->text(), "alpha beta");

    // A read-only field still lets its selection be copied, but nothing may change its text.
    line_->setReadOnly(true);
    line_->setSelection(0, 5);
    EXPECT_TRUE(enabled("copy"));
    EXPECT_FALSE(enabled("cut"));
    EXPECT_FALSE(enabled("paste"));
}

TEST_F(TextEditResponderTest, TextViewsAnswerTooAndOtherWidgetsDoNot) {
    plain_->setFocus();
    plain_->selectAll();
    ASSERT_TRUE(action_dispatch::sendAction("delete", &window_, nullptr));
    EXPECT_TRUE(plain_->toPlainText().isEmpty());

    button_->setFocus();
    EXPECT_EQ(TextEditResponderFor(button_), nullptr);
    EXPECT_FALSE(action_dispatch::sendAction("copy", &window_, nullptr));
    // Asking twice for the same widget must give the same responder, not a new one for each call.
    EXPECT_EQ(TextEditResponderFor(plain_), TextEditResponderFor(plain_));
}

}  // namespace
